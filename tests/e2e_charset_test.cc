// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: lists in UTF-8 and Latin-1 reach the board in CP437, their
// names and descriptions counted and wrapped in characters; a CP437 list
// stays as its bytes are.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

const std::string cont = "\r\n                               | ";

// A file whose name holds É, as a mount of a disc made on Linux shows it,
// and a list naming it and one more that the disc lacks.
void make_disc(const test_dir& td, const std::string& list) {
  td.write("cd/MUSIK/CAF\xC3\x89.ZIP", std::string(321, 'c'));
  td.touch("cd/MUSIK/CAF\xC3\x89.ZIP", 1994, 3, 5);
  td.write("cd/MUSIK/FILES.BBS", list);
  td.mkdir("out");
}

// In UTF-8 (2 bytes for each accent, 3 for the box line) the first row
// would end at "every" if it were counted in bytes.
const std::string utf8_list =
    "\xE2\x94\x80\xE2\x94\x80 Musik \xE2\x94\x80\xE2\x94\x80\r\n"
    "CAF\xC3\x89.ZIP     Caf\xC3\xA9 cr\xC3\xA8me and na\xC3\xAFve r\xC3\xA9sum\xC3\xA9, every "
    "\xC4\x93lement of a long text in UTF-8 wrapped by characters, not by bytes\r\n"
    "NA\xC3\x8FVE.TXT    Na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xE4\xB8\xAD\r\n";

const std::string utf8_listing =
    "\r\nCAF\x90.ZIP          321  03-05-94  Caf\x82 cr\x8A" "me and na\x8Bve r\x82sum\x82, every element of" +
    cont + "a long text in UTF-8 wrapped by characters," + cont + "not by bytes" +
    "\r\nNAIVE.TXT           0  OFF-LINE  Na\x8Bve r\x82sum\x82 ?";

TEST(charset, lists_reach_the_board_in_cp437) {
  struct {
    const char* name;
    std::string list;
    std::vector<std::string> options;
    const char* col;
    std::string listing;  // after the header
  } cases[] = {
      {"UTF-8, guessed", utf8_list, {}, "13", utf8_listing},
      {"UTF-8, guessed, with auto", utf8_list, {}, "auto", utf8_listing},
      {"UTF-8, named", utf8_list, {"--charset", "utf-8"}, "13", utf8_listing},
      {"UTF-8 behind a byte-order mark", "\xEF\xBB\xBF" + utf8_list, {}, "13", utf8_listing},
      {"Latin-1, named", "CAF\xC9.ZIP     Caf\xE9 \xAB noir \xBB\r\n", {"--charset=latin1"}, "13",
       "\r\nCAF\x90.ZIP            0  OFF-LINE  Caf\x82 \xAE noir \xAF"},
      {"CP437 as its bytes stand", "CAF\x90.ZIP     Caf\x82 \xC4\xC4 cr\x8Ame\r\n", {}, "13",
       "\r\nCAF\x90.ZIP            0  OFF-LINE  Caf\x82 \xC4\xC4 cr\x8Ame"},
      {"UTF-8 read as CP437 when told", "ABC.ZIP      Caf\xC3\xA9\r\n", {"--charset", "cp437"}, "13",
       "\r\nABC.ZIP             0  OFF-LINE  Caf\xC3\xA9"},
      {"a byte UTF-8 cannot hold: CP437", "ABC.ZIP      Caf\xC3\xA9 \x82\r\n", {}, "13",
       "\r\nABC.ZIP             0  OFF-LINE  Caf\xC3\xA9 \x82"},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_disc(td, c.list);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", td.at("cd"), td.at("out") + "/", c.col});
    run_result r = zentraf(args);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(td.read("out/MUSIK"), listing_head + c.listing) << c.name;
  }
}

// A DESCRIPT.ION is guessed line by line, as the shells append to it: a
// long name in UTF-8 is found by its bytes and shown in CP437, the marker
// of a description in lines is no part of the guess, and a CP437 line
// beside them keeps its bytes.
TEST(charset, descript_ion_line_by_line) {
  test_dir td;
  td.write("cd/MUSIK/Caf\xC3\xA9 cr\xC3\xA8me.txt", std::string(12, 'c'));
  td.touch("cd/MUSIK/Caf\xC3\xA9 cr\xC3\xA8me.txt", 1996, 7, 8);
  td.write("cd/MUSIK/Cr\xC3\xA8me.txt", std::string(9, 'c'));
  td.touch("cd/MUSIK/Cr\xC3\xA8me.txt", 1996, 7, 9);
  td.write("cd/MUSIK/DESCRIPT.ION",
           "\xEF\xBB\xBF\"Caf\xC3\xA9 cr\xC3\xA8me.txt\" Caf\xC3\xA9 noir\\nm\xC3\xA9lange\x04\xC2\r\n"
           "\"Cr\xC3\xA8me.txt\" Caf\xC3\xA9 noir\\nm\xC3\xA9lange\x04\xC2\r\n"
           "OLD.TXT Caf\x82 \xC4\xC4\r\n");
  td.mkdir("out");
  run_result r = zentraf({"--lists", "DESCRIPT.ION", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string entries = "\r\nCr\x8Ame.txt           9  07-09-96  Caf\x82 noir m\x82lange"
                              "\r\nOLD.TXT             0  OFF-LINE  Caf\x82 \xC4\xC4";
  EXPECT_EQ(td.read("out/MUSIK"), listing_head + entries);
  // The DIR form holds no name with a blank: the quoted one, found on the
  // disc, is named in the board's character set.
  EXPECT_EQ(r.out, screen_head + entries + "zentraf: " + td.at("cd/MUSIK/") +
                       "Caf\x82 cr\x8Ame.txt: not listed: the board's DIR listing holds a name of at most 12 "
                       "characters; --iso-names gives the disc's DOS names\r\n");
}

TEST(charset, a_set_it_does_not_know_is_refused) {
  test_dir td;
  make_disc(td, utf8_list);
  run_result r = zentraf({"--charset", "koi8-r", td.at("cd"), td.at("out") + "/", "13"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "zentraf: --charset takes auto, cp437, utf-8 or latin1, not 'koi8-r'\r\n");
  EXPECT_EQ(td.list("out"), "");
}

}  // namespace
