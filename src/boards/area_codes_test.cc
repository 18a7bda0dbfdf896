// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/area_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs area_codes() on whole lists of paths, since a code depends on the ones handed out before
// it: the second "utils" in any case becomes UTILS_2, so a later path truly spelled UTILS_2 has to
// become UTILS_2_2.
TEST(area_codes, from_paths) {
  struct {
    const char* what;
    std::vector<std::string> rels;
    size_t width;
    std::vector<std::string> codes;
  } cases[] = {
      {"the last names that fit", {"CPM", "cpm/utils", "EMULATORS/UNIX/Z80PACK"}, 16,
       {"CPM", "CPM_UTILS", "UNIX_Z80PACK"}},
      {"a name longer than the width", {"ABCDEFGHIJKLMNOPQRS"}, 16, {"ABCDEFGHIJKLMNOP"}},
      {"characters a code holds", {"a.b c/d&e-f_g"}, 16, {"ABC_DE-F_G"}},
      {"nothing left", {"..!/&&"}, 16, {"AREA"}},
      {"the same code, numbered", {"utils", "UTILS", "X/UTILS", "UTILS_2"}, 16,
       {"UTILS", "UTILS_2", "X_UTILS", "UTILS_2_2"}},
      {"a number cuts the code", {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"}, 16,
       {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMN_2"}},
  };
  // Compares the vectors whole, so order and count matter too. At width 16 the "_2" leaves 14
  // characters of the base.
  for (const auto& c : cases) EXPECT_EQ(area_codes(c.rels, c.width), c.codes) << c.what;
}

}  // namespace
