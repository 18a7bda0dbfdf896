// SPDX-License-Identifier: GPL-3.0-or-later
// A field of a list's line joined to a description: cut at a NUL, tabs as
// blanks, never past the characters kept, wherever in the field they fall.
#include "desc_join.h"

#include <gtest/gtest.h>

#include <string>

TEST(desc_join, append_field_cuts_at_nul_and_blanks_tabs) {
  using namespace std::string_literals;
  struct {
    const char* name;
    std::string before, text;
    size_t keep;
    std::string want;
  } cases[] = {
      {"plain", "", "A fine program", 100, "A fine program"},
      {"behind text", "Old", " and new", 100, "Old and new"},
      {"cut to keep", "", "0123456789abcdefghij", 12, "0123456789ab"},
      {"cut to what keep leaves", "0123456789", "abcdef", 12, "0123456789ab"},
      {"nothing left", "0123456789", "abc", 10, "0123456789"},
      {"tab in the first word", "", "a\tb", 100, "a b"},
      {"tab in the second word", "", "01234567\t9", 100, "01234567 9"},
      {"tab in the last bytes", "", "0123456789ab\tde", 100, "0123456789ab de"},
      {"nul in the first word", "", "abc\0ignored"s, 100, "abc"},
      {"nul in the second word", "", "012345678\0ignored"s, 100, "012345678"},
      {"nul last", "", "0123456789\0"s, 100, "0123456789"},
      {"tab before a nul", "", "ab\tcd\0e\tf"s, 100, "ab cd"},
      {"nul past keep", "", "0123456789\0x"s, 4, "0123"},
      {"line feed and vertical tab kept", "", "a\nb\x0b" "c", 100, "a\nb\x0b" "c"},
      {"high bytes whose low bits are a tab or nul", "", "\x89\x80\x8a" "0123456789", 100,
       "\x89\x80\x8a" "0123456789"},
      {"tab at byte 15 of 32", "", "0123456789abcde\tghijklmnopqrstuv", 100,
       "0123456789abcde ghijklmnopqrstuv"},
      {"tab in the last bytes of 18", "", "0123456789abcdef\tX", 100, "0123456789abcdef X"},
      {"nul at byte 20 of 40", "", "0123456789abcdefghij\0" "0123456789abcdefghi"s, 100,
       "0123456789abcdefghij"},
      {"tab at byte 33 of 40", "", "0123456789abcdefghijklmnopqrstuvw\tyz01234", 100,
       "0123456789abcdefghijklmnopqrstuvw yz01234"},
      {"long and plain", "", "0123456789abcdefghijklmnopqrstuvwxyz!", 100,
       "0123456789abcdefghijklmnopqrstuvwxyz!"},
      {"empty", "x", "", 100, "x"},
  };
  for (const auto& c : cases) {
    std::string desc = c.before;
    append_field(&desc, c.text, c.keep);
    EXPECT_EQ(desc, c.want) << c.name;
  }
}
