// SPDX-License-Identifier: GPL-3.0-or-later
// A description broken into rows at spaces, as a listing form shows it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The rows of a description (without its line feed) one at a time, each
// of at most `width` characters, at most `rows` of them (0: no limit);
// the rest is dropped.
class desc_rows {
 public:
  desc_rows(std::string_view desc, size_t rows, size_t width)
      : desc_(desc), left_(rows), width_(width) {}
  // The next row, which may be empty; false when no row is left.
  bool next(std::string_view* row);

 private:
  std::string_view desc_;
  size_t ptr_ = 0;
  size_t left_;  // rows still allowed; 0 with no limit left means done
  size_t width_;
  bool limited_ = left_ != 0;
};

// The same rows in a vector, empty rows left out.
std::vector<std::string_view> wrap_desc(std::string_view desc, size_t rows, size_t width);

// Each row ends at the last space among its first width + 1 characters,
// and that one space is written nowhere; when the character after the
// first `width` is a space or the line end the row takes all of them.  A
// row whose only such space is its first character stays empty, and the
// next one starts behind that space.  A row with no space at all is cut
// hard after `width` characters.  The end of `desc` stands for its line
// feed.  A description that fits one row is that row, so a short one is
// written whole.  Inline, as every entry's row loop runs it.
inline bool desc_rows::next(std::string_view* row) {
  if (ptr_ >= desc_.size() || (limited_ && left_ == 0)) return false;
  if (limited_) --left_;
  size_t start = ptr_;
  if (desc_.size() - start <= width_) {
    *row = desc_.substr(start);
    ptr_ = desc_.size();
    return true;
  }
  size_t brk = start + width_;  // the character after the row's room
  while (brk > start && desc_[brk] != ' ') --brk;
  if (desc_[brk] == ' ') {
    *row = desc_.substr(start, brk - start);
    ptr_ = brk + 1;
  } else {
    *row = desc_.substr(start, width_);
    ptr_ = start + width_;
  }
  return true;
}

inline std::vector<std::string_view> wrap_desc(std::string_view desc, size_t rows, size_t width) {
  std::vector<std::string_view> out;
  desc_rows each(desc, rows, width);
  for (std::string_view row; each.next(&row);)
    if (!row.empty()) out.push_back(row);
  return out;
}
