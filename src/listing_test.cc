// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <gtest/gtest.h>

#include <string>

#include "support/captured_stream.h"

namespace {

// A listing of the default form whose screen and file copies land in
// memory, for the directory "/cd/GAMES/".
struct listing {
  captured screen, file;
  listing_out out{screen.out(), file.out()};
  listing() { out.dir = "/cd/GAMES/"; }
};

constexpr uint16_t jan_15_93 = (13 << 9) | (1 << 5) | 15;

// No byte a terminal takes for a command reaches a caller: each control
// character and DEL of a description is a blank, in both copies.
TEST(listing, control_characters_become_blanks) {
  const struct {
    const char* what;
    std::string name, desc;
    std::string want;
  } cases[] = {
      {"escape sequence", "FOO.ZIP", "\x1b[2JCleared\x07",
       "\r\nFOO.ZIP          1234  01-15-93   [2JCleared "},
      {"form feed and DEL", "FOO.ZIP", "a\x0c" "b\x7f" "c", "\r\nFOO.ZIP          1234  01-15-93  a b c"},
      {"CP437 letters stay", "\x82T\x90.TXT", "\xb0\xb1\xdb", "\r\n\x82T\x90.TXT          1234  01-15-93  \xb0\xb1\xdb"},
      {"a blank is a place to break",
       "FOO.ZIP", std::string(40, 'a') + "\x1b" + std::string(10, 'b'),
       "\r\nFOO.ZIP          1234  01-15-93  " + std::string(40, 'a') +
           "\r\n                               | " + std::string(10, 'b')},
  };
  for (const auto& c : cases) {
    listing l;
    write_entry(l.out, {c.name, 1234, jan_15_93}, c.desc);
    EXPECT_EQ(l.file.bytes(), c.want) << c.what;
    EXPECT_EQ(l.screen.bytes(), c.want) << c.what;
  }
  listing l;
  write_offline_entry(l.out, "GONE.ZIP", "\x1b[31mRed\r");
  EXPECT_EQ(l.file.bytes(), "\r\nGONE.ZIP            0  OFF-LINE   [31mRed ");
}

// A name that opens with "%" would make the board show the file the rest
// of its line names: the entry is left out, found or off-line, and a note
// names the file; the entries around it are written.
TEST(listing, include_names_are_left_out_with_a_note) {
  listing l;
  write_entry(l.out, {"FOO.ZIP", 1234, jan_15_93}, "Before");
  write_entry(l.out, {"%ETC.TXT", 1, jan_15_93}, "Shown");
  write_offline_entry(l.out, "%GONE", "Not here");
  write_entry(l.out, {"A%B.ZIP", 1, jan_15_93}, "After");
  EXPECT_EQ(l.file.bytes(),
            "\r\nFOO.ZIP          1234  01-15-93  Before"
            "\r\nA%B.ZIP             1  01-15-93  After");
  EXPECT_EQ(l.screen.bytes(), l.file.bytes());
  EXPECT_EQ(l.out.entries, 2u);
  EXPECT_EQ(l.out.offline, 0u);
  ASSERT_EQ(l.out.notes.size(), 2u);
  EXPECT_EQ(l.out.notes[0],
            "zentraf: /cd/GAMES/%ETC.TXT: not listed: a name beginning with '%' would be an "
            "include line to the board\n");
  EXPECT_EQ(l.out.notes[1],
            "zentraf: /cd/GAMES/%GONE: not listed: a name beginning with '%' would be an "
            "include line to the board\n");
}

// A blank in a name would part it in two for the board: a name holding a
// control character is no entry either.
TEST(listing, names_with_control_characters_are_left_out_with_a_note) {
  listing l;
  write_entry(l.out, {"F\x1bO.ZIP", 1, jan_15_93}, "Escape");
  write_offline_entry(l.out, "DEL\x7f", "");
  write_entry(l.out, {"FOO.ZIP", 1234, jan_15_93}, "Kept");
  EXPECT_EQ(l.file.bytes(), "\r\nFOO.ZIP          1234  01-15-93  Kept");
  ASSERT_EQ(l.out.notes.size(), 2u);
  EXPECT_EQ(l.out.notes[0],
            "zentraf: /cd/GAMES/F\x1bO.ZIP: not listed: a name holding a control character cannot "
            "stand in a listing\n");
  EXPECT_EQ(l.out.notes[1],
            "zentraf: /cd/GAMES/DEL\x7f: not listed: a name holding a control character cannot "
            "stand in a listing\n");
}

// A control byte is found wherever it stands in a name or a description
// of any length, and a byte next to the control range is not taken for one.
TEST(listing, control_characters_are_found_at_every_place) {
  const struct {
    const char* what;
    char byte;
    bool control;
  } bytes[] = {
      {"NUL", '\0', true},      {"SOH", '\x01', true},     {"unit separator", '\x1f', true},
      {"DEL", '\x7f', true},    {"!", '!', false},          {"tilde", '~', false},
      {"0x80", '\x80', false},  {"0xa0", '\xa0', false},    {"0xff", '\xff', false},
  };
  for (const auto& b : bytes) {
    for (size_t len = 1; len <= 12; ++len)
      for (size_t at = 0; at < len; ++at) {
        std::string name(len, 'N');
        name[at] = b.byte;
        listing l;
        write_offline_entry(l.out, name, "");
        EXPECT_EQ(l.out.entries, b.control ? 0u : 1u) << b.what << " in a name of " << len << " at " << at;
      }
    for (size_t len = 1; len <= 45; ++len)
      for (size_t at = 0; at < len; ++at) {
        std::string desc(len, 'd');
        desc[at] = b.byte;
        std::string shown = desc;
        if (b.control) shown[at] = ' ';
        listing l;
        write_entry(l.out, {"FOO.ZIP", 1234, jan_15_93}, desc);
        EXPECT_EQ(l.file.bytes(), "\r\nFOO.ZIP          1234  01-15-93  " + shown)
            << b.what << " in a description of " << len << " at " << at;
      }
  }
}

// However many names a disc refuses, the listing keeps the notes of the
// first hundred and counts the rest.
TEST(listing, refusals_past_the_kept_notes_are_counted) {
  listing l;
  for (int i = 0; i < 250; ++i) write_entry(l.out, {"%X", 1, jan_15_93}, "");
  EXPECT_EQ(l.out.notes.size(), 100u);
  EXPECT_EQ(l.out.refused, 250u);
  EXPECT_EQ(l.file.bytes(), "");
}

}  // namespace
