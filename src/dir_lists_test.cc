// SPDX-License-Identifier: GPL-3.0-or-later
#include "dir_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_volume.h"

namespace {

// A list argument is taken whole or refused whole. In "FILES.BBS," the text left after the comma
// is empty, and that empty name refuses the good one before it too.
TEST(parse_list_names, names_and_refusals) {
  using names = std::vector<std::string>;
  const struct {
    const char* arg;
    bool ok;
    names want;
  } cases[] = {
      {"FILES.BBS", true, {"FILES.BBS"}},
      {"00_index.txt,FILES.BBS,DESCRIPT.ION", true, {"00_index.txt", "FILES.BBS", "DESCRIPT.ION"}},
      {"", false, {}},
      {"FILES.BBS,", false, {}},
      {",FILES.BBS", false, {}},
      {"A,,B", false, {}},
      {"../FILES.BBS", false, {}},
      {"*.BBS", false, {}},
      {"..", false, {}},
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that a refusal leaves the caller's names alone: parse_list_names()
    // moves its result out only after the last name has passed.
    names got = {"before"};
    ASSERT_EQ(parse_list_names(c.arg, &got), c.ok) << c.arg;
    EXPECT_EQ(got, c.ok ? c.want : names{"before"}) << c.arg;
  }
}

TEST(open_dir_list, first_name_held_ignoring_case) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("D/descript.ion", "x");
  disc->add_file("D/00-index.txt", "x");
  const struct {
    std::vector<std::string> names;
    std::string path;
    std::string_view format;  // the row of the formats read by
  } cases[] = {
      {{"FILES.BBS", "DESCRIPT.ION", "00-INDEX.TXT"}, "D/DESCRIPT.ION", "DESCRIPT.ION"},
      {{"00-INDEX.TXT", "DESCRIPT.ION"}, "D/00-INDEX.TXT", "00-INDEX.TXT"},
      {{"MINE.LST", "00-INDEX.TXT"}, "D/00-INDEX.TXT", "00-INDEX.TXT"},
  };
  search_context search;
  // The mount takes the volume over, so its files must be added before this.
  search.mount("/disc", std::move(disc));
  for (const auto& c : cases) {
    dir_list list = open_dir_list(search, "/disc/D/", c.names, nullptr);
    EXPECT_TRUE(list.in) << c.path;
    // The path carries the name as asked for, not as the disc spells it: DESCRIPT.ION for
    // descript.ion.
    EXPECT_EQ(list.path, "/disc/" + c.path) << c.path;
    ASSERT_NE(list.format, nullptr) << c.path;
    EXPECT_EQ(list.format->name, c.format) << c.path;
  }
  // With each name absent, the loop runs out and the path falls back to the first name asked for.
  dir_list none = open_dir_list(search, "/disc/D/", {"FILES.BBS", "00_INDEX.TXT"}, nullptr);
  EXPECT_FALSE(none.in);
  EXPECT_EQ(none.why.what(), failure::kind::absent);
  EXPECT_EQ(none.path, "/disc/D/FILES.BBS");
}

TEST(find_all_files, files_in_folded_order) {
  auto disc = std::make_unique<memory_volume>();
  for (const char* name : {"b.zip", "A.ZIP", "C.LZH", "a.zip", "files.bbs", "Descript.ion", "00-index.txt",
                           "MINE.LST"})
    disc->add_file(std::string("D/") + name, "x");
  disc->add_file("D/.hidden", "x", packed_date(1995, 1, 1), FA_ARCH | FA_HIDDEN);
  disc->add_dir("D/SUBDIR");
  std::vector<ffblk> files;
  search_context search;
  search.mount("/disc", std::move(disc));
  failure why;
  // Descript.ion and 00-index.txt stay out without being named here, because is_list_name() also
  // asks is_known_list().
  ASSERT_TRUE(find_all_files(search, "/disc/D/", {"FILES.BBS", "mine.lst"}, &files, &why));
  std::vector<std::string> names;
  for (const ffblk& f : files) names.push_back(f.ff_name);
  // Case is folded first, so b.zip comes before C.LZH; A.ZIP and a.zip then tie, and byte order
  // puts "A" (65) before "a" (97).
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "a.zip", "b.zip", "C.LZH"}));

  // find_all_files() appends to the vector and does not empty it.
  files.clear();
  EXPECT_FALSE(find_all_files(search, "/disc/MISSING/", {"FILES.BBS"}, &files, &why));
  EXPECT_EQ(why.what(), failure::kind::absent);
}

}  // namespace
