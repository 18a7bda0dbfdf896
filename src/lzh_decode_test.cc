// SPDX-License-Identifier: GPL-3.0-or-later
#include "lzh_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/archives.h"

namespace {

const auto bits = msb_bits;

std::string decoded(const std::string& in, int window_bits, size_t size) {
  std::string out(size, '\0');
  long n = lzh_decode(in, window_bits, out.data(), size);
  return n < 0 ? "(fails)" : out.substr(0, static_cast<size_t>(n));
}

TEST(lzh_decode, codes_our_encoder_writes) {
  std::string text = "FILE_ID.DIZ of a tool\r\n";
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + " of the tool's own words\r\n";
  std::string far = text + std::string(9000, '-') + text;  // a match 9 KiB back: past -lh5-'s window
  const struct {
    const char* name;
    std::string data;
    int window_bits;
  } cases[] = {
      {"-lh5- text", text, 13},
      {"-lh6- text", text, 15},
      {"-lh7- text", text, 16},
      {"-lh6- a match far back", far, 15},
      {"-lh5- a run: matches of distance 1", std::string(3000, 'x') + "y", 13},
      {"-lh5- every byte value", [] {
         std::string all;
         for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
         return all + all;
       }(), 13},
      {"-lh5- more codes than a block holds", [] {
         std::string noise;  // bytes that hardly repeat: a literal each
         for (uint32_t x = 1; noise.size() < 70000;) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
         return noise;
       }(), 13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decoded(lzh_encode(c.data, c.window_bits), c.window_bits, c.data.size()), c.data) << c.name;
}

// A block of three codes whose tables each name one symbol: codes that
// take no bits.
std::string constant_block(unsigned literal, unsigned distance) {
  return bits({{3, 16}, {0, 5}, {0, 5}, {0, 9}, {literal, 9}, {0, 4}, {distance, 4}});
}

TEST(lzh_decode, tables_of_one_symbol_and_the_blank_window) {
  EXPECT_EQ(decoded(constant_block('A', 0), 13, 3), "AAA");
  // A match of 3 at distance 1 from the start copies the window's blanks.
  EXPECT_EQ(decoded(constant_block(256, 0), 13, 9), std::string(9, ' '));
  // Only what was asked for is produced, though the block holds more.
  EXPECT_EQ(decoded(constant_block('A', 0), 13, 2), "AA");
}

TEST(lzh_decode, data_of_another_kind_fails) {
  std::string good = lzh_encode("some words of a description", 13);
  const struct {
    const char* name;
    std::string in;
    size_t size;
  } cases[] = {
      {"nothing", "", 5},
      {"cut short", good.substr(0, good.size() / 2), 27},
      {"more bytes asked for than it holds", good, 28},
      {"an empty block", bits({{0, 16}}), 1},
      {"more code lengths than symbols", bits({{3, 16}, {20, 5}}), 1},
      {"a symbol past its table", bits({{3, 16}, {0, 5}, {19, 5}}), 1},
      {"a literal symbol past its table", bits({{3, 16}, {0, 5}, {0, 5}, {0, 9}, {510, 9}}), 1},
      {"a distance symbol past its table", bits({{3, 16}, {0, 5}, {0, 5}, {0, 9}, {256, 9}, {0, 4}, {14, 4}}), 3},
      // Three lengths of 1: more codes than one bit has.
      {"lengths over-subscribing the code", bits({{3, 16}, {3, 5}, {1, 3}, {1, 3}, {1, 3}, {0, 2}}), 1},
      {"a length longer than 16 bits", bits({{3, 16}, {1, 5}, {7, 3}, {0x3ff, 10}, {0, 1}}), 1},
      {"a run of zero lengths past the count", bits({{3, 16}, {0, 5}, {1, 5}, {2, 9}, {9, 4}}), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.in, 13, c.size), "(fails)") << c.name;
}

}  // namespace
