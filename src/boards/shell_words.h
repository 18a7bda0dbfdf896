// SPDX-License-Identifier: GPL-3.0-or-later
// Words of import.sh.  A path or a name from the disc goes into the script
// quoted, so that no byte of it can end the word or run as a command.
#pragma once

#include <string>
#include <string_view>

// `word` in single quotes, each quote in it written '\'' (a quote to end
// the quoted part, an escaped quote, a quote to start it again).  Inside
// single quotes the shell takes every other byte as it is.
std::string shell_quoted(std::string_view word);

// The opening lines of an import.sh for `board`, ending in a line feed:
// the interpreter, what the script is for, and that it stops at the first
// command that fails.
std::string shell_script_head(std::string_view board, std::string_view what);

// `text` fit for a comment line: each control character a space.
std::string shell_comment(std::string_view text);
