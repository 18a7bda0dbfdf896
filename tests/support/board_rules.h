// SPDX-License-Identifier: GPL-3.0-or-later
// The bulletin-board program's rules for a listing file, written from its
// format notes, to check every listing the tests see.
#pragma once

#include <string>
#include <vector>

// Every way `listing` (the bytes of a listing file) breaks the board's
// rules, one text per broken line naming the line; empty when it keeps them.
//  - Lines end in CR LF; the last one has no line end.
//  - The first two lines are the header and the rule line.
//  - A file line: the name in columns 1-12 with no space inside it, the size
//    flush right in column 21 and digits only, the date from column 24 as
//    MM-DD-YY with leading zeroes (or the OFF-LINE notice), the description
//    from column 34, the line ending by column 78.
//  - A secondary line: begins with a space, has its bar in column 32 and
//    spaces before it, follows a file line or another secondary line, and
//    ends by column 78.
//  - Any other line is text, at most 78 characters; a listing of ours has
//    none past its header.
std::vector<std::string> board_rule_violations(const std::string& listing);
