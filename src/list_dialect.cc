// SPDX-License-Identifier: GPL-3.0-or-later
// The dialects lists are written in: the description column of a list
// found from its own entry lines, headings, and the byte-order mark.
#include "list_dialect.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/dos_rules.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the name at the start of `line` ends: the first space, tab or NUL
// of the name field, or its end.
size_t name_end(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && end < list_name_width && !is_blank(line[end]) && line[end] != '\0') ++end;
  return end;
}

// Every entry line has a run of blanks between its name and its text, so
// eight bytes are looked at a step: a byte's top bit, in the mask, says
// it is neither a space nor a tab (each compared exactly, by a sum that
// cannot carry from one byte into the next), and the lowest such bit is
// the first byte that ends the run.
size_t skip_blanks(std::string_view line, size_t at) {
  constexpr uint64_t ones = 0x0101010101010101u;
  constexpr uint64_t low7 = 0x7f * ones;
  auto nonzero = [](uint64_t x) { return (((x & low7) + low7) | x) & ~low7; };
  for (; at + 8 <= line.size(); at += 8) {
    uint64_t w;
    memcpy(&w, line.data() + at, 8);
    uint64_t other = nonzero(w ^ (' ' * ones)) & nonzero(w ^ ('\t' * ones));
    if (other != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return at + static_cast<size_t>(std::countr_zero(other)) / 8;
      break;
    }
  }
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

// Digits from `at` on, at least `least` and at most `most` of them; the
// position after them, or npos.
size_t digits(std::string_view line, size_t at, size_t least, size_t most) {
  size_t end = at;
  while (end < line.size() && end - at < most && is_digit(line[end])) ++end;
  return end - at >= least && (end == line.size() || !is_digit(line[end])) ? end : std::string_view::npos;
}

// The position after a file size and a date that stand at `at` and the
// blanks that follow them, or npos.  The size is digits, perhaps grouped
// by "," or "."; the date is month, day and year parted by "-", "/" or
// ".", with a two- or four-digit year.
size_t after_size_date(std::string_view line, size_t at) {
  size_t p = digits(line, at, 1, 20);
  while (p != std::string_view::npos && p + 1 < line.size() && (line[p] == ',' || line[p] == '.') &&
         is_digit(line[p + 1]))
    p = digits(line, p + 1, 1, 3);
  if (p == std::string_view::npos || p == line.size() || !is_blank(line[p])) return std::string_view::npos;
  p = digits(line, skip_blanks(line, p), 1, 2);
  if (p == std::string_view::npos || p == line.size() || std::string_view("-/.").find(line[p]) == std::string_view::npos)
    return std::string_view::npos;
  const char sep = line[p];
  p = digits(line, p + 1, 1, 2);
  if (p == std::string_view::npos || p == line.size() || line[p] != sep) return std::string_view::npos;
  size_t year = digits(line, p + 1, 2, 4);
  if (year == std::string_view::npos || year - (p + 1) == 3) return std::string_view::npos;
  if (year < line.size() && !is_blank(line[year])) return std::string_view::npos;
  return skip_blanks(line, year);
}

// The position after a download counter ("[0]", "[12]") at `at` and the
// blanks behind it, or npos.
size_t after_counter(std::string_view line, size_t at) {
  if (at >= line.size() || line[at] != '[') return std::string_view::npos;
  size_t p = digits(line, at + 1, 1, 9);
  if (p == std::string_view::npos || p == line.size() || line[p] != ']') return std::string_view::npos;
  return skip_blanks(line, p + 1);
}

// The position after the field a layout leads its descriptions with, or
// npos when the line does not carry it.
size_t after_lead(std::string_view line, size_t text, list_kind kind) {
  switch (kind) {
    case list_kind::size_date: return after_size_date(line, text);
    case list_kind::counter: return after_counter(line, text);
    default: return text;
  }
}

}  // namespace

// A line lacking its layout's leading field keeps its whole text, like a
// plain line: dropping words of a description is worse than showing a
// stray number.
std::string_view desc_text(std::string_view line, const list_layout& layout) {
  if (layout.kind == list_kind::column)
    return layout.desc_col < line.size() ? line.substr(layout.desc_col) : std::string_view();
  size_t text = skip_blanks(line, name_end(line));
  size_t desc = after_lead(line, text, layout.kind);
  return line.substr(desc == std::string_view::npos ? text : desc);
}

// Only lines that would be entries count: not indented, a DOS name that
// is no heading, some text after it.  Each counts for the plain kind, and
// also for each kind whose leading field it carries.
void layout_finder::add_line(std::string_view line) {
  size_t end = name_end(line);
  if (end != 0 && is_dos_name(line.substr(0, end))) add_named(line, end, is_heading(line.substr(0, end)));
}

