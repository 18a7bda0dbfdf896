// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: one run with a column of auto over a disc whose lists are
// laid out in different ways, each listing byte for byte.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// UTILS: name and description at column 17, saved with a byte-order mark,
// with a heading and the board's continuation lines.  UTILS/OLD: size and
// date before the description, as index files carry them.  GAMES: a
// download counter, CP437 headings, one line parted by one blank.
void make_mixed_disc(const test_dir& td) {
  make_foo(td, "cd/UTILS");
  td.write("cd/UTILS/HEXVIEW.ZIP", std::string(270, 'h'));
  td.touch("cd/UTILS/HEXVIEW.ZIP", 1996, 5, 17);
  td.write("cd/UTILS/FILES.BBS",
           "\xEF\xBB\xBF" "-------- UTILITIES --------\r\n"
           "FOO.ZIP          Test archive\r\n"
           "HEXVIEW.ZIP      Hex and text viewer\r\n"
           "                 | with search\r\n");
  td.write("cd/UTILS/OLD/DISKMAP.ZIP", std::string(261, 'd'));
  td.touch("cd/UTILS/OLD/DISKMAP.ZIP", 1992, 2, 3);
  td.write("cd/UTILS/OLD/files.bbs",
           "DISKMAP.ZIP     261  02-03-92  Map of the clusters in use\r\n"
           "GONE.ZIP      98765  11-30-91  Not on this disc\r\n");
  td.write("cd/GAMES/CHESS.ZIP", std::string(4096, 'c'));
  td.touch("cd/GAMES/CHESS.ZIP", 1994, 6, 30);
  td.write("cd/GAMES/GO.ZIP", "go");
  td.touch("cd/GAMES/GO.ZIP", 1995, 8, 1);
  td.write("cd/GAMES/FILES.BBS",
           "\xC4\xC4\xC4\xC4 Games \xC4\xC4\xC4\xC4\r\n"
           "CHESS.ZIP  [12]  Chess against the machine\r\n"
           "\xB3  Board games  \xB3\r\n"
           "GO.ZIP     [0]   Go on a 19 by 19 board\r\n"
           "GO.ZIP     [3] One blank after the counter\r\n");
  td.mkdir("out");
}

TEST(dialects, one_recursive_run_reads_every_layout) {
  test_dir td;
  make_mixed_disc(td);
  run_result r = zentraf({"-q", "-r", td.at("cd"), td.at("out") + "/", "auto"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(td.list("out"), ".zentraf-listings GAMES OLD UTILS");
  EXPECT_EQ(td.read("out/UTILS"),
            listing_head + foo_entry + "Test archive" +
                "\r\nHEXVIEW.ZIP       270  05-17-96  Hex and text viewer with search");
  EXPECT_EQ(td.read("out/OLD"),
            listing_head + "\r\nDISKMAP.ZIP       261  02-03-92  Map of the clusters in use" +
                "\r\nGONE.ZIP            0  OFF-LINE  Not on this disc");
  EXPECT_EQ(td.read("out/GAMES"),
            listing_head + "\r\nCHESS.ZIP        4096  06-30-94  Chess against the machine" +
                "\r\nGO.ZIP              2  08-01-95  Go on a 19 by 19 board" +
                "\r\nGO.ZIP              2  08-01-95  One blank after the counter");
}

// A number still serves every list: the list written for it reads right,
// the others as that column cuts them.
TEST(dialects, a_number_cuts_every_list_at_it) {
  test_dir td;
  make_mixed_disc(td);
  run_result r = zentraf({"-q", "-r", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(td.read("out/UTILS"),
            listing_head + foo_entry + "Test archive" +
                "\r\nHEXVIEW.ZIP       270  05-17-96  Hex and text viewer with search");
  EXPECT_EQ(td.read("out/GAMES"),
            listing_head + "\r\nCHESS.ZIP        4096  06-30-94  Chess against the machine" +
                "\r\nGO.ZIP              2  08-01-95  Go on a 19 by 19 board" +
                "\r\nGO.ZIP              2  08-01-95  e blank after the counter");
}

// A number that cuts into most descriptions of a list is named once for
// that list, with the column auto finds, with -q too; the listing is still
// cut as asked and the status stays 0.  A column that fits, a list where
// only a few lines start early, and auto say nothing.
TEST(dialects, a_column_that_cuts_is_named) {
  const std::string at13 = "FOO.ZIP      Test archive\r\nGONE.ZIP     Not here\r\n";
  const std::string few = "FOO.ZIP          Test archive\r\nGONE.ZIP     Not here\r\nA.ZIP            A\r\n";
  struct {
    const char* name;
    std::string list;
    const char* col;
    bool quiet;
    std::string listing;  // after the header
    const char* warning;  // after the list's path; null for none
  } cases[] = {
      {"13 read at 17", at13, "17", true,
       foo_entry + " archive" + "\r\nGONE.ZIP            0  OFF-LINE  here", " (2 of 2 lines); 'auto' reads them from 13"},
      {"13 read at 17, on the screen", at13, "17", false,
       foo_entry + " archive" + "\r\nGONE.ZIP            0  OFF-LINE  here", " (2 of 2 lines); 'auto' reads them from 13"},
      {"13 read at 13", at13, "13", true,
       foo_entry + "Test archive" + "\r\nGONE.ZIP            0  OFF-LINE  Not here", nullptr},
      {"13 read by auto", at13, "auto", true,
       foo_entry + "Test archive" + "\r\nGONE.ZIP            0  OFF-LINE  Not here", nullptr},
      {"one line of three early", few, "17", true,
       foo_entry + "Test archive" + "\r\nGONE.ZIP            0  OFF-LINE  here" +
           "\r\nA.ZIP               0  OFF-LINE  A", nullptr},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_foo(td, "cd/UTILS");
    td.write("cd/UTILS/FILES.BBS", c.list);
    td.mkdir("out");
    std::vector<std::string> args = {td.at("cd"), td.at("out") + "/", c.col};
    if (c.quiet) args.insert(args.begin(), "-q");
    run_result r = zentraf(args);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(td.read("out/UTILS"), listing_head + c.listing) << c.name;
    std::string said = c.warning ? "zentraf: column 17 cuts into the descriptions of " +
                                       td.at("cd/UTILS/FILES.BBS") + c.warning + (c.quiet ? "\n" : "\r\n")
                                 : "";
    EXPECT_EQ(r.out, (c.quiet ? "" : "\r\n" + listing_head + c.listing) + said) << c.name;
  }
}

}  // namespace
