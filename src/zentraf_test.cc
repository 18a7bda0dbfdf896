#include "zentraf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/captured_stream.h"
#include "support/listing_text.h"

namespace {

TEST(parse_desc_col, reads_like_atoi_and_refuses_what_no_column_can_be) {
  static const struct {
    const char* arg;
    bool ok;
    int want;
  } cases[] = {
      {"17", true, 17},
      {"  17", true, 17},
      {"\t\n\v\f\r 17", true, 17},
      {"17abc", true, 17},
      {"0017", true, 17},
      {"+5", true, 5},
      {"-0", true, 0},
      {"", true, 0},
      {"abc", true, 0},
      {"- 5", true, 0},
      {"+-5", true, 0},
      {"1e3", true, 1},
      {"32767", true, 32767},
      {"32768", false, 0},
      {"99999", false, 0},
      {"99999999999999999999999", false, 0},
      {"-1", false, 0},
      {" -17", false, 0},
  };
  for (const auto& c : cases) {
    int col = -99;
    EXPECT_EQ(parse_desc_col(c.arg, &col), c.ok) << c.arg;
    if (c.ok) {
      EXPECT_EQ(col, c.want) << c.arg;
    }
  }
}

TEST(read_entry, takes_name_field_and_description_column) {
  using namespace std::string_literals;
  static const struct {
    std::string line;
    int desc_col;
    const char* name;
    std::string desc;
  } cases[] = {
      {"FOO.ZIP          Test archive", 17, "FOO.ZIP", "Test archive"},
      {"AAAAAAAA.ZIP     Full name field", 17, "AAAAAAAA.ZIP", "Full name field"},
      {"AAAAAAAA.ZIPDirectly behind", 12, "AAAAAAAA.ZIP", "Directly behind"},
      {"MY FILE.ZIP      Space in name", 17, "MY", "Space in name"},
      {"lower.zip        As written", 17, "lower.zip", "As written"},
      // Ends just before the column or at it: an empty description.
      {"FOO.ZIP         ", 17, "FOO.ZIP", ""},
      {"FOO.ZIP          ", 17, "FOO.ZIP", ""},
      // Shorter than the name field or the column: nothing borrowed.
      {"FOO", 17, "FOO", ""},
      {"FOO.ZIP   x", 17, "FOO.ZIP", ""},
      {"", 17, "", ""},
      {"   indented      desc", 17, "", "desc"},
      {"FOO.ZIP whole line", 0, "FOO.ZIP", "FOO.ZIP whole line"},
      // A NUL ends a field as it ends any text.
      {"FO\0O.ZIP         de\0sc"s, 17, "FO", "de"},
      {"FOO.ZIP\tX        tab kept", 17, "FOO.ZIP\tX", "tab kept"},
  };
  for (const auto& c : cases) {
    bbs_entry e = read_entry(c.line, 0, c.desc_col);
    EXPECT_EQ(e.name, c.name) << c.line;
    EXPECT_EQ(e.desc, c.desc) << c.line;
  }
}

// A description of `len` letters with spaces at the given positions,
// counted from 1 as a reader counts characters.
std::string spaced(size_t len, std::vector<size_t> spaces) {
  std::string s;
  for (size_t i = 0; i < len; ++i) s += static_cast<char>('a' + i % 26);
  for (size_t pos : spaces) s[pos - 1] = ' ';
  return s;
}

// The characters `from` to `to` of `s`, counted from 1; "" when from > to.
std::string chars(const std::string& s, size_t from, size_t to) {
  return from > to ? "" : s.substr(from - 1, to - from + 1);
}

TEST(wrap_desc, breaks_at_spaces_into_three_rows) {
  std::string words;
  while (words.size() < 200) words += "abcde ";
  words.resize(200);

  struct row_range {
    size_t from, to;
  };
  const struct {
    const char* what;
    std::string desc;
    row_range rows[3];
  } cases[] = {
      {"empty", "", {{1, 0}, {1, 0}, {1, 0}}},
      {"44 characters", spaced(44, {10}), {{1, 44}, {1, 0}, {1, 0}}},
      {"45 characters", spaced(45, {10}), {{1, 45}, {1, 0}, {1, 0}}},
      {"45 ending in a space", spaced(45, {10, 45}), {{1, 45}, {1, 0}, {1, 0}}},
      {"46 with the 45th a space", spaced(46, {45}), {{1, 44}, {46, 46}, {1, 0}}},
      {"46th a space", spaced(100, {46, 60, 90}), {{1, 45}, {47, 89}, {91, 100}}},
      {"46th and 47th spaces", spaced(92, {46, 47, 70}), {{1, 45}, {47, 69}, {71, 92}}},
      {"45th and 46th spaces", spaced(60, {45, 46}), {{1, 45}, {47, 60}, {1, 0}}},
      {"44th and 45th spaces", spaced(70, {44, 45}), {{1, 44}, {46, 70}, {1, 0}}},
      {"begins with its only space", spaced(120, {1, 47, 80}), {{1, 0}, {2, 46}, {48, 79}}},
      {"line end in the second row", spaced(70, {40}), {{1, 39}, {41, 70}, {1, 0}}},
      {"200 characters in words", words, {{1, 41}, {43, 83}, {85, 125}}},
      {"no space: hard cuts", spaced(100, {}), {{1, 45}, {46, 90}, {91, 100}}},
      {"no space in the second row", spaced(150, {30}), {{1, 29}, {31, 75}, {76, 120}}},
  };
  for (const auto& c : cases) {
    std::array<std::string_view, 3> rows = wrap_desc(c.desc);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(rows[i], chars(c.desc, c.rows[i].from, c.rows[i].to))
          << c.what << ", row " << i;
  }
}

TEST(write_desc, short_descriptions_whole_long_ones_wrapped) {
  const struct {
    const char* what;
    std::string desc;
    std::string want;
  } cases[] = {
      {"empty", "", ""},
      {"43 characters stay whole", spaced(43, {}), spaced(43, {})},
      {"two rows", spaced(60, {40}), chars(spaced(60, {40}), 1, 39) + cont +
                                         chars(spaced(60, {40}), 41, 60)},
      {"empty first row", spaced(60, {1}), cont + chars(spaced(60, {1}), 2, 46) + cont +
                                               chars(spaced(60, {1}), 47, 60)},
  };
  for (const auto& c : cases) {
    captured screen, file;
    listing_out out{screen.out(), file.out()};
    write_desc(out, c.desc);
    EXPECT_EQ(screen.bytes(), c.want) << c.what;
    EXPECT_EQ(file.bytes(), c.want) << c.what;
  }
}

}  // namespace
