// SPDX-License-Identifier: GPL-3.0-or-later
#include "files_bbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_rules.h"
#include "support/list_conversion.h"

namespace {

TEST(name_field, cut_at_a_blank_and_checked_as_a_dos_name) {
  using namespace std::string_literals;
  static const struct {
    std::string line;
    const char* name;
    bool dos;
  } cases[] = {
      {"FOO.ZIP          Test archive", "FOO.ZIP", true},
      {"AAAAAAAA.ZIPDirectly behind", "AAAAAAAA.ZIP", true},
      {"MY FILE.ZIP      Space in name", "MY", true},
      {"FOO.ZIP\tTab behind the name", "FOO.ZIP", true},
      {"lower.zip", "lower.zip", true},
      {"\x82T\x90.TXT", "\x82T\x90.TXT", true},
      {"A", "A", true},
      {"A.B", "A.B", true},
      {"FO\0O.ZIP"s, "FO", true},
      {"", "", false},
      {"\0FOO.ZIP"s, "", false},
      {"TOOLONGNAME.ZIP", "TOOLONGNAME.", false},
      {"NINECHARS", "NINECHARS", false},
      {"FOO.ZIPX", "FOO.ZIPX", false},
      {"FOO.", "FOO.", false},
      {".PROFILE", ".PROFILE", false},
      {"A.B.C", "A.B.C", false},
      {"------------", "------------", false},
      {"--------", "--------", true},  // a rule all the same: the reader drops it
      {"============", "============", false},
      {"Title:", "Title:", false},
      {"***", "***", false},
      {"A?B", "A?B", false},
      {"A/B", "A/B", false},
      {"A\\B", "A\\B", false},
      {"[GAMES]", "[GAMES]", false},
      {"A+B,C", "A+B,C", false},
      {"A\x1b" "B", "A\x1b" "B", false},
      {"A\x7f", "A\x7f", false},
      // Past the first eight bytes, and a control character in them that
      // does not end the name.
      {"ABCDEFGH IJ", "ABCDEFGH", true},
      {"A\x1b" "B.ZIP    Escape inside", "A\x1b" "B.ZIP", false},
      {" INDENTED.ZIP", "", false},
      {"\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9.ZIP  High bytes", "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9.ZIP", true},
      {"\xa0\xa0\xa0.ZIP    Bytes 0x20 above the space", "\xa0\xa0\xa0.ZIP", true},
  };
  for (const auto& c : cases) {
    std::string_view name = name_field(c.line);
    EXPECT_EQ(name, c.name) << c.line;
    EXPECT_EQ(is_dos_name(name), c.dos) << c.line;
  }
}

// The listing text the entry loop writes for `bbs`, with the files FOO.ZIP
// (1234 bytes, 15 January 1993) and bar.txt (7 bytes, 2 March 2001) on the
// disc.
std::string entries_of(const std::string& bbs, int desc_col = 13, size_t rows = max_rows) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("FOO.ZIP", std::string(1234, 'z'), packed_date(1993, 1, 15));
  disc->add_file("bar.txt", "bar bar", packed_date(2001, 3, 2));
  list_conversion written = convert_list(std::move(disc), bbs, desc_col, rows);
  EXPECT_EQ(written.screen, written.file) << bbs;
  return written.file;
}

// The line break stands in front of an entry, not behind it, so expected listings are built by
// joining: foo + "First" + bar + "Next".
const std::string foo = "\r\nFOO.ZIP          1234  01-15-93  ";
// The directory's spelling, lower case, even where the list writes "BAR.TXT".
const std::string bar = "\r\nbar.txt             7  03-02-01  ";
// 31 blanks, the bar and a blank make 33 columns, the same as name and size (21), two blanks, the
// date (8) and two blanks in foo, so wrapped text lines up under the first row.
const std::string cont = "\r\n                               | ";

