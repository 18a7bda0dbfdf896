// SPDX-License-Identifier: GPL-3.0-or-later
// The bulletin-board program's rules for a listing file, written from its
// format notes, to check every listing the tests see.
#pragma once

#include <string>
#include <vector>

// One way a listing breaks the board's rules, with the line it names.  A
// size that runs past its column's end, moving the rest of its line
// right, is a kind of its own, so that the fault says what moved the line.
struct board_fault {
  enum class kind { wide_size, broken } what;
  std::string text;
};

// Every way `listing` (the bytes of a listing file) breaks the board's
// rules, one per broken line naming the line; empty when it keeps them.
// A file line with a wide size is checked with the rest of it where the
// size moved it, and is a wide_size fault only when nothing else is wrong.
//  - Lines end in CR LF; the last one has no line end.
//  - The first two lines are the header and the rule line.
//  - A file line: the name in columns 1-12 with no space inside it and a
//    space after it, the size flush right in column 21 and digits only (a
//    size of more than 8 digits may begin in the blanks of the name field,
//    after that space), the date from column 24 as
//    MM-DD-YY with leading zeroes (or the OFF-LINE notice), the description
//    from column 34, the line ending by column 78.
//  - A secondary line: begins with a space, has its bar in column 32 and
//    spaces before it, follows a file line or another secondary line, and
//    ends by column 78.
//  - Any other line is text, at most 78 characters; a listing of ours has
//    none past its header.
std::vector<board_fault> board_rule_violations(const std::string& listing);

// Every way `master` (the bytes of a master list) breaks the board's
// rules.  Its lines are a listing's, with these differences:
//  - Every line ends in CR LF, the last one too.
//  - After the header and the rule line, each area opens with an empty
//    line and then its heading: a text line that begins with a backslash
//    (which no file line can) and ends by column 78.
std::vector<board_fault> master_rule_violations(const std::string& master);
