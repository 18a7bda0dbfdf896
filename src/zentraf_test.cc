// SPDX-License-Identifier: GPL-3.0-or-later
#include "zentraf.h"

#include <gtest/gtest.h>

namespace {

TEST(parse_desc_col, reads_like_atoi_and_refuses_what_no_column_can_be) {
  static const struct {
    const char* arg;
    bool ok;
    int want;
  } cases[] = {
      {"17", true, 17},
      {"  17", true, 17},
      {"\t\n\v\f\r 17", true, 17},
      {"17abc", true, 17},
      {"0017", true, 17},
      {"+5", true, 5},
      {"-0", true, 0},
      {"", true, 0},
      {"abc", true, 0},
      {"- 5", true, 0},
      {"+-5", true, 0},
      {"1e3", true, 1},
      {"32767", true, 32767},
      {"32768", false, 0},
      {"99999", false, 0},
      {"99999999999999999999999", false, 0},
      {"-1", false, 0},
      {" -17", false, 0},
      {"auto", true, desc_col_auto},
      {"AUTO", true, 0},
      {"auto17", true, 0},
  };
  for (const auto& c : cases) {
    int col = -99;
    EXPECT_EQ(parse_desc_col(c.arg, &col), c.ok) << c.arg;
    if (c.ok) {
      EXPECT_EQ(col, c.want) << c.arg;
    }
  }
}

}  // namespace
