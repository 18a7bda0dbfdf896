// SPDX-License-Identifier: GPL-3.0-or-later
// DOS listing names for a whole disc: own names kept where they can be,
// short names numbered by path, never the same name twice, and the same
// names whatever order the directories come in.
#include "dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(dos_names, short_name) {
  struct {
    const char* name;
    unsigned long n;
    const char* want;
  } cases[] = {
      {"UTILS", 1, "UTILS~1"},
      {"utils", 2, "UTILS~2"},
      {"A", 1, "A~1"},
      {"PROGRAMS", 1, "PROGRA~1"},
      {"PROGRAMS", 10, "PROGR~10"},
      {"PROGRAMS", 123, "PROG~123"},
      {"PROGRAMS", 1234567, "~1234567"},
      {"PROGRAMS", 12345678, ""},  // no room left for the number
      {"VOLS.000", 1, "VOLS_0~1"},
      {"a+b c", 1, "A_B_C~1"},
      {"\x01x\x7f", 1, "_X_~1"},
      {"[x]|;", 1, "_X___~1"},
      {"\xe4ltere", 1, "\xe4LTERE~1"},  // a byte past ASCII is a letter to DOS
      {"AB~C~DEF", 1, "AB~C~D~1"},
  };
  for (const auto& c : cases) EXPECT_EQ(short_name(c.name, c.n), c.want) << c.name << " " << c.n;
}

// Each case is named twice, its directories in the order given and in the
// reverse order, as two readdir orders of one disc would list them: both
// must give the expected names.
TEST(dos_names, whole_disc) {
  struct dir {
    const char* path;
    bool converted;
    const char* want;
  };
  struct {
    const char* name;
    std::vector<dir> dirs;
  } cases[] = {
      {"own DOS names kept, in upper case",
       {{"CPM", true, "CPM"}, {"cpm/utils", true, "UTILS"}, {"CPM/UTILS/DIRUTL", true, "DIRUTL"},
        {"simtel/vols.000", true, "VOLS.000"}}},
      {"one name twice: numbered by path",
       {{"MSDOS/UTILS", true, "UTILS~2"}, {"CPM/UTILS", true, "UTILS~1"}}},
      {"the same name ignoring case",
       {{"b/Docs", true, "DOCS~3"}, {"A/DOCS", true, "DOCS~1"}, {"a/z/docs", true, "DOCS~2"}}},
      {"paths compared as lower case, byte by byte",
       {{"AB/D", true, "D~2"}, {"A_B/D", true, "D~1"}}},
      {"names that are no DOS names",
       {{"Program Files", true, "PROGRA~1"}, {"x/a+b", true, "A_B~1"},
        {"x/toolong.text", true, "TOOLON~1"}, {"x/README.md", true, "README.MD"}}},
      {"first parts shared by different names",
       {{"PROGRAMMING", true, "PROGRA~3"}, {"A/PROGRAMS", true, "PROGRA~1"},
        {"B/PROGRAMS", true, "PROGRA~2"}}},
      {"a name of that form already on the disc",
       {{"A/UTILS", true, "UTILS~2"}, {"UTILS~1", true, "UTILS~1"}, {"B/UTILS", true, "UTILS~3"}}},
      {"ten of one name: the number takes a character more",
       {{"D0/ARCHIVES", true, "ARCHIV~1"}, {"D1/ARCHIVES", true, "ARCHIV~2"},
        {"D2/ARCHIVES", true, "ARCHIV~3"}, {"D3/ARCHIVES", true, "ARCHIV~4"},
        {"D4/ARCHIVES", true, "ARCHIV~5"}, {"D5/ARCHIVES", true, "ARCHIV~6"},
        {"D6/ARCHIVES", true, "ARCHIV~7"}, {"D7/ARCHIVES", true, "ARCHIV~8"},
        {"D8/ARCHIVES", true, "ARCHIV~9"}, {"D9/ARCHIVES", true, "ARCHI~10"},
        {"E/ARCHI~11", true, "ARCHI~11"}, {"F/ARCHIVES", true, "ARCHI~12"}}},
      {"a short first part shared with a longer name's tenth",
       {{"A0/ABCDEFGH", true, "ABCDEF~1"}, {"A1/ABCDEFGH", true, "ABCDEF~2"},
        {"A2/ABCDEFGH", true, "ABCDEF~3"}, {"A3/ABCDEFGH", true, "ABCDEF~4"},
        {"A4/ABCDEFGH", true, "ABCDEF~5"}, {"A5/ABCDEFGH", true, "ABCDEF~6"},
        {"A6/ABCDEFGH", true, "ABCDEF~7"}, {"A7/ABCDEFGH", true, "ABCDEF~8"},
        {"A8/ABCDEFGH", true, "ABCDEF~9"}, {"A9/ABCDEFGH", true, "ABCDE~10"},
        {"B/ABCDE", true, "ABCDE~1"}, {"C/ABCDE", true, "ABCDE~2"}}},
      {"a directory without a list takes no name from one with",
       {{"A/UTILS", false, "UTILS~1"}, {"B/UTILS", true, "UTILS"}, {"C/GAMES", false, "GAMES"},
        {"D/GAMES", false, "GAMES~2"}, {"E/GAMES~1", true, "GAMES~1"}}},
      {"two paths that differ only in case",
       {{"x/Utils", true, "UTILS~2"}, {"x/UTILS", true, "UTILS~1"}}},
  };
  for (const auto& c : cases) {
    for (bool reversed : {false, true}) {
      std::vector<dir> dirs = c.dirs;
      if (reversed) std::reverse(dirs.begin(), dirs.end());
      std::vector<named_dir> in;
      for (const dir& d : dirs) in.push_back({d.path, d.converted});
      std::vector<std::string> names = dos_names(in);
      ASSERT_EQ(names.size(), dirs.size()) << c.name;
      for (size_t i = 0; i < dirs.size(); ++i)
        EXPECT_EQ(names[i], dirs[i].want) << c.name << ": " << dirs[i].path << (reversed ? " (reversed)" : "");
    }
  }
}

// Many directories of one name get names all different, short enough,
// without a name given twice, also where the first parts shrink.
TEST(dos_names, many_of_one_name_stay_unique) {
  std::vector<std::string> paths;
  for (int i = 0; i < 1200; ++i) paths.push_back("D" + std::to_string(i) + "/LIBRARY");
  std::vector<named_dir> in;
  for (const auto& p : paths) in.push_back({p, true});
  std::vector<std::string> names = dos_names(in);
  std::set<std::string> seen(names.begin(), names.end());
  EXPECT_EQ(seen.size(), paths.size());
  EXPECT_TRUE(seen.count("LIBRAR~1"));
  EXPECT_TRUE(seen.count("LIBRA~99"));
  EXPECT_TRUE(seen.count("LIBR~999"));
  EXPECT_TRUE(seen.count("LIB~1200"));
  EXPECT_FALSE(seen.count("LIB~1201"));
  for (const auto& n : names) EXPECT_LE(n.size(), 8u) << n;
}

}  // namespace
