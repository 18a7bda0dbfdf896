// SPDX-License-Identifier: GPL-3.0-or-later
// DOS listing names for a whole disc: own names kept where they can be,
// short names numbered by path, never the same name twice, the same names
// whatever order the directories come in, and room left for a lead.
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
  struct {
    const char* name;
    unsigned long n;
    size_t width;
    const char* want;
  } narrow[] = {
      {"AMETHYST", 1, 5, "AME~1"},
      {"AMETHYST", 10, 5, "AM~10"},
      {"AMETHYST", 1234, 5, "~1234"},
      {"AMETHYST", 12345, 5, ""},
      {"X", 1, 2, "~1"},
  };
  for (const auto& c : narrow)
    EXPECT_EQ(short_name(c.name, c.n, c.width), c.want) << c.name << " " << c.n << " in " << c.width;
}

// Names folded first, then as they stand; paths name by name, so that a
// directory comes right before what lies below it.
TEST(dos_names, walk_order) {
  struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"apple", "Banana", true},
      {"BANANA", "apple", false},
      {"Utils", "UTILS", false},  // alike but for case: as they stand
      {"UTILS", "Utils", true},
      {"AB", "A_B", false},       // '_' folds below 'b'
      {"A", "A/B", true},
      {"A/B", "A-C", true},       // name by name, not byte by byte: "A" before "A-C"
      {"A-C", "A/B", false},
      {"A/z", "a/b", true},       // the first names decide, though alike but for case
      {"cpm/utils", "CPM/UTILS/DIRUTL", false},  // "CPM" before "cpm", whatever follows
      {"X", "X", false},
      {"A", "A/", true},  // alike name by name: by their bytes, so the order stays total
      {"A/", "A", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_less(c.a, c.b), c.less) << c.a << " < " << c.b;
  EXPECT_TRUE(name_less("a-c", "a_c"));
  EXPECT_FALSE(name_less("a", "a"));
}

