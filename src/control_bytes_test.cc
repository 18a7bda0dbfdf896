// SPDX-License-Identifier: GPL-3.0-or-later
#include "control_bytes.h"

#include <gtest/gtest.h>

#include <string>

// A control byte is found wherever it stands in a text of any length,
// whichever way that length is looked at (byte by byte, two words, steps
// with an overlapping last one), and the bytes next to the control range
// are not taken for one.
TEST(control_bytes, found_at_every_place_of_every_length) {
  const struct {
    const char* what;
    char byte;
    bool control;
  } bytes[] = {
      {"NUL", '\0', true},   {"SOH", '\x01', true},    {"tab", '\t', true},
      {"ESC", '\x1b', true}, {"unit separator", '\x1f', true}, {"DEL", '\x7f', true},
      {"blank", ' ', false}, {"!", '!', false},        {"tilde", '~', false},
      {"0x80", '\x80', false}, {"0x9f", '\x9f', false}, {"0xff", '\xff', false},
  };
  for (const auto& b : bytes)
    for (size_t len = 1; len <= 70; ++len)
      for (size_t at = 0; at < len; ++at) {
        std::string text(len, 'a');
        text[at] = b.byte;
        EXPECT_EQ(has_control(text), b.control) << b.what << " in " << len << " bytes at " << at;
      }
}

TEST(control_bytes, texts) {
  const struct {
    const char* what;
    std::string text;
    bool control;
  } cases[] = {
      {"empty", "", false},
      {"a name", "FOO.ZIP", false},
      {"CP437 letters and lines", "\x82T\x90 \xb0\xb1\xdb\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4", false},
      {"a borrow from a high byte", "\x80\x20\x80\x20\x80\x20\x80\x20", false},
      {"DEL after blanks", "        \x7f", true},
      {"an escape sequence", "\x1b[2JCleared", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_control(c.text), c.control) << c.what;
}
