#include "zentraf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_capture.h"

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

}  // namespace
