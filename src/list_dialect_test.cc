// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_dialect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files_bbs.h"
#include "listing.h"
#include "support/list_conversion.h"
#include "support/memory_source.h"

namespace {

using namespace std::string_literals;

// The expected value wherever the finder settles on no description column, as for a list with no
// entry lines. A plain layout may carry it too, since the text after the name is found without a
// column.
constexpr size_t none = std::string_view::npos;

// Each row feeds a whole list to one finder and asks for the layout once, after its last line,
// because kind and column come from what most entry lines share. With one line of three holding a
// size and a date, the list stays plain and its column is 13, where the text after each name
// starts.
TEST(layout_finder, kind_and_column_of_a_list) {
  // Ten blanks. The row using them adds seven more, so its bar stands at column 17, the same
  // column as the text of FOO.ZIP in that row. The line must still not count as an entry, because
  // it starts with a blank.
  const std::string pad17(10, ' ');
  static const struct {
    const char* name;
    std::string bbs;  // lines parted by "\n"
    list_kind kind;
    // Columns count from 0, so "FOO.ZIP" and six blanks put the text at 13. For a size and date it
    // is the column after the date: 7 for the name, 2 blanks, 5 digits, 2 blanks, 8 for the date
    // and 2 blanks make 26. Two of the three lines in that row start there and the third at 22, so
    // 26 wins.
    size_t col;
  } cases[] = {
      {"empty list", "", list_kind::plain, none},
      {"column 13", "FOO.ZIP      a\nBAR.ZIP      b\nLONGNAME.ZIP c\n", list_kind::plain, 13},
      {"column 17 with one short line", "FOO.ZIP          a\nBAR.ZIP b\nBAZ.ZIP          c\n",
       list_kind::plain, 17},
      {"column 34", "FOO.ZIP" + std::string(27, ' ') + "a\nBAR.ZIP" + std::string(27, ' ') + "b\n",
       list_kind::plain, 34},
      {"tabs: no column holds most", "FOO.ZIP\ta\nLONGNAME.ZIP\tb\nA.B\tc\n", list_kind::plain, none},
      {"size and date", "FOO.ZIP  12345  01-02-93  a\nBAR.ZIP    678  1/2/1993  b\nBAZ.ZIP  9  01.02.93  c\n",
       list_kind::size_date, 26},
      {"grouped size", "FOO.ZIP  1,234,567  01-02-93  a\n", list_kind::size_date, 30},
      {"counter", "FOO.ZIP  [0]  a\nBAR.ZIP  [12] b\nBAZ.ZIP  c\n", list_kind::counter, 14},
      {"a minority with size and date stays plain",
       "FOO.ZIP      12  01-02-93  a\nBAR.ZIP      b\nBAZ.ZIP      c\n", list_kind::plain, 13},
      {"a year of three digits is no date", "FOO.ZIP  12  01-02-993  a\n", list_kind::plain, 9},
      {"a number alone is no size and date", "FOO.ZIP  1994 release\n", list_kind::plain, 9},
      // Only entry lines count: not the indented, headings, names no DOS
      // file has, nor names with nothing after them.
      {"lines that are no entries",
       "FOO.ZIP          a\n" + pad17 + "       | b\n~~~~ [0] x\n*** [1] y\nBAR.ZIP\n~~~~\n"
       "\t[2] z\n",
       list_kind::plain, 17},
  };
  for (const auto& c : cases) {
    // A fresh finder for each row, as it gathers its counts over all the lines it is given.
    layout_finder finder;
    std::string_view rest = c.bbs;
    // Hands over each line without its "\n", then drops both from the front. Text after the last
    // "\n" would never reach the finder, so every row that is not empty must end in one.
    for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
      finder.add_line(rest.substr(0, nl));
    list_layout found = finder.layout();
    EXPECT_EQ(found.kind, c.kind) << c.name;
    EXPECT_EQ(found.desc_col, c.col) << c.name;
  }
}

// How a column given fits: the descriptions of the kind most lines follow
// that start before it are cut.
TEST(layout_finder, fit_of_a_column_given) {
  // A description is cut when it starts before the column asked for, and one starting at it or
  // after it is not. Texts at 13 read at 17 are all cut, while read at 13 or 12 none is.
  static const struct {
    const char* name;
    // A std::string rather than a pointer because one row holds a NUL: with its "s" suffix the
    // literal keeps the bytes behind the NUL, which a plain C string would lose.
    std::string bbs;  // lines parted by "\n"
    size_t col;
    // `lines` counts the entry lines of the winning kind, and `cut` those of them that lose text.
    // A text starting past the last column the finder counts adds to `lines` alone: the one at
    // 307, read at 400, gives 0 cut of 1 and no column found.
    size_t cut, lines, found;
  } cases[] = {
      {"column 13 read at 17", "FOO.ZIP      a\nBAR.ZIP      b\nLONGNAME.ZIP c\n", 17, 3, 3, 13},
      {"column 13 read at 13", "FOO.ZIP      a\nBAR.ZIP      b\nLONGNAME.ZIP c\n", 13, 0, 3, 13},
      {"column 13 read at 12", "FOO.ZIP      a\nBAR.ZIP      b\n", 12, 0, 2, 13},
      {"one line of three cut", "FOO.ZIP          a\nBAR.ZIP b\nBAZ.ZIP          c\n", 17, 1, 3, 17},
      {"size and date: the column after the date", "FOO.ZIP  12345  01-02-93  a\nBAR.ZIP     67  01-02-93  b\n",
       26, 0, 2, 26},
      {"size and date: a column inside the date, no description cut",
       "FOO.ZIP  12345  01-02-93  a\nBAR.ZIP     67  01-02-93  b\n", 20, 0, 2, 26},
      {"size and date: a column past where they start", "FOO.ZIP  12345  01-02-93  a\nBAR.ZIP     67  01-02-93  b\n",
       30, 2, 2, 26},
      {"a NUL in the name field is no description", "FOO.ZIP\0xy       a\nBAR.ZIP          b\n"s, 17,
       0, 2, 17},
      {"past the last column counted", "FOO.ZIP" + std::string(300, ' ') + "a\n", 400, 0, 1, none},
      {"no entry lines", "~~~~\n   | x\n", 17, 0, 0, none},
  };
  for (const auto& c : cases) {
    layout_finder finder;
    std::string_view rest = c.bbs;
    for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
      finder.add_line(rest.substr(0, nl));
    // The column passed in is only measured against the lines and has no part in the one found:
    // the same three-line list reports 13 whether it is read at 17 or at 13.
    column_fit fit = finder.fit(c.col);
    EXPECT_EQ(fit.cut, c.cut) << c.name;
    EXPECT_EQ(fit.lines, c.lines) << c.name;
    EXPECT_EQ(fit.found_col, c.found) << c.name;
  }
}

// Only the column kind cuts at its number and keeps blanks: "FOO.ZIP", six blanks and "a b" cut at
// 10 leave three blanks before the "a". The other kinds go by what the line holds, so a line
// lacking the size and date or the counter of its layout gives its whole text, and nothing is lost
// to a column that does not fit it.
TEST(desc_text, where_each_kind_starts_the_description) {
  static const struct {
    const char* name;
    const char* line;
    // The column may lie past the end of the line, as 13 does for a bare "FOO.ZIP" of 7
    // characters. The description is then empty.
    list_layout layout;
    const char* desc;
  } cases[] = {
      {"column, blanks kept", "FOO.ZIP      a b", {list_kind::column, 10}, "   a b"},
      {"column past the line", "FOO.ZIP", {list_kind::column, 13}, ""},
      {"plain: first text after the name", "FOO.ZIP          a b", {list_kind::plain, 13}, "a b"},
      {"plain: text before the column kept whole", "FOO.ZIP a b", {list_kind::plain, 13}, "a b"},
      {"plain: tab", "FOO.ZIP\t\ta b", {list_kind::plain, none}, "a b"},
      {"plain: full name field", "AAAAAAAA.ZIPa b", {list_kind::plain, 13}, "a b"},
      {"plain: no text", "FOO.ZIP   ", {list_kind::plain, 13}, ""},
      {"plain keeps a size and date", "FOO.ZIP 12 01-02-93 a", {list_kind::plain, 8}, "12 01-02-93 a"},
      {"size and date", "FOO.ZIP  12345  01-02-93  a b", {list_kind::size_date, 26}, "a b"},
      {"size and date, slashes, long year", "FOO.ZIP 7 1/2/1993\ta", {list_kind::size_date, 19}, "a"},
      {"size and date lacking: whole text", "FOO.ZIP      a b", {list_kind::size_date, 26}, "a b"},
      {"date glued to the text: whole text", "FOO.ZIP 7 01-02-93a", {list_kind::size_date, 26},
       "7 01-02-93a"},
      {"mixed separators: whole text", "FOO.ZIP 7 01-02/93 a", {list_kind::size_date, 26},
       "7 01-02/93 a"},
      {"size and date, nothing after", "FOO.ZIP 7 01-02-93", {list_kind::size_date, 19}, ""},
      {"counter", "FOO.ZIP  [00] a b", {list_kind::counter, 14}, "a b"},
      {"counter glued to the text", "FOO.ZIP [3]a", {list_kind::counter, 11}, "a"},
      {"counter lacking: whole text", "FOO.ZIP  [new] a", {list_kind::counter, 14}, "[new] a"},
  };
  for (const auto& c : cases) EXPECT_EQ(desc_text(c.line, c.layout), c.desc) << c.name;
}

// The blanks between a name and its text, however many and wherever a
// tab falls among them, end at the first byte that is neither, and a
// byte that is a blank or a tab but for its top bit ends them too.
TEST(desc_text, blanks_of_every_length_before_the_text) {
  // The runs of blanks fall on both sides of 8 and 16, where a scan taking several bytes at a time
  // would pass from one block to the next. The bytes 0x01 and "!" (0x21) guard the other edge:
  // neither a control character other than the tab nor the byte just above the blank may be
  // skipped.
  static const struct {
    const char* name;
    const char* line;
    const char* desc;
  } cases[] = {
      {"none after a full name field", "AAAAAAAA.ZIPx", "x"},
      {"one", "A x", "x"},
      {"seven", "A.B       x", "x"},
      {"eight", "A.B        x", "x"},
      {"nine", "A.B         x", "x"},
      {"fifteen", "A               x", "x"},
      {"sixteen", "A                x", "x"},
      {"seventeen", "A                 x", "x"},
      {"twenty-three", "A                       xy z", "xy z"},
      {"tabs among them", "A  \t  \t\t    \t x", "x"},
      {"a tab last of eight", "A.B   \t\tx", "x"},
      {"blanks to the end", "A.B                  ", ""},
      {"blanks of eight to the end", "A.B        ", ""},
      {"0xa0 after blanks", "A.B          \xa0x", "\xa0x"},
      {"0x89 after blanks", "A.B   \x89x", "\x89x"},
      {"a NUL after blanks", "A.B           \x01x", "\x01x"},
      {"a text starting with '!'", "A.B             !x", "!x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desc_text(c.line, {list_kind::plain, none}), c.desc) << c.name;
}

// One ASCII letter or digit anywhere is enough to make a name no heading, so "_1" and "-A-" are
// names, and so is a name with CP437 letters around a "T". "$$$.$$$" does count as a heading here
// although a file may bear that name. The entry loop still lists it when the directory holds it,
// as a row of auto_reads_each_layout checks.
TEST(is_heading, no_ascii_letter_or_digit) {
  static const struct {
    const char* name;
    bool heading;
  } cases[] = {
      {"--------", true}, {"~~~~", true},     {"\xB3", true},   {"\xC4\xC4\xC4\xC4", true},
      {"\xE2\x94\x82", true}, {"$$$.$$$", true}, {"FOO.ZIP", false}, {"_1", false},
      {"\x82T\x90.TXT", false}, {"-A-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_heading(c.name), c.heading) << c.name;
}

// Lines held to find the layout come out again in order, followed by the
// rest of the list; the byte-order mark goes from the first line only.
TEST(list_lines, held_lines_then_the_rest) {
  // The literal is split after the mark because a hex escape takes every hex digit that follows:
  // "\xBF" run together with the "F" of FOO.ZIP would be read as one escape too large for a byte.
  const std::string bbs = "\xEF\xBB\xBF" "FOO.ZIP  a\n\nBAR.ZIP  b\n\xEF\xBB\xBF" "x\nlast";
  // The empty line is kept as a line of its own, and the last line comes out although no "\n" ends
  // it.
  const std::vector<std::string> want = {"FOO.ZIP  a", "", "BAR.ZIP  b", "\xEF\xBB\xBF" "x", "last"};
  // The amounts run from no hold at all, through one smaller than the first line and one that ends
  // partway through the list, to one larger than the whole list. The lines that come out must be
  // the same each time.
  for (size_t hold : {size_t{0}, size_t{1}, size_t{20}, size_t{1} << 20}) {
    text_in in(std::make_unique<memory_source>(bbs, 5));
    list_lines lines(in, 100);
    if (hold != 0) lines.hold(hold);
    std::vector<std::string> got;
    // Each line is copied into a string, so the comparison after the loop does not depend on how
    // long a returned view stays valid.
    for (std::string_view line; lines.next(&line);) got.emplace_back(line);
    EXPECT_EQ(got, want) << hold;
  }
}

// A guessed set: ASCII lines come out as they stand while the guess goes
// on; the first line past ASCII, or a byte-order mark, and the rest of the
// bytes the guess reads decide it for every line from there on.  Each line
// counts its length and 8 towards those bytes.
TEST(list_lines, guess_decides_at_the_first_line_past_ascii) {
  struct {
    const char* name;
    std::string bbs;
    // The bytes the guess may read. With 20, "AAAA" counts 4 + 8 = 12, so a second line is still
    // read; after "BBBB" the count is 24 and the third line is not looked at, which is why UTF-8
    // there goes unseen. When the second line is the one holding UTF-8, it is seen and decides the
    // set.
    size_t hold;
    // Lines come out in CP437: the UTF-8 pair C3 89 becomes 0x90 and C3 A9 becomes 0x82. When the
    // guess falls on CP437 the bytes stay as they are, as does a byte UTF-8 cannot hold that turns
    // up after UTF-8 was chosen.
    std::vector<std::string> want;
    // A list that is ASCII to its end, or empty, reports cp437. A byte-order mark alone does not
    // settle on UTF-8: a bad byte among the bytes read still makes it cp437, though the mark is
    // dropped from the first line either way.
    charset from;
  } cases[] = {
      {"ascii alone", "FOO.ZIP a\nBAR.ZIP b\n", 65536, {"FOO.ZIP a", "BAR.ZIP b"}, charset::cp437},
      {"utf-8 from the second line", "FOO.ZIP a\nCAF\xC3\x89.ZIP b\nBAR c\xC3\xA9\n", 65536,
       {"FOO.ZIP a", "CAF\x90.ZIP b", "BAR c\x82"}, charset::utf8},
      {"utf-8, then a byte it cannot hold", "A \xC3\xA9\nB \xFF\nC \xC3\xA9\n", 65536,
       {"A \xC3\xA9", "B \xFF", "C \xC3\xA9"}, charset::cp437},
      {"a byte utf-8 cannot hold, then utf-8", "B \xFF\nA \xC3\xA9\n", 65536,
       {"B \xFF", "A \xC3\xA9"}, charset::cp437},
      {"utf-8 past the bytes read", "AAAA\nBBBB\nC \xC3\xA9\n", 20,
       {"AAAA", "BBBB", "C \xC3\xA9"}, charset::cp437},
      {"utf-8 in the last line read", "AAAA\nB \xC3\xA9\nC \xC3\xA9\n", 20,
       {"AAAA", "B \x82", "C \x82"}, charset::utf8},
      {"a bad byte past the bytes read", "A \xC3\xA9\nBBBBBBBBBBBB\nC \xFF\n", 30,
       {"A \x82", "BBBBBBBBBBBB", "C \xFF"}, charset::utf8},
      {"byte-order mark, ascii", "\xEF\xBB\xBF" "FOO a\nBAR \xC3\xA9\n", 65536,
       {"FOO a", "BAR \x82"}, charset::utf8},
      {"byte-order mark, then a bad byte", "\xEF\xBB\xBF" "FOO a\nBAR \xE9\n", 65536,
       {"FOO a", "BAR \xE9"}, charset::cp437},
      {"empty", "", 65536, {}, charset::cp437},
  };
  for (const auto& c : cases) {
    text_in in(std::make_unique<memory_source>(c.bbs, 3));
    list_lines lines(in, 100);
    // Must come before the first next(), as the guess has to be set up before any line is handed
    // out.
    lines.guess_from(c.hold);
    std::vector<std::string> got;
    for (std::string_view line; lines.next(&line);) got.emplace_back(line);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(lines.from(), c.from) << c.name;
  }
}

// The listing text the entry loop writes for `bbs` with a column of
// `desc_col`, with FOO.ZIP (1234 bytes, 15 January 1993), BAR.ZIP (7
// bytes, 2 March 2001), LONGNAME.ZIP (5 bytes, 4 July 1996) and $$$.$$$
// (3 bytes, 1 May 1995) on the disc.
std::string listing_of(const std::string& bbs, int desc_col) {
  // A new volume for each call, since the conversion takes it over. No case can see what another
  // left behind.
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("FOO.ZIP", std::string(1234, 'z'), packed_date(1993, 1, 15));
  disc->add_file("BAR.ZIP", "bar bar", packed_date(2001, 3, 2));
  disc->add_file("LONGNAME.ZIP", "long!", packed_date(1996, 7, 4));
  disc->add_file("$$$.$$$", "$$$", packed_date(1995, 5, 1));
  return convert_list(std::move(disc), bbs, desc_col).file;
}

// Each string opens with the line break that ends the line before it, so expected listings are
// made by joining entry and description in turn, with no break after the last. Sizes end at column
// 21 and descriptions start at 33. Size and date are the directory's, not the list's: a row giving
// LONGNAME.ZIP as 9999 bytes of 12-31-99 still expects 5 and 07-04-96.
const std::string foo = "\r\nFOO.ZIP          1234  01-15-93  ";
const std::string bar = "\r\nBAR.ZIP             7  03-02-01  ";
const std::string longname = "\r\nLONGNAME.ZIP        5  07-04-96  ";
const std::string dollar = "\r\n$$$.$$$             3  05-01-95  ";

// Each list as real discs write them, with the listing `auto` gives, and
// the fixed column that gives the same listing where one does.
TEST(convert_entries, auto_reads_each_layout) {
  // Puts the bar of a continuation line at column 31. The text behind the bar joins the entry
  // above after one blank, while an indented line without a bar is dropped.
  const std::string sp31(31, ' ');
  const struct {
    const char* name;
    std::string bbs;
    std::string want;
    // Empty where no single number gives the same listing. With texts at 17 and one at 8, reading
    // at 17 would cut the short line; with texts at 13 and one at 16, reading at 13 would leave
    // three blanks before the late one.
    std::optional<int> fixed;
  } cases[] = {
      {"column 13", "FOO.ZIP      Test archive\r\nBAR.ZIP      Bar file\r\nLONGNAME.ZIP Long one\r\n",
       foo + "Test archive" + bar + "Bar file" + longname + "Long one", 13},
      {"column 17", "FOO.ZIP          Test archive\r\nBAR.ZIP          Bar file\r\n",
       foo + "Test archive" + bar + "Bar file", 17},
      {"column 34", "FOO.ZIP" + std::string(27, ' ') + "Deep font set\r\nBAR.ZIP" + std::string(27, ' ') +
                        "Bar file\r\n",
       foo + "Deep font set" + bar + "Bar file", 34},
      {"a line starting before the column keeps its text",
       "FOO.ZIP          Test archive\r\nBAR.ZIP Bar file\r\nLONGNAME.ZIP     Long one\r\n",
       foo + "Test archive" + bar + "Bar file" + longname + "Long one", std::nullopt},
      {"a line starting after the column loses its blanks",
       "FOO.ZIP      Test archive\r\nBAR.ZIP         Power with tab\r\nLONGNAME.ZIP Long one\r\n",
       foo + "Test archive" + bar + "Power with tab" + longname + "Long one", std::nullopt},
      {"tab-separated", "FOO.ZIP\tTest archive\r\nLONGNAME.ZIP\tLong one\r\nBAR.ZIP\t\tBar file\r\n",
       foo + "Test archive" + longname + "Long one" + bar + "Bar file", std::nullopt},
      {"one blank", "FOO.ZIP Test archive\nLONGNAME.ZIP Long one\nBAR.ZIP Bar file\n",
       foo + "Test archive" + longname + "Long one" + bar + "Bar file", std::nullopt},
      {"size and date at column 29",
       "FOO.ZIP      1234  01-15-93  Test archive\r\nBAR.ZIP         7  03-02-01  Bar file\r\n",
       foo + "Test archive" + bar + "Bar file", 29},
      {"size and date, right-aligned at column 35",
       "FOO.ZIP            1234  01-15-93  Test archive\r\n"
       "LONGNAME.ZIP       9999  12-31-99  Long one\r\n",
       foo + "Test archive" + longname + "Long one", 35},
      {"size and date, ragged", "FOO.ZIP 1,234 1/15/93 Test archive\nBAR.ZIP 7 03/02/2001 Bar file\n"
                                "LONGNAME.ZIP Long one, no size\n",
       foo + "Test archive" + bar + "Bar file" + longname + "Long one, no size", std::nullopt},
      {"counter at column 14", "FOO.ZIP  [0]  Test archive\r\nBAR.ZIP  [12] Bar file\r\n",
       foo + "Test archive" + bar + "Bar file", 14},
      {"counter at column 18", "FOO.ZIP      [00] Test archive\r\nBAR.ZIP      [07] Bar file\r\n",
       foo + "Test archive" + bar + "Bar file", 18},
      {"the board's continuation lines",
       "FOO.ZIP      1234  01-15-93  Test archive\r\n" + sp31 + "| made for\r\n" + sp31 +
           "| the test\r\nBAR.ZIP         7  03-02-01  Bar file\r\n",
       foo + "Test archive made for the test" + bar + "Bar file", 29},
      {"dash and tilde headings",
       "-------- UTILITIES --------\r\nFOO.ZIP      Test archive\r\n~~~~ NEW FILES ~~~~\r\n"
       "             not a continuation\r\nBAR.ZIP      Bar file\r\n",
       foo + "Test archive" + bar + "Bar file", 13},
      {"CP437 headings",
       "\xB3  UTILITIES AREA  \xB3\r\nFOO.ZIP      Test archive\r\n\xC4\xC4\xC4\xC4 Games "
       "\xC4\xC4\xC4\xC4\r\nBAR.ZIP      Bar file\r\n\xB3\r\n",
       foo + "Test archive" + bar + "Bar file", 13},
      {"UTF-8 tree",
       "FOO.ZIP      Test archive\n\xE2\x94\x82 \xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80 BAR.ZIP\n"
       "\xE2\x94\x82\n\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\nBAR.ZIP      Bar file\n",
       foo + "Test archive" + bar + "Bar file", 13},
      {"byte-order mark", "\xEF\xBB\xBF" "FOO.ZIP      Test archive\r\nBAR.ZIP      Bar file\r\n",
       foo + "Test archive" + bar + "Bar file", 13},
      {"a heading-like name the directory holds",
       "$$$.$$$      Dollar file\r\n" + sp31 + "| carried on\r\n~~~~~~~~     gone\r\n",
       dollar + "Dollar file carried on", 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listing_of(c.bbs, desc_col_auto), c.want) << c.name;
    if (c.fixed) {
      // The column is added to the message so that a failure here can be told from one of the
      // automatic reading of the same row.
      EXPECT_EQ(listing_of(c.bbs, *c.fixed), c.want) << c.name << " at " << *c.fixed;
    }
  }
}

// With a number, every line is cut at that column, as before.
TEST(convert_entries, a_number_is_the_column_of_every_line) {
  // A fixed column knows nothing of sizes, dates or where words begin. In the first line column 13
  // falls just after "1234 ", so the date stays in the description; in the second the text starts
  // at 9, and "Bar " is lost.
  EXPECT_EQ(listing_of("FOO.ZIP 1234 01-15-93 Test archive\nBAR.ZIP  Bar file\n", 13),
            foo + "01-15-93 Test archive" + bar + "file");
}

}  // namespace
