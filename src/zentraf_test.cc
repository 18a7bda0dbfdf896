// SPDX-License-Identifier: GPL-3.0-or-later
#include "zentraf.h"

#include <gtest/gtest.h>

#include "list_dialect.h"

namespace {

// Runs a table of arguments through the parser, checking both the verdict and what is left in the
// output.
TEST(parse_desc_col, takes_a_whole_column_and_refuses_the_rest) {
  static const struct {
    const char* arg;
    bool ok;
    // Not compared when ok is false; the 0 in those rows is filler.
    int want;
  } cases[] = {
      {"17", true, 17},
      {"  17", true, 17},
      {"\t\n\v\f\r 17", true, 17},
      {"0017", true, 17},
      {"+5", true, 5},
      {"-0", true, 0},
      {"0", true, 0},
      {"32767", true, 32767},
      {"auto", true, desc_col_auto},
      // No digits, or more after them: a path or a word in the column's place.
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"/bbs/files/", false, 0},
      {"17abc", false, 0},
      {"17 ", false, 0},
      {"1e3", false, 0},
      {"- 5", false, 0},
      {"+-5", false, 0},
      {"+", false, 0},
      {" auto", false, 0},
      {"AUTO", false, 0},
      {"autox", false, 0},
      {"auto17", false, 0},
      // Out of range.
      {"32768", false, 0},
      {"99999", false, 0},
      {"99999999999999999999999", false, 0},
      {"-1", false, 0},
      {" -17", false, 0},
  };
  for (const auto& c : cases) {
    // Lies outside 0 to 32767, so a stray write shows.
    int col = -99;
    EXPECT_EQ(parse_desc_col(c.arg, &col), c.ok) << "'" << c.arg << "'";
    // A refusal must leave the output untouched: for "17abc" col has to stay -99, not become 17 or
    // 0.
    EXPECT_EQ(col, c.ok ? c.want : -99) << "'" << c.arg << "'";
  }
}

}  // namespace
