// SPDX-License-Identifier: GPL-3.0-or-later
// The names and sizes each board's importer would misread, in every form:
// which each form leaves out (and so names) and which it writes.
#include <gtest/gtest.h>

#include <string>

#include "listing_form.h"

namespace {

TEST(board_forms, names_each_board_takes) {
  // For each name, whether pcboard, icyboard, synchronet, maximus and
  // enigma take it ('y') or leave it out ('n').
  struct {
    const char* name;
    const char* takes;
  } cases[] = {
      {"FOO.ZIP", "yyyyy"},
      {"_FOO.ZIP", "yyyyy"},
      {"%INCLUDE", "nnnyy"},      // PCBoard's include line
      {"!README.1ST", "ynnyy"},   // icyboard and addfiles skip such lines
      {"@FILES.TXT", "ynnny"},    // and Maximus stops showing the list at one
      {"-DASH.TXT", "ynnny"},     // a comment to FB
      {"+PLUS.TXT", "ynnny"},     // a row to FB
      {"$DOLLAR.TXT", "ynnyy"},
      {"ASM&DOS1.DOC", "yynyy"},  // addfiles ends a name at &, ' , ~ and $
      {"IT'S.TXT", "yynyy"},
      {"WDX_NL~1.ZIP", "yynyy"},
      {"PRICE$.TXT", "yynyy"},
      {"A-B!C#D.TXT", "yyyyy"},
      {"LONGNAME.TEXT", "nnyny"},  // the DIR forms hold 12, and FB cuts a name there
      {"TWO WORDS.TXT", "nnnny"},  // enigma quotes it
      {"SAY\"HI\".TXT", "yynyn"},  // enigma cannot quote that
      {"A\\B.TXT", "yynny"},       // a path to FB
      {"WILD*.TXT", "yynny"},      // a pattern to FB
      {"WHAT?.TXT", "yynny"},
      {"A/B.TXT", "yynny"},
      {"CAF\x82.TXT", "yynyy"},    // a letter of CP437 past the first byte
      {"\x80" "CAFE.TXT", "ynnny"},
  };
  const char* boards[] = {"pcboard", "icyboard", "synchronet", "maximus", "enigma"};
  for (const auto& c : cases) {
    for (int b = 0; b < 5; ++b) {
      const listing_form* form = listing_form_named(boards[b]);
      ASSERT_NE(form, nullptr) << boards[b];
      EXPECT_EQ(form->refusal(c.name).empty(), c.takes[b] == 'y') << c.name << " in " << boards[b];
    }
  }
}

// Where a board reads the date by its column, a size wider than its own
// may reach into the blanks in front of it, never into the name.
TEST(board_forms, sizes_that_would_move_the_date) {
  struct {
    const char* name;
    uint64_t size;
    const char* takes;  // as above
  } cases[] = {
      {"FOO.ZIP", 99'999'999, "yyyyy"},
      {"NAMEOF11.ZI", 123'456'789, "yyyyy"},   // 11 + blank + 9 digits: 21 columns
      {"NAMEOF12.ZIP", 123'456'789, "nnnyy"},
      {"NAMEOF10.Z", 1'234'567'890, "yyyyy"},
      {"NAMEOF11.ZI", 1'234'567'890, "nnnyy"},
      {"LONGNAME.TEXT", 1'234'567, "nnyny"},  // synchronet: the size still fits before the date
  };
  const char* boards[] = {"pcboard", "icyboard", "synchronet", "maximus", "enigma"};
  for (const auto& c : cases)
    for (int b = 0; b < 5; ++b) {
      const listing_form* form = listing_form_named(boards[b]);
      file_line file{c.name, c.size, 0};
      bool takes = form->refusal(c.name).empty() && form->entry_refusal(file).empty();
      EXPECT_EQ(takes, c.takes[b] == 'y') << c.name << " " << c.size << " in " << boards[b];
    }
}

// The board's own DIR form: why it leaves a name out, in the words the
// run's message gives.
TEST(board_forms, names_the_dir_form_leaves_out) {
  const std::string too_long =
      "the board's DIR listing holds a name of at most 12 characters; --iso-names gives the disc's DOS names";
  const std::string blank =
      "the board's DIR listing holds a name without a blank; --iso-names gives the disc's DOS names";
  struct {
    const char* name;
    std::string why;
  } cases[] = {
      {"NAMEOF12.ZIP", ""},
      {"A", ""},
      {"NAMEOF13.ZIPX", too_long},
      {"a-long-file-name.txt", too_long},
      {"MY FILE.ZIP", blank},
      {"Caf\xC3\xA9 cr.txt", blank},
      {"%INCLUDE", "a name beginning with '%' would be an include line to the board"},
  };
  const listing_form& form = default_listing_form();
  for (const auto& c : cases) EXPECT_EQ(form.refusal(c.name), c.why) << c.name;
  EXPECT_TRUE(form.checks_entries());
  file_line wide{"NAMEOF12.ZIP", 123'456'789, 0};
  EXPECT_EQ(form.entry_refusal(wide),
            "the board reads the date and the description by their columns, and this size leaves them no room there");
}

}  // namespace
