// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/cp437_text.h"

#include <gtest/gtest.h>

#include <string>

#include "charset.h"

namespace {

TEST(cp437_text, to_utf8_and_ascii) {
  struct {
    std::string cp437, utf8, ascii;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"Caf\x82", "Caf\xC3\xA9", "Cafe"},
      {"\x80\x9A\xA5", "\xC3\x87\xC3\x9C\xC3\x91", "CUN"},
      {"Stra\xE1" "e", "Stra\xC3\x9F" "e", "Strasse"},
      {"\x92sop", "\xC3\x86sop", "AEsop"},
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "   "},
      {"\x9E\xFF", "\xE2\x82\xA7\xC2\xA0", "  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8) << c.cp437;
    EXPECT_EQ(cp437_to_ascii(c.cp437), c.ascii) << c.cp437;
  }
}

// Each byte of the upper half, written in UTF-8, reads back as that byte
// where a list in UTF-8 is read for the board.
TEST(cp437_text, upper_half_round_trip) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = cp437_to_utf8(byte);
    EXPECT_TRUE(is_utf8(utf8)) << b;
    EXPECT_GE(utf8.size(), 2u) << b;
    cp437_converter to_board(charset::utf8);
    EXPECT_EQ(std::string(to_board(utf8)), byte) << b;
  }
}

TEST(cp437_text, is_utf8) {
  struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"", true},
      {"/media/cdrom/CPM", true},
      {"\xC3\xA9", true},
      {"\xE2\x95\x94", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xE4", false},          // Latin-1
      {"\xC3", false},          // cut short
      {"\xE2\x95", false},
      {"\xC0\xAF", false},      // overlong
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_utf8(c.text), c.ok) << c.text;
}

}  // namespace