void layout_finder::add_named(std::string_view line, size_t end, bool heading) {
  if (heading) return;
  // What a NUL cut off the name is still the name field's, no description.
  size_t field = end;
  if (field < line.size() && line[field] == '\0')
    while (field < line.size() && !is_blank(line[field])) ++field;
  size_t text = skip_blanks(line, field);
  if (text == line.size()) return;
  ++entries_;
  auto count = [](tally* t, size_t col) {
    ++t->lines;
    ++t->at[std::min(col, cols - 1)];
  };
  count(&plain_, text);
  // Most texts open with a letter: neither field is looked for then.
  const char first = line[text];
  if (is_digit(first))
    if (size_t desc = after_size_date(line, text); desc != std::string_view::npos) count(&size_date_, desc);
  if (first == '[')
    if (size_t desc = after_counter(line, text); desc != std::string_view::npos) count(&counter_, desc);
}

// A layout with a leading field wins when more than half the entry lines
// carry that field; its column is the one more than half of those lines
// start their description at.
list_layout layout_finder::layout() const {
  list_layout found{list_kind::plain, std::string_view::npos};
  const tally* t = &plain_;
  if (size_date_.lines * 2 > entries_) {
    found.kind = list_kind::size_date;
    t = &size_date_;
  } else if (counter_.lines * 2 > entries_) {
    found.kind = list_kind::counter;
    t = &counter_;
  }
  for (size_t col = 0; col + 1 < cols; ++col)
    if (t->at[col] * 2 > t->lines) found.desc_col = col;
  return found;
}

// A description that starts past the last slot is never taken for cut:
// the column cannot be told from the ones after it there.
column_fit layout_finder::fit(size_t col) const {
  list_layout found = layout();
  const tally& t = found.kind == list_kind::size_date ? size_date_
                   : found.kind == list_kind::counter ? counter_
                                                      : plain_;
  column_fit f;
  f.lines = t.lines;
  f.found_col = found.desc_col;
  for (size_t c = 0; c < std::min(col, cols - 1); ++c) f.cut += t.at[c];
  return f;
}

bool is_heading(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// Each line held costs its characters and its end's slot, so that a list
// of empty lines is held no longer than one of full ones.
void list_lines::hold(size_t hold_bytes) {
  // Room for the first 64 KiB at once rather than grown by copies; a
  // longer hold, rare, grows from there.
  held_.reserve(std::min(hold_bytes, size_t{64} << 10));
  hold_bytes_ = hold_bytes;
  used_ = 0;
  hold_rest();
}

// Holds lines until `hold_bytes_` of them are read, each counted with the
// room its end takes.
void list_lines::hold_rest() {
  std::string_view line;
  while (used_ < hold_bytes_ && read(&line)) {
    guess_.add(line);
    held_ += line;
    held_end_.push_back(held_.size());
    used_ += line.size() + sizeof(size_t);
  }
}

void list_lines::guess_from(size_t hold_bytes) {
  convert_from(charset::cp437, true);
  guessing_ = true;
  hold_bytes_ = hold_bytes;
  used_ = 0;
}

// The line just read (raw_) counts for the guess.  While the lines are
// ASCII it comes out as it is; the first past ASCII, or one behind a
// byte-order mark, is held with the rest of the guess's lines, which
// decide the set, and next() hands them out from there.  A byte that
// UTF-8 cannot hold decides for CP437 at once: no later line can undo it.
void list_lines::take_for_guess() {
  guess_.add(raw_);
  used_ += raw_.size() + sizeof(size_t);
  if (guess_.valid() && (guess_.is_utf8() || bom_)) {
    held_.reserve(std::min(hold_bytes_, size_t{64} << 10));
    held_.assign(raw_);
    held_end_.assign(1, held_.size());
    hold_rest();
    raw_ = std::string_view(held_).substr(0, held_end_[0]);
    next_held_ = 1;
  } else if (guess_.valid() && used_ < hold_bytes_) {
    return;  // ASCII so far: the guess goes on
  }
  guessing_ = false;
  convert_from(held_utf8() ? charset::utf8 : charset::cp437, true);
}

// A converter of its own, so that the one next() uses keeps its buffer.
list_layout list_lines::held_layout() {
  layout_finder finder;
  cp437_converter convert = convert_;
  for (size_t i = 0, begin = 0; i < held_end_.size(); begin = held_end_[i++])
    finder.add_line(convert(std::string_view(held_).substr(begin, held_end_[i] - begin)));
  return finder.layout();
}

bool list_lines::next(std::string_view* line) {
  if (next_held_ == held_end_.size()) {
    if (!held_end_.empty()) {  // the last one held was taken: let the memory go
      held_ = std::string();
      held_end_ = std::vector<size_t>();
      next_held_ = 0;
    }
    if (!read(&raw_)) return false;
    if (guessing_) take_for_guess();
  } else {
    size_t begin = next_held_ == 0 ? 0 : held_end_[next_held_ - 1];
    raw_ = std::string_view(held_).substr(begin, held_end_[next_held_] - begin);
    ++next_held_;
  }
  *line = convert_(raw_);
  return true;
}

// An editor that saves UTF-8 may put EF BB BF in front of the first line;
// it is no part of the first name, and it says what the list is.
bool list_lines::read(std::string_view* line) {
  if (!in_.read_line(line, max_)) return false;
  if (first_ && line->starts_with("\xEF\xBB\xBF")) {
    line->remove_prefix(3);
    bom_ = true;
  }
  first_ = false;
  return true;
}
