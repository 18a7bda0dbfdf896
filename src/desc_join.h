// SPDX-License-Identifier: GPL-3.0-or-later
// A description put together from the texts a list or an archive gives it
// line by line, as every reader of descriptions joins them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Carries a description on with the text of one more line, as a
// continuation line does: the text trimmed, one space in between, tabs as
// spaces; an empty text or a rule of "-" and "=" adds nothing.  Never past
// `keep` characters.
void join_desc(std::string* desc, std::string_view text, size_t keep);

// Appends `text` with each tab as one space, never past `keep` characters.
void append_text(std::string* desc, std::string_view text, size_t keep);

// append_text() of `text` up to its first NUL, which ends a field of a
// list's line as it ends any text the board's software reads.  True when
// `text` holds no control character (none below a blank, no DEL), so
// that the listing need not look for one again in what was appended.
bool append_field(std::string* desc, std::string_view text, size_t keep);

// True for a line of "-" and "=" (blanks between them allowed): a rule
// drawn between groups, nothing to show.  Inline, as every line is asked.
inline bool is_rule(std::string_view text) {
  return text.find_first_not_of("-= \t") == std::string_view::npos &&
         text.find_first_of("-=") != std::string_view::npos;
}

// `text` without the spaces and tabs in front, or behind.
std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);
