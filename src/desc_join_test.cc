// SPDX-License-Identifier: GPL-3.0-or-later
// A field of a list's line joined to a description: cut at a NUL, tabs as
// blanks, never past the characters kept, wherever in the field they fall.
#include "desc_join.h"

#include <gtest/gtest.h>

#include <string>

// Feeds append_field() a table of fields and checks two results for each: the description it
// leaves and the flag it returns. The flag speaks of the whole field, the description only of what
// was kept, so "0123" with a DEL behind it and a `keep` of 4 gives a clean-looking "0123" and
// still false. The cases move the control character through short and long fields, so that a
// search working in blocks would be tried at their starts and in their tails.
TEST(desc_join, append_field_cuts_at_nul_and_blanks_tabs) {
  using namespace std::string_literals;
  struct {
    const char* name;
    // A text with a NUL needs the `s` suffix: made from a plain literal, the string would end at
    // that NUL and the case would lose what it tests.
    std::string before, text;
    // Counts the whole description, `before` included: with 10 characters before and a `keep` of
    // 12, only 2 of "abcdef" are added.
    size_t keep;
    std::string want;
    bool plain;  // no control character in the text
  } cases[] = {
      {"plain", "", "A fine program", 100, "A fine program", true},
      {"behind text", "Old", " and new", 100, "Old and new", true},
      {"cut to keep", "", "0123456789abcdefghij", 12, "0123456789ab", true},
      {"cut to what keep leaves", "0123456789", "abcdef", 12, "0123456789ab", true},
      {"nothing left", "0123456789", "abc", 10, "0123456789", true},
      {"tab in the first word", "", "a\tb", 100, "a b", false},
      {"tab in the second word", "", "01234567\t9", 100, "01234567 9", false},
      {"tab in the last bytes", "", "0123456789ab\tde", 100, "0123456789ab de", false},
      {"nul in the first word", "", "abc\0ignored"s, 100, "abc", false},
      {"nul in the second word", "", "012345678\0ignored"s, 100, "012345678", false},
      {"nul last", "", "0123456789\0"s, 100, "0123456789", false},
      {"tab before a nul", "", "ab\tcd\0e\tf"s, 100, "ab cd", false},
      {"nul past keep", "", "0123456789\0x"s, 4, "0123", false},
      {"line feed and vertical tab kept", "", "a\nb\x0b" "c", 100, "a\nb\x0b" "c", false},
      {"high bytes whose low bits are a tab or nul", "", "\x89\x80\x8a" "0123456789", 100,
       "\x89\x80\x8a" "0123456789", true},
      {"tab at byte 15 of 32", "", "0123456789abcde\tghijklmnopqrstuv", 100,
       "0123456789abcde ghijklmnopqrstuv", false},
      {"tab in the last bytes of 18", "", "0123456789abcdef\tX", 100, "0123456789abcdef X", false},
      {"nul at byte 20 of 40", "", "0123456789abcdefghij\0" "0123456789abcdefghi"s, 100,
       "0123456789abcdefghij", false},
      {"tab at byte 33 of 40", "", "0123456789abcdefghijklmnopqrstuvw\tyz01234", 100,
       "0123456789abcdefghijklmnopqrstuvw yz01234", false},
      {"long and plain", "", "0123456789abcdefghijklmnopqrstuvwxyz!", 100,
       "0123456789abcdefghijklmnopqrstuvwxyz!", true},
      {"escape and DEL kept for the listing to blank", "", "a\x1b" "b\x7f" "c", 100,
       "a\x1b" "b\x7f" "c", false},
      {"unit separator at byte 30 of 33", "", "0123456789abcdefghijklmnopqrst\x1fuv", 100,
       "0123456789abcdefghijklmnopqrst\x1fuv", false},
      {"DEL past keep still seen", "", "0123\x7f", 4, "0123", false},
      {"empty", "x", "", 100, "x", true},
  };
  for (const auto& c : cases) {
    // append_field() adds to what is there, so each case starts from its own copy of `before`.
    std::string desc = c.before;
    EXPECT_EQ(append_field(&desc, c.text, c.keep), c.plain) << c.name;
    EXPECT_EQ(desc, c.want) << c.name;
  }
}
