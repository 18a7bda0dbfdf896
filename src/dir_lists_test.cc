// SPDX-License-Identifier: GPL-3.0-or-later
#include "dir_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_dir.h"

namespace {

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
    names got = {"before"};
    ASSERT_EQ(parse_list_names(c.arg, &got), c.ok) << c.arg;
    EXPECT_EQ(got, c.ok ? c.want : names{"before"}) << c.arg;
  }
}

TEST(open_dir_list, first_name_held_ignoring_case) {
  test_dir t;
  t.write("D/descript.ion", "x");
  t.write("D/00-index.txt", "x");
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
  for (const auto& c : cases) {
    dir_list list = open_dir_list(search, t.at("D/"), c.names, nullptr);
    EXPECT_TRUE(list.in) << c.path;
    EXPECT_EQ(list.path, t.at(c.path)) << c.path;
    ASSERT_NE(list.format, nullptr) << c.path;
    EXPECT_EQ(list.format->name, c.format) << c.path;
  }
  dir_list none = open_dir_list(search, t.at("D/"), {"FILES.BBS", "00_INDEX.TXT"}, nullptr);
  EXPECT_FALSE(none.in);
  EXPECT_EQ(none.why.what(), failure::kind::absent);
  EXPECT_EQ(none.path, t.at("D/FILES.BBS"));
}

TEST(find_all_files, files_in_folded_order) {
  test_dir t;
  for (const char* name : {"b.zip", "A.ZIP", "C.LZH", "a.zip", "files.bbs", "Descript.ion", "00-index.txt",
                           "MINE.LST", ".hidden"})
    t.write(std::string("D/") + name, "x");
  t.mkdir("D/SUBDIR");
  std::vector<ffblk> files;
  search_context search;
  failure why;
  ASSERT_TRUE(find_all_files(search, t.at("D/"), {"FILES.BBS", "mine.lst"}, &files, &why));
  std::vector<std::string> names;
  for (const ffblk& f : files) names.push_back(f.ff_name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "a.zip", "b.zip", "C.LZH"}));

  files.clear();
  EXPECT_FALSE(find_all_files(search, t.at("MISSING/"), {"FILES.BBS"}, &files, &why));
  EXPECT_EQ(why.what(), failure::kind::absent);
}

}  // namespace
