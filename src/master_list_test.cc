// SPDX-License-Identifier: GPL-3.0-or-later
#include "master_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks master_heading by whole strings, so a stray blank after an untitled path or a control
// byte dropped instead of blanked fails too.
TEST(master_list, heading_of_an_area) {
  struct {
    const char* name;
    std::string rel;
    std::string title;
    // The 78-byte limit counts the path: "\UTILS" and two blanks take 8, leaving 70 for the title.
    std::string heading;
  } cases[] = {
      {"top level", "UTILS", "Utilities", "\\UTILS  Utilities"},
      {"no title", "cpm/utils", "", "\\CPM\\UTILS"},
      {"control characters", "GAMES", "Games\x1b[2J\tand\x7f more", "\\GAMES  Games [2J and  more"},
      {"cut at column 78", "UTILS", std::string(80, 'x'), "\\UTILS  " + std::string(70, 'x')},
      {"a deep path alone", std::string(100, 'D'), "", "\\" + std::string(77, 'D')},
  };
  for (const auto& c : cases) EXPECT_EQ(master_heading(c.rel, c.title), c.heading) << c.name;
}

}  // namespace
