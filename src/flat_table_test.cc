// SPDX-License-Identifier: GPL-3.0-or-later
// The flat hash table: every key found again with its value after the
// table has grown many times, none taken twice, none found that was not
// put there.
#include "flat_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

struct pair_key {
  uint64_t a;
  uint64_t b;
};

TEST(flat_table, keys_kept_through_growth) {
  flat_table<pair_key, uint32_t> table;
  EXPECT_EQ(table.find({1, 2}), nullptr);  // empty: no slot at all yet
  // Keys that differ in one high byte, as block numbers of one image do.
  for (uint32_t i = 0; i < 20000; ++i) EXPECT_TRUE(table.insert({7, uint64_t{i} << 40}, i)) << i;
  EXPECT_EQ(table.size(), 20000u);
  for (uint32_t i = 0; i < 20000; ++i) {
    EXPECT_FALSE(table.insert({7, uint64_t{i} << 40}, 0)) << i;
    uint32_t* value = table.find({7, uint64_t{i} << 40});
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, i) << i;  // the first insert's value stays
    EXPECT_EQ(table.find({8, uint64_t{i} << 40}), nullptr) << i;
  }
  EXPECT_EQ(table.size(), 20000u);
}

TEST(flat_table, value_added_on_first_use) {
  flat_table<std::array<char, 8>, uint32_t> next;
  std::array<char, 8> stem{'U', 'T', 'I', 'L', 'S'};
  EXPECT_EQ(next[stem], 0u);
  next[stem] = 5;
  ++next[stem];
  EXPECT_EQ(next[stem], 6u);
  stem[7] = 2;  // the same first part with another count of digits
  EXPECT_EQ(next[stem], 0u);
  EXPECT_EQ(next.size(), 2u);
}

}  // namespace
