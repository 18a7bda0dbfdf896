// SPDX-License-Identifier: GPL-3.0-or-later
// The checker of the board's rules must catch each way a listing can break
// them, or the listings it passes prove nothing.
#include "board_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs board_rule_violations() on small listings that start with the correct two header lines. The
// first test asks only whether there is any fault; the second adds one file line with a wide size
// and checks which kind of fault comes back. The header has no line end of its own, so a CR LF has
// to come before a line added to it.
const std::string head =
    "Filename       Size      Date    Description of File Contents\r\n"
    "============ ========  ========  ============================================";
// The bar stands in column 32 and text added after it starts in column 34, so 45 characters reach
// column 78 and 46 pass it.
const std::string bar = "                               | ";

TEST(board_rules, catch_each_broken_rule) {
  const struct {
    const char* what;
    std::string body;  // after the header
    bool keeps;
  } cases[] = {
      {"header alone", "", true},
      {"file and secondary lines",
       "\r\nFOO.ZIP          1234  01-15-93  Test\r\n" + bar + "more\r\nGONE.ZIP            0  OFF-LINE  x",
       true},
      {"description to column 78", "\r\nFOO.ZIP             1  01-15-93  " + std::string(45, 'x'), true},
      {"past column 78", "\r\nFOO.ZIP             1  01-15-93  " + std::string(46, 'x'), false},
      {"three-digit year", "\r\nFOO.ZIP             1  03-02-101  x", false},
      {"old off-line form", "\r\nGONE.ZIP      OFFLINE            x", false},
      {"nine-digit size in the blanks of the name field", "\r\nBIG.DAT     123456789  12-31-99  x", true},
      {"ten digits from the space after the name", "\r\nNAMEOF9.ZI 1234567890  12-31-99  x", true},
      {"a size that meets the name", "\r\nNAMEOF11.ZI1234567890  12-31-99  x", false},
      {"a size in the space after a full name field", "\r\nNAMEOF12.ZIP123456789  12-31-99  x", false},
      {"space inside the name", "\r\nMY FILE.ZIP         1  01-15-93  x", false},
      {"secondary line first", "\r\n" + bar + "orphan", false},
      {"secondary line past column 78", "\r\nFOO.ZIP             1  01-15-93  x\r\n" + bar + std::string(46, 'y'),
       false},
      {"text line", "\r\nSome words about the area", false},
      {"line end after the last line", "\r\nFOO.ZIP             1  01-15-93  x\r\n", false},
      {"LF alone", "\nFOO.ZIP             1  01-15-93  x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(board_rule_violations(head + c.body).empty(), c.keeps) << c.what;
  EXPECT_FALSE(board_rule_violations("no header").empty());
}

// A size past its column is a fault of its own kind: a line that also
// breaks another rule, where the size moved it, is a broken line.
TEST(board_rules, wide_size_is_its_own_kind_of_fault) {
  using kind = board_fault::kind;
  // The sizes start in column 14, so nine digits move the limit from column 78 to 79 and ten move
  // it to 80. With ten, 35 + 45 characters just fit; with nine, 34 + 46 make 80 and do not.
  const struct {
    const char* what;
    std::string line;
    kind want;
  } cases[] = {
      {"nine-digit size", "BIG.DAT      123456789  12-31-99  x", kind::wide_size},
      {"ten digits to column 79", "BIG.DAT      1234567890  12-31-99  " + std::string(45, 'x'),
       kind::wide_size},
      {"and a bad date", "BIG.DAT      123456789  12-31-101  x", kind::broken},
      {"and past where it may end", "BIG.DAT      123456789  12-31-99  " + std::string(46, 'x'),
       kind::broken},
      {"and no two spaces after it", "BIG.DAT      123456789 12-31-99  x", kind::broken},
  };
  for (const auto& c : cases) {
    std::vector<board_fault> faults = board_rule_violations(head + "\r\n" + c.line);
    // A failed ASSERT leaves the test here, so faults[0] is not read from an empty vector.
    ASSERT_EQ(faults.size(), 1u) << c.what;
    EXPECT_EQ(faults[0].what, c.want) << c.what << ": " << faults[0].text;
  }
}

// The master list's own rules: every line ended, each area opened by an
// empty line and a heading that no board takes for a file.
TEST(board_rules, catch_each_broken_rule_of_a_master_list) {
  const std::string entry = "FOO.ZIP          1234  01-15-93  Test\r\n";
  const struct {
    const char* what;
    std::string body;  // after the header and its line end
    bool keeps;
  } cases[] = {
      {"no area", "", true},
      {"two areas", "\r\n\\UTILS  Utilities\r\n" + entry + bar + "more\r\n\r\n\\GAMES\r\n" + entry, true},
      {"an area of no entries", "\r\n\\EMPTY\r\n\r\n\\UTILS\r\n" + entry, true},
      {"heading to column 78", "\r\n\\" + std::string(77, 'x') + "\r\n" + entry, true},
      {"heading past column 78", "\r\n\\" + std::string(78, 'x') + "\r\n" + entry, false},
      {"last line without its line end", "\r\n\\UTILS\r\n" + entry.substr(0, entry.size() - 2), false},
      {"no empty line before a heading", "\r\n\\UTILS\r\n" + entry + "\\GAMES\r\n" + entry, false},
      {"an empty line before no heading", "\r\n\\UTILS\r\n" + entry + "\r\n" + entry, false},
      {"an entry before any heading", entry, false},
      {"a heading of text that reads like a file", "\r\nUTILS  Utilities\r\n" + entry, false},
      {"a row after a heading", "\r\n\\UTILS\r\n" + bar + "orphan\r\n", false},
      {"a broken entry", "\r\n\\UTILS\r\nFOO.ZIP  1  1-1-93  x\r\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(master_rule_violations(head + "\r\n" + c.body).empty(), c.keeps) << c.what;
  EXPECT_FALSE(master_rule_violations(head).empty()) << "the rule line without its line end";
}

}  // namespace