// The lists are read with the description at column 13, counted in bytes: "FOO.ZIP" and six blanks
// fill it, and so do "FOO.ZIP", one tab and five blanks.
TEST(convert_entries, lines_of_real_lists) {
  const std::string bars(31, ' ');
  const struct {
    const char* what;
    // A case with a NUL inside must give its length to the constructor, or the text would end at
    // the NUL.
    std::string bbs;
    std::string want;
  } cases[] = {
      {"one line", "FOO.ZIP      Test archive\r\n", foo + "Test archive"},
      {"last line without line end", "FOO.ZIP      Test", foo + "Test"},
      {"looked up ignoring case", "BAR.TXT      Found\n", bar + "Found"},
      {"continuation with the board's bar",
       "FOO.ZIP      First\r\n" + bars + "| second\r\n" + bars + "|   third  \r\n",
       foo + "First second third"},
      {"continuation with 33 spaces", "FOO.ZIP      First   \n" + std::string(33, ' ') + "second\n",
       foo + "First second"},
      {"continuation with two tabs", "FOO.ZIP      First\n\t\t  second\tpart\n",
       foo + "First second part"},
      {"a blank line adds nothing", "FOO.ZIP      First\n \nBAR.TXT      Next\n",
       foo + "First" + bar + "Next"},
      {"a blank line carries on the entry", "FOO.ZIP      First\n \n   second\n",
       foo + "First second"},
      {"rule lines add nothing", "FOO.ZIP      First\n   ------\n   | ==== --\n   more\n",
       foo + "First more"},
      {"a rule at the margin ends the entry", "FOO.ZIP      First\n------------\n   gone\n",
       foo + "First"},
      {"a short rule too", "FOO.ZIP      First\n--------\n   gone\n", foo + "First"},
      {"an empty line ends the entry", "FOO.ZIP      First\n\n   Section title\nBAR.TXT      B\n",
       foo + "First" + bar + "B"},
      {"a NUL line ends the entry", std::string("FOO.ZIP      First\n\0x\n   gone\n", 29),
       foo + "First"},
      {"title block at the top", "   Files of area 1\n\t  Uploaded weekly\nFOO.ZIP      F\n",
       foo + "F"},
      {"a name no DOS file has ends the entry",
       "FOO.ZIP      First\n*** GAMES ***\n   gone\nTitle: more\n", foo + "First"},
      {"tab between name and description", "FOO.ZIP\t     Tabbed\n", foo + "Tabbed"},
      {"tab inside a description", "FOO.ZIP      a\tb\n", foo + "a b"},
      {"off-line entry with continuations", "GONE.ZIP     Not here\n" + bars + "| still not\n",
       "\r\nGONE.ZIP            0  OFF-LINE  Not here still not"},
      {"continuation joins before wrapping",
       "FOO.ZIP      " + std::string(40, 'a') + "\n   " + std::string(10, 'b') + "\n",
       foo + std::string(40, 'a') + cont + std::string(10, 'b')},
      {"continuation of an empty description", "FOO.ZIP\n   only here\n", foo + "only here"},
  };
  for (const auto& c : cases) EXPECT_EQ(entries_of(c.bbs), c.want) << c.what;
}

// 300 characters of "abcd " make six rows of nine words (44 characters,
// the 46th being the next word's "a") and a seventh of six words and the
// last space.
TEST(convert_entries, rows_limit) {
  std::string words;
  while (words.size() < 300) words += "abcd ";
  words.resize(300);
  const std::string nine = "abcd abcd abcd abcd abcd abcd abcd abcd abcd";
  // The space at the end is wanted: the text of an entry line is taken over untrimmed, unlike that
  // of a continuation line.
  const std::string last = "abcd abcd abcd abcd abcd abcd ";
  const std::string all[] = {nine, nine, nine, nine, nine, nine, last};
  // `n` must be 1 to 7: the first row is put in unconditionally, and the others index `all`.
  auto rows_of = [&](size_t n) {
    std::string want = foo + all[0];
    for (size_t i = 1; i < n; ++i) want += cont + all[i];
    return want;
  };
  const struct {
    size_t rows;
    std::string want;
  } cases[] = {{0, rows_of(7)}, {1, rows_of(1)}, {3, rows_of(3)}, {5, rows_of(5)}};
  // A limit of 0 does not mean no rows: all seven are expected. With 1, 3 or 5 the text behind the
  // last row allowed is dropped.
  for (const auto& c : cases)
    EXPECT_EQ(entries_of("FOO.ZIP      " + words + "\n", 13, c.rows), c.want) << c.rows;
}

// The words "wFROM" to "wTO", one space between them.
std::string words(int from, int to) {
  // Both ends are included; words(297, 299) gives "w297 w298 w299".
  std::string out;
  for (int i = from; i <= to; ++i) out += (out.empty() ? "w" : " w") + std::to_string(i);
  return out;
}

// A description carried on over many lines keeps every character its rows
// can show.  "start" and 200 words of four characters: the first row ends
// at its 45th character, a space behind it; every other row holds nine
// words, and the last the three left.
TEST(convert_entries, long_descriptions_are_not_cut_before_the_rows) {
  std::string bbs = "FOO.ZIP      start\n";
  // Indentation and bar are stripped and one space is joined in front, so a line adds five
  // characters: 5 + 200 * 5 = 1005 in the end.
  for (int i = 100; i < 300; ++i) bbs += "    | w" + std::to_string(i) + "\n";
  // "start " and eight words take 6 + 39 = 45 characters, a full row; the space behind them is
  // lost at the break.
  std::string want = foo + "start " + words(100, 107);
  // Nine words take 44 characters and a tenth would need 49. `first` runs from 108 to 288, which
  // makes 21 rows and ends at w296.
  for (int first = 108; first < 297; first += 9) want += cont + words(first, first + 8);
  want += cont + words(297, 299);
  EXPECT_EQ(entries_of(bbs, 13, 0), want);
}

}  // namespace
