// SPDX-License-Identifier: GPL-3.0-or-later
// Lists in UTF-8 and Latin-1 as CP437: each character its CP437 byte or a
// plain stand-in, one byte for each, and the guess that tells UTF-8 from
// CP437.
#include "charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the conversion to CP437 from single characters up to whole lists. Single characters go
// through cp437_byte and back through cp437_char; whole strings go through cp437_converter, which
// is also asked which source bytes a converted prefix came from. The guess is fed lines as a list
// would be read, with many of them built to put a high byte at the edges of the 8-byte and 32-byte
// steps that utf8_guess::add takes. The names accepted for a set come last.
TEST(charset, cp437_byte) {
  struct {
    uint32_t c;
    char want;
  } cases[] = {
      {'A', 'A'},     {0x7F, 0x7F},
      {0x00E9, '\x82'},  // é
      {0x00C7, '\x80'},  // Ç, the first
      {0x00A0, '\xFF'},  // no-break space, the last
      {0x2502, '\xB3'},  // │
      {0x2588, '\xDB'},  // █
      {0x00DF, '\xE1'},  {0x03B2, '\xE1'},  // ß, and β drawn with it
      {0x03A9, '\xEA'},  {0x2126, '\xEA'},  // Ω, and the ohm sign
      {0x20A7, '\x9E'},  // ₧
      {0x0113, 'e'},     {0x0141, 'L'},  {0x017E, 'z'},  {0x00C0, 'A'},  {0x00F5, 'o'},
      {0x00D7, 'x'},     {0x00A9, 'c'},
      {0x2014, '-'},     {0x201C, '"'},  {0x2019, '\''}, {0x2026, '.'},
      {0x4E2D, '?'},     {0x1F600, '?'}, {0x0152, 'O'},  {0x0133, '?'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_byte(c.c), c.want) << std::hex << c.c;
}

// Every byte of CP437 from 0x80 up is a character of its own, and comes
// back as that byte.
TEST(charset, cp437_round_trip) {
  EXPECT_EQ(cp437_char('A'), uint32_t{'A'});
  EXPECT_EQ(cp437_char(0x80), 0x00C7u);
  EXPECT_EQ(cp437_char(0xB3), 0x2502u);
  EXPECT_EQ(cp437_char(0xFF), 0x00A0u);
  // The counter is wider than a byte, as an unsigned char would wrap from FF to 0 and the loop
  // would never end. The result is cast because a plain char may be signed. Aliases such as beta
  // do not disturb the round trip: E1 gives U+00DF, which leads back to E1.
  for (unsigned b = 0x80; b <= 0xFF; ++b)
    EXPECT_EQ(static_cast<unsigned char>(cp437_byte(cp437_char(static_cast<unsigned char>(b)))), b) << std::hex << b;
}

TEST(charset, text_in_cp437) {
  // A refused sequence moves the converter on by one byte only, so each of its bytes is judged
  // again: ED A0 80 gives three "?", while the valid four-byte character gives one. Literals are
  // split after an escape where the next letter is a hex digit, since "\xFFb" would be read as one
  // escape.
  struct {
    const char* name;
    charset from;
    bool keep_invalid;
    std::string text;
    std::string want;
  } cases[] = {
      {"ASCII", charset::utf8, false, "Plain text", "Plain text"},
      {"accents", charset::utf8, false, "Caf\xC3\xA9 na\xC3\xAFve \xC4\x93", "Caf\x82 na\x8Bve e"},
      {"box drawing", charset::utf8, false, "\xE2\x94\x82 \xE2\x94\x9C\xE2\x94\x80", "\xB3 \xC3\xC4"},
      {"four bytes", charset::utf8, false, "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"a combining accent", charset::utf8, false, "e\xCC\x84tude", "etude"},
      {"a stray byte", charset::utf8, false, "a\xFF" "b", "a?b"},
      {"a stray byte kept", charset::utf8, true, "a\xFF" "b", "a\xFF" "b"},
      {"an overlong form", charset::utf8, false, "\xC0\xAF", "??"},
      {"a surrogate", charset::utf8, false, "\xED\xA0\x80", "???"},
      {"past U+10FFFF", charset::utf8, false, "\xF4\x90\x80\x80", "????"},
      {"cut at the end", charset::utf8, false, "ab\xE2\x94", "ab??"},
      {"Latin-1", charset::latin1, false, "Caf\xE9 \xE3 \xA0", "Caf\x82 a \xFF"},
      {"Latin-1 controls", charset::latin1, false, "\x85\x9F", "??"},
      {"CP437 as it is", charset::cp437, false, "\xC3\xA9\xFF", "\xC3\xA9\xFF"},
  };
  for (const auto& c : cases) {
    cp437_converter convert(c.from, c.keep_invalid);
    // The view returned may point into the converter's own buffer, which the next call overwrites,
    // so it is copied into a string.
    EXPECT_EQ(std::string(convert(c.text)), c.want) << c.name;
  }
}

// The bytes a converted name comes from, so that the name is looked up as
// the disc spells it.
TEST(charset, source_of_a_prefix) {
  // The count is of converted characters, the result in source bytes: the 8 characters of CAFÉ.ZIP
  // take 9 bytes in UTF-8. A combining accent gives no character, so it goes along with the letter
  // before it. A stray byte counts as one, and a count past the end takes the whole text.
  struct {
    charset from;
    std::string text;
    size_t chars;
    std::string want;
  } cases[] = {
      {charset::utf8, "CAF\xC3\x89.ZIP  Coffee", 8, "CAF\xC3\x89.ZIP"},
      {charset::utf8, "e\xCC\x84X", 1, "e\xCC\x84"},
      {charset::utf8, "\xFF\xC3\xA9Z", 2, "\xFF\xC3\xA9"},
      {charset::utf8, "ab", 5, "ab"},
      {charset::latin1, "CAF\xC9.ZIP x", 8, "CAF\xC9.ZIP"},
      {charset::cp437, "CAF\x90.ZIP x", 8, "CAF\x90.ZIP"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(cp437_converter(c.from).source_of(c.text, c.chars)), c.want) << c.text;
}

TEST(charset, guess) {
  // With 70 plain bytes before C3 A9 and a B, the line has 73: two steps of 32 pass, and the last
  // 32 bytes, from 41 on, show the high byte, so the scan goes on from 64. A sequence cut at the
  // end of a line counts as invalid, as lines are added whole.
  struct {
    const char* name;
    std::vector<std::string> lines;
    bool utf8;
  } cases[] = {
      {"ASCII alone", {"FOO.ZIP  Plain"}, false},
      {"accents", {"FOO.ZIP  Plain", "CAF\xC3\x89.ZIP  Caf\xC3\xA9"}, true},
      {"CP437 accents", {"CAF\x90.ZIP  Caf\x82"}, false},
      {"CP437 rules", {"\xC4\xC4\xC4\xC4 Games \xC4\xC4\xC4\xC4"}, false},
      {"UTF-8, then a byte it cannot hold", {"Caf\xC3\xA9", "na\xEFve"}, false},
      {"a lone continuation byte", {"\x80"}, false},
      // Past eight plain bytes, at each place within the next eight.
      {"a sequence after eight plain bytes", {"ABCDEFGH\xC3\xA9"}, true},
      {"a sequence across eight bytes", {"ABCDEFG\xC3\xA9XYZ"}, true},
      {"a byte UTF-8 cannot hold, last of sixteen", {"ABCDEFGHIJKLMNO\xFF"}, false},
      {"a byte UTF-8 cannot hold after a long plain run",
       {"FOO.ZIP          A plain description of some length, then\xE9"}, false},
      {"a sequence cut at the line's end", {"ABCDEFGHIJKLMN\xC3"}, false},
      {"sixteen plain bytes", {"ABCDEFGHIJKLMNOP"}, false},
      // Plain runs are passed over 32 bytes at a time.
      {"a sequence after 32 plain bytes", {std::string(32, 'A') + "\xC3\xA9"}, true},
      {"a sequence across 32 bytes", {std::string(31, 'A') + "\xC3\xA9" + std::string(40, 'B')}, true},
      {"a byte UTF-8 cannot hold past 64 plain bytes", {std::string(70, 'A') + "\xE9" + std::string(40, 'B')}, false},
      {"UTF-8, then a long line with a byte it cannot hold",
       {"Caf\xC3\xA9", std::string(40, 'A') + "\xFF" + std::string(40, 'B')}, false},
      {"64 plain bytes", {std::string(64, 'A')}, false},
      {"a sequence in the 32 bytes after the first, plain ones behind",
       {std::string(40, 'A') + "\xC3\xA9" + std::string(60, 'B')}, true},
      {"a sequence in the last few bytes of a long line", {std::string(70, 'A') + "\xC3\xA9" "B"}, true},
      {"a byte UTF-8 cannot hold in the last few bytes", {std::string(70, 'A') + "\xFF" "BC"}, false},
  };
  for (const auto& c : cases) {
    // One guess sees all the lines of a case: a bad byte in a later line must undo the UTF-8 found
    // in an earlier one.
    utf8_guess guess;
    for (const auto& line : c.lines) guess.add(line);
    EXPECT_EQ(guess.is_utf8(), c.utf8) << c.name;
  }
}

TEST(charset, names) {
  charset set = charset::cp437;
  for (const char* n : {"auto", "AUTO"}) EXPECT_TRUE(charset_named(n, &set) && set == charset::guess) << n;
  for (const char* n : {"utf-8", "UTF-8", "utf8"}) EXPECT_TRUE(charset_named(n, &set) && set == charset::utf8) << n;
  EXPECT_TRUE(charset_named("latin1", &set) && set == charset::latin1);
  // The set still holds latin1 from the line above, so this passes only if the call writes cp437
  // itself.
  EXPECT_TRUE(charset_named("CP437", &set) && set == charset::cp437);
  for (const char* n : {"", "latin-2", "utf-16", "437"}) EXPECT_FALSE(charset_named(n, &set)) << n;
}

}  // namespace
