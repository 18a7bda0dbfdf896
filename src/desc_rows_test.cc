// SPDX-License-Identifier: GPL-3.0-or-later
#include "desc_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/desc_text.h"

namespace {

// Rows of 45, at most three: the board's DIR listing.
TEST(wrap_desc, breaks_at_spaces_into_three_rows) {
  // The loop stops at 204 characters, 34 times six, and the cut to 200 leaves a last word without
  // its space. Spaces stand at every sixth place: the first row looks back from character 46 to
  // the space at 42 and so ends at 41.
  std::string words;
  while (words.size() < 200) words += "abcde ";
  words.resize(200);

  // Places count from 1 and both ends belong to the row. A `to` below `from`, written {1, 0},
  // stands for no row, which also covers an empty one, as wrap_desc() leaves those out.
  struct row_range {
    size_t from, to;
  };
  const struct {
    const char* what;
    std::string desc;
    row_range rows[3];
  } cases[] = {
      {"empty", "", {{1, 0}, {1, 0}, {1, 0}}},
      {"44 characters", spaced(44, {10}), {{1, 44}, {1, 0}, {1, 0}}},
      {"45 characters", spaced(45, {10}), {{1, 45}, {1, 0}, {1, 0}}},
      {"45 ending in a space", spaced(45, {10, 45}), {{1, 45}, {1, 0}, {1, 0}}},
      {"46 with the 45th a space", spaced(46, {45}), {{1, 44}, {46, 46}, {1, 0}}},
      {"46th a space", spaced(100, {46, 60, 90}), {{1, 45}, {47, 89}, {91, 100}}},
      {"46th and 47th spaces", spaced(92, {46, 47, 70}), {{1, 45}, {47, 69}, {71, 92}}},
      {"45th and 46th spaces", spaced(60, {45, 46}), {{1, 45}, {47, 60}, {1, 0}}},
      {"44th and 45th spaces", spaced(70, {44, 45}), {{1, 44}, {46, 70}, {1, 0}}},
      {"begins with its only space", spaced(120, {1, 47, 80}), {{1, 0}, {2, 46}, {48, 79}}},
      {"line end in the second row", spaced(70, {40}), {{1, 39}, {41, 70}, {1, 0}}},
      {"200 characters in words", words, {{1, 41}, {43, 83}, {85, 125}}},
      {"no space: hard cuts", spaced(100, {}), {{1, 45}, {46, 90}, {91, 100}}},
      {"no space in the second row", spaced(150, {30}), {{1, 29}, {31, 75}, {76, 120}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> want;
    for (const row_range& r : c.rows)
      if (r.from <= r.to) want.push_back(chars(c.desc, r.from, r.to));
    // These views point into `c.desc`, which outlives them here; they are copied to strings only
    // to be compared with `want`.
    std::vector<std::string_view> rows = wrap_desc(c.desc, 3, 45);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.end()), want) << c.what;
  }
}

}  // namespace
