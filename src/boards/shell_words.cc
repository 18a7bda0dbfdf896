// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/shell_words.h"

#include "control_bytes.h"

// Makes text fit for a shell script: words quoted so that they stay literal, a fixed head, and
// comment text held to one line.
std::string shell_quoted(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string shell_script_head(std::string_view board, std::string_view what) {
  std::string head = "#!/bin/sh\n# The areas of this disc into ";
  head += board;
  head += ": ";
  head += what;
  head += "\nset -e\n";
  return head;
}

// A line feed is a control character too; left in, it would end the comment and the rest would run
// as a command.
std::string shell_comment(std::string_view text) {
  std::string out;
  for (char c : text) out += is_control(c) ? ' ' : c;
  return out;
}
