// SPDX-License-Identifier: GPL-3.0-or-later
// Titles of directories from the lines a disc writes about them, and the
// text of the areas file.
#include "areas_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_volume.h"

namespace {

using namespace std::string_literals;

TEST(areas_file, title_lines) {
  const std::string long_title(200, 't');
  struct {
    const char* what;
    std::string line;
    bool ok;
    const char* name;
    std::string title;
  } cases[] = {
      {"a DIRS.TXT line", "beehive         <DIR>            Beehive BBS Files", true, "beehive",
       "Beehive BBS Files"},
      {"<DIR> in lower case", "UTILS <dir> Utilities", true, "UTILS", "Utilities"},
      {"no <DIR>", "GAMES      Games for   DOS  ", true, "GAMES", "Games for DOS"},
      {"tabs and control characters", "DOCS\t<DIR>\tText\tfiles\x01\x1b[2Jhere\x7f", true,
       "DOCS", "Text files [2Jhere"},
      {"a word that only starts like <DIR>", "X <DIRS> of old", true, "X", "<DIRS> of old"},
      {"cut to its length", "LONG  " + long_title, true, "LONG", std::string(128, 't')},
      {"no blank after the name", "NAME\x01title", false, "", ""},
      {"indented", "  UTILS  Utilities", false, "", ""},
      {"a name alone", "UTILS", false, "", ""},
      {"a name and blanks", "UTILS   \t ", false, "", ""},
      {"<DIR> and no title", "UTILS  <DIR>   ", false, "", ""},
      {"empty", "", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string_view name;
    std::string title;
    ASSERT_EQ(title_line(c.line, &name, &title), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(title, c.title) << c.what;
  }
}

// The root's DIRS.TXT comes first, then the directory's own lists in
// turn; the first line naming a directory, in any case, wins.  Below the
// root a DIRS.TXT says nothing.
TEST(areas_file, titles_from_the_sources_in_turn) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("cd/DIRS.TXT", "beehive   <DIR>   Beehive BBS Files\r\n"
                                "BEEHIVE   <DIR>   A second line, not taken\r\n");
  disc->add_file("cd/files.bbs", "BEEHIVE   Not taken over DIRS.TXT\r\n"
                                 "UTILS     Utilities from the list\r\n");
  disc->add_file("cd/00_INDEX.TXT", "UTILS   Not taken over FILES.BBS\r\n"
                                    "GAMES   <DIR> Games from the index\r\n");
  disc->add_file("cd/00-INDEX.TXT", "Docs    Documents, the last source\r\n");
  disc->add_file("cd/SUB/DIRS.TXT", "INNER   Never read below the root\r\n");
  std::vector<std::string> names = {"BEEHIVE", "utils", "GAMES", "DOCS", "NONE"};
  search_context ctx;
  ctx.mount("/disc", std::move(disc));
  EXPECT_EQ(dir_titles(ctx, "/disc/cd/", names, true),
            (std::vector<std::string>{"Beehive BBS Files", "Utilities from the list",
                                      "Games from the index", "Documents, the last source", ""}));
  EXPECT_EQ(dir_titles(ctx, "/disc/cd/SUB/", {"INNER"}, false), std::vector<std::string>{""});
}

// The lists a run reads give titles too, after the known ones and each
// only once, however the command line spells it.
TEST(areas_file, titles_from_the_lists_the_run_reads) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("cd/INDEX.LST",
                 "UTILS   <DIR>  Utilities from the run's list\r\nGAMES  Not over FILES.BBS\r\n");
  disc->add_file("cd/FILES.BBS", "GAMES  Games\r\n");
  disc->add_file("cd/DESCRIPT.ION", "DOCS Documents\r\n");
  search_context ctx;
  ctx.mount("/disc", std::move(disc));
  EXPECT_EQ(dir_titles(ctx, "/disc/cd/", {"UTILS", "GAMES", "DOCS"}, false,
                       {"files.bbs", "INDEX.LST", "DESCRIPT.ION"}),
            (std::vector<std::string>{"Utilities from the run's list", "Games", "Documents"}));
  EXPECT_EQ(dir_titles(ctx, "/disc/cd/", {"UTILS"}, false), std::vector<std::string>{""});
}

// Two directories whose names differ only in case (a tree can hold them)
// both take the line that names them.
TEST(areas_file, one_line_titles_every_spelling) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("cd/FILES.BBS", "UTILS  Utilities\r\n");
  search_context ctx;
  ctx.mount("/disc", std::move(disc));
  EXPECT_EQ(dir_titles(ctx, "/disc/cd/", {"Utils", "UTILS"}, false),
            (std::vector<std::string>{"Utilities", "Utilities"}));
}

// A line past the first MiB of a source is never read.
TEST(areas_file, title_source_read_up_to_its_limit) {
  auto disc = std::make_unique<memory_volume>();
  std::string filler;
  while (filler.size() < max_title_source) filler += "FILLER.ZIP   " + std::string(60, 'f') + "\r\n";
  disc->add_file("cd/FILES.BBS", "EARLY  Found\r\n" + filler + "LATE  Not found\r\n");
  search_context ctx;
  ctx.mount("/disc", std::move(disc));
  EXPECT_EQ(dir_titles(ctx, "/disc/cd/", {"EARLY", "LATE"}, false),
            (std::vector<std::string>{"Found", ""}));
}

TEST(areas_file, text) {
  std::vector<area> areas = {
      {"/bbs/cd1/CPM", "CPM", "CP/M software", 12, 3},
      {"/bbs/cd1/DIRUTL", "cpm/utils/dirutl", "", 1, 0},
      {"/bbs/cd1/a\tb", "x\ny/a\tb", "", 0, 0},
  };
  EXPECT_EQ(areas_text(areas),
            "listing\tdirectory\tpath\ttitle\tentries\toffline\n"
            "/bbs/cd1/CPM\t\\CPM\tCPM\tCP/M software\t12\t3\n"
            "/bbs/cd1/DIRUTL\t\\CPM\\UTILS\\DIRUTL\tcpm/utils/dirutl\tcpm/utils/dirutl\t1\t0\n"
            "/bbs/cd1/a b\t\\X Y\\A B\tx y/a b\tx y/a b\t0\t0\n");
  EXPECT_EQ(areas_text({}), "listing\tdirectory\tpath\ttitle\tentries\toffline\n");
}

}  // namespace
