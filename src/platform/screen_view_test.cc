// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen_view.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using namespace std::string_literals;

// The tests run tables of cases through a screen_view made afresh for each row, one table for disc
// text and one for messages, and compare the exact bytes appended. Because the view works out its
// forms while it is constructed, a test puts the C locale in place before its first row and holds
// it until it returns.
constexpr const char* ascii = "ANSI_X3.4-1968";  // the C locale's set

// Views are made in the C locale, whose transliterations the caret rows
// expect, whatever locale an earlier test left behind.
class in_c_locale {
 public:
  // The name setlocale returns may be overwritten by the next call, so it is copied into old_
  // before the body switches the locale.
  in_c_locale() : old_(setlocale(LC_CTYPE, nullptr)) { setlocale(LC_CTYPE, "C"); }
  ~in_c_locale() { setlocale(LC_CTYPE, old_.c_str()); }

 private:
  std::string old_;
};

struct view_case {
  const char* name;
  const char* codeset;
  // A std::string, so that a row can hold a NUL: the s suffix on "a\0b"s keeps all three bytes,
  // where a plain literal would end at the first.
  std::string text;
  // Bytes in the row's own character set, so é is two bytes in a UTF-8 row but the single \xe9 in
  // the ISO-8859-1 one.
  std::string want;
};

TEST(screen_view, disc_text_as_the_dos_screen_drew_it) {
  in_c_locale c_locale;
  // A CR stays only right before an LF, so both in "a\rb\r" become glyphs, the last having nothing
  // after it. With NO-SUCH-SET iconv_open fails: 0x82 turns into "?", while 0x1B still gives ^[,
  // which needs no iconv.
  view_case cases[] = {
      {"empty", "UTF-8", "", ""},
      {"plain ASCII", "UTF-8", "FOO.ZIP  Test 1-2~", "FOO.ZIP  Test 1-2~"},
      {"box drawing", "UTF-8", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"accented letter", "UTF-8", "caf\x82", "caf\u00e9"},
      {"last byte", "UTF-8", "\xFF", "\u00a0"},
      {"escape sequence", "UTF-8", "\x1b[2J", "\u2190[2J"},
      {"bell", "UTF-8", "\x07", "\u2022"},
      {"delete", "UTF-8", "\x7f", "\u2302"},
      {"tab", "UTF-8", "a\tb", "a\u25cbb"},
      {"NUL", "UTF-8", "a\0b"s, "a b"},
      {"first and last control", "UTF-8", "\x01\x1f", "\u263a\u25bc"},
      {"line ends", "UTF-8", "a\r\nb\nc\n", "a\r\nb\nc\n"},
      {"lone CR", "UTF-8", "a\rb\r", "a\u266ab\u266a"},
      {"codeset named in lower case", "utf8", "\xC9", "\u2554"},

      {"box drawing", ascii, "\xC9\xCD\xBB", "???"},
      {"lines transliterated", ascii, "\xC4\xB3", "-|"},
      {"accented letter", ascii, "caf\x82", "caf?"},
      {"escape sequence", ascii, "\x1b[2J", "^[[2J"},
      {"bell", ascii, "\x07", "^G"},
      {"delete", ascii, "\x7f", "^?"},
      {"tab", ascii, "a\tb", "a^Ib"},
      {"NUL", ascii, "a\0b"s, "a^@b"},
      {"line ends", ascii, "a\r\nb\n", "a\r\nb\n"},
      {"lone CR", ascii, "a\rb", "a^Mb"},

      {"accented letter in Latin-1", "ISO-8859-1", "caf\x82", "caf\xe9"},
      // KOI8-R draws characters at 0x80-0x9F, which a terminal takes for C1.
      {"CSI, OSC and ST places in KOI8-R", "KOI8-R", "\xF5\xFD\xF8", "M-^[M-^]M-^\\"},
      {"box drawing in KOI8-R", "KOI8-R", "\xC4\xC9", "M-^@\xA5"},
      {"unknown character set", "NO-SUCH-SET", "caf\x82\x1b", "caf?^["},
  };
  for (const auto& c : cases) {
    // Text already there must survive, since show_text appends.
    std::string shown = "kept:";
    screen_view(c.codeset).show_text(c.text, &shown);
    // Names recur across character sets, so the codeset is needed to tell which row failed.
    EXPECT_EQ(shown, "kept:" + c.want) << c.name << " in " << c.codeset;
  }
}

// A message's path is this machine's, printable bytes shown as they are;
// only controls, which a disc's directory name could carry, are made visible.
TEST(screen_view, messages_with_controls_made_visible) {
  in_c_locale c_locale;
  // The literals split before "2J" because a hex escape takes every hex digit that follows, and 2
  // is one. The surrogate ED A0 80 fails at its second byte, as ED allows at most 9F there, so
  // each byte is shown alone: M-m, M- and a space, M-^@.
  view_case cases[] = {
      {"plain message", "UTF-8", "Error: cannot open output file\n",
       "Error: cannot open output file\n"},
      {"path in UTF-8", "UTF-8", "/srv/b\xc3\xb6rd/\n", "/srv/b\xc3\xb6rd/\n"},
      {"escape sequence", "UTF-8", "/cd/\x1b[2J/\n", "/cd/^[[2J/\n"},
      {"CR, tab, DEL, NUL", "UTF-8", "a\rb\tc\x7f\0"s, "a^Mb^Ic^?^@"},
      {"CSI as UTF-8", "UTF-8", "a\xc2\x9b" "2J", "aM-^[2J"},
      {"letter ending in 0x9B", "UTF-8", "\xc9\x9b", "\xc9\x9b"},
      {"a CP437 byte, not UTF-8", "UTF-8", "\xC9 ", "M-I "},
      {"a lone CSI byte", "UTF-8", "/cd/\x9b" "2J", "/cd/M-^[2J"},
      {"a sequence cut short", "UTF-8", "\xe2\x94", "M-bM-^T"},
      {"an overlong slash", "UTF-8", "\xc0\xaf", "M-@M-/"},
      {"a surrogate", "UTF-8", "\xed\xa0\x80", "M-mM- M-^@"},
      {"four bytes", "UTF-8", "\xf0\x9f\x92\xbe", "\xf0\x9f\x92\xbe"},
      {"CSI byte", ascii, "a\x9b" "2J", "aM-^[2J"},
      {"high byte past C1", ascii, "\xc3\xa9", "\xc3\xa9"},
      {"escape sequence", "ISO-8859-1", "\x1b[2J\n", "^[[2J\n"},
  };
  for (const auto& c : cases) {
    std::string shown = "kept:";
    screen_view(c.codeset).show_message(c.text, &shown);
    EXPECT_EQ(shown, "kept:" + c.want) << c.name << " in " << c.codeset;
  }
}

}  // namespace