// The room a lead leaves for the rest of a listing's file name.
TEST(dos_names, room_behind_a_lead) {
  struct {
    const char* lead;
    size_t room;
  } cases[] = {
      {"", 8}, {"CD1", 5}, {"cd1", 5}, {"ABCDEF", 2}, {"ABCDEFG", 0}, {"ABCDEFGH", 0},
      {"CD1.X", 2}, {"CD1.", 3}, {"CD1.XY", 0}, {"CD 1", 0}, {"CD+", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_name_room(c.lead), c.room) << "'" << c.lead << "'";
}

// Each case is named twice, its directories in the order given and in the
// reverse order, as two readdir orders of one disc would list them: both
// must give the expected names.
TEST(dos_names, whole_disc) {
  struct dir {
    const char* path;
    const char* want;
  };
  struct {
    const char* name;
    std::vector<dir> dirs;
  } cases[] = {
      {"own DOS names kept, in upper case",
       {{"CPM", "CPM"}, {"cpm/utils", "UTILS"}, {"CPM/UTILS/DIRUTL", "DIRUTL"},
        {"simtel/vols.000", "VOLS.000"}}},
      {"one name twice: numbered by path",
       {{"MSDOS/UTILS", "UTILS~2"}, {"CPM/UTILS", "UTILS~1"}}},
      {"the same name ignoring case",
       {{"b/Docs", "DOCS~3"}, {"A/DOCS", "DOCS~1"}, {"a/z/docs", "DOCS~2"}}},
      {"paths compared as lower case, byte by byte",
       {{"AB/D", "D~2"}, {"A_B/D", "D~1"}}},
      {"names that are no DOS names",
       {{"Program Files", "PROGRA~1"}, {"x/a+b", "A_B~1"},
        {"x/toolong.text", "TOOLON~1"}, {"x/README.md", "README.MD"}}},
      {"first parts shared by different names",
       {{"PROGRAMMING", "PROGRA~3"}, {"A/PROGRAMS", "PROGRA~1"},
        {"B/PROGRAMS", "PROGRA~2"}}},
      {"a name of that form already on the disc",
       {{"A/UTILS", "UTILS~2"}, {"UTILS~1", "UTILS~1"}, {"B/UTILS", "UTILS~3"}}},
      {"ten of one name: the number takes a character more",
       {{"D0/ARCHIVES", "ARCHIV~1"}, {"D1/ARCHIVES", "ARCHIV~2"},
        {"D2/ARCHIVES", "ARCHIV~3"}, {"D3/ARCHIVES", "ARCHIV~4"},
        {"D4/ARCHIVES", "ARCHIV~5"}, {"D5/ARCHIVES", "ARCHIV~6"},
        {"D6/ARCHIVES", "ARCHIV~7"}, {"D7/ARCHIVES", "ARCHIV~8"},
        {"D8/ARCHIVES", "ARCHIV~9"}, {"D9/ARCHIVES", "ARCHI~10"},
        {"E/ARCHI~11", "ARCHI~11"}, {"F/ARCHIVES", "ARCHI~12"}}},
      {"a short first part shared with a longer name's tenth",
       {{"A0/ABCDEFGH", "ABCDEF~1"}, {"A1/ABCDEFGH", "ABCDEF~2"},
        {"A2/ABCDEFGH", "ABCDEF~3"}, {"A3/ABCDEFGH", "ABCDEF~4"},
        {"A4/ABCDEFGH", "ABCDEF~5"}, {"A5/ABCDEFGH", "ABCDEF~6"},
        {"A6/ABCDEFGH", "ABCDEF~7"}, {"A7/ABCDEFGH", "ABCDEF~8"},
        {"A8/ABCDEFGH", "ABCDEF~9"}, {"A9/ABCDEFGH", "ABCDE~10"},
        {"B/ABCDE", "ABCDE~1"}, {"C/ABCDE", "ABCDE~2"}}},
      {"every directory counts, with a list or without",
       {{"A/UTILS", "UTILS~1"}, {"B/UTILS", "UTILS~2"}, {"C/GAMES", "GAMES~2"},
        {"D/GAMES", "GAMES~3"}, {"E/GAMES~1", "GAMES~1"}}},
      {"path order name by name, not byte by byte",
       {{"A-C/D", "D~2"}, {"A/B/D", "D~1"}}},
      {"two paths that differ only in case",
       {{"x/Utils", "UTILS~2"}, {"x/UTILS", "UTILS~1"}}},
  };
  for (const auto& c : cases) {
    for (bool reversed : {false, true}) {
      std::vector<dir> dirs = c.dirs;
      if (reversed) std::reverse(dirs.begin(), dirs.end());
      std::vector<std::string_view> in;
      for (const dir& d : dirs) in.push_back(d.path);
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
  std::vector<std::string_view> in(paths.begin(), paths.end());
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

// With a lead the whole file name is a DOS name: behind "CD1" an own
// name of up to 5 characters is kept, a longer one gets a short name of 5.
TEST(dos_names, behind_a_lead) {
  struct {
    const char* lead;
    std::vector<const char*> paths;
    std::vector<const char*> want;
  } cases[] = {
      {"CD1", {"UTILS", "AMETHYST", "cpm/amethyst", "GAMES.OLD", "GAMESOLD.TXT", "A.B"},
       {"UTILS", "AME~1", "AME~2", "GAMES.OLD", "GAM~1", "A.B"}},
      {"CD1.", {"ABC", "ABCD", "X.Y"}, {"ABC", "A~1", "X~1"}},
      {"ABCDEFG", {"UTILS"}, {""}},
      {"X", {"", "A"}, {"~1", "A"}},  // an empty name is never kept, lead or not
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> in(c.paths.begin(), c.paths.end());
    std::vector<std::string> names = dos_names(in, c.lead);
    ASSERT_EQ(names.size(), c.want.size()) << c.lead;
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(names[i], c.want[i]) << c.lead << " " << c.paths[i];
  }
}

}  // namespace
