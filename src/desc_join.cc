// SPDX-License-Identifier: GPL-3.0-or-later
#include "desc_join.h"

#include "control_bytes.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view trim_left(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_right(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The board's screen has no tab stops to rely on.
void append_text(std::string* desc, std::string_view text, size_t keep) {
  size_t room = keep > desc->size() ? keep - desc->size() : 0;
  text = text.substr(0, room);
  for (size_t tab; (tab = text.find('\t')) != std::string_view::npos;) {
    desc->append(text.substr(0, tab));
    *desc += ' ';
    text.remove_prefix(tab + 1);
  }
  desc->append(text);
}

// Most fields hold no control character: they are copied as they stand.
bool append_field(std::string* desc, std::string_view text, size_t keep) {
  if (!has_control(text)) {
    desc->append(text.substr(0, keep > desc->size() ? keep - desc->size() : 0));
    return true;
  }
  append_text(desc, text.substr(0, text.find('\0')), keep);
  return false;
}

// One space between the description so far, its trailing spaces dropped,
// and the text.
void join_desc(std::string* desc, std::string_view text, size_t keep) {
  text = trim_right(trim_left(text));
  if (text.empty() || is_rule(text) || desc->size() >= keep) return;
  while (!desc->empty() && desc->back() == ' ') desc->pop_back();
  if (!desc->empty()) *desc += ' ';
  append_text(desc, text, keep);
}
