// SPDX-License-Identifier: GPL-3.0-or-later
// The listing of one CD-ROM directory: its whole format, and the writes
// that produce it.  Every piece goes to the screen first and to the listing
// file second, and every line break comes before the line it opens, so a
// listing ends with the last character of its last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"

// Columns of an entry line, counted from 0: the name, a space, the size
// right-aligned, two spaces, the date, two spaces, the description.  A
// wider name or number moves the rest of the line right; nothing is cut.
constexpr size_t name_width = 12;  // an 8.3 name
constexpr size_t size_width = 8;
constexpr size_t date_width = 8;   // MM-DD-YY
constexpr size_t desc_at = name_width + 1 + size_width + 2 + date_width + 2;

// A description row holds at most this many characters; a continuation
// row puts its bar two columns before the description column.
constexpr size_t row_width = 45;
constexpr size_t bar_at = desc_at - 2;

// The most rows a description takes unless the command line says more.
constexpr size_t max_rows = 3;

// Where the screen copy and the listing file go, two streams (an entry is
// formed in the file's buffer); no screen copy when `screen` is null.
// `rows` is the most rows a description takes, 0 for as many as it needs.
struct listing_out {
  text_out* screen;
  text_out* file;
  size_t rows = max_rows;
  size_t entries = 0;  // entries written so far
  size_t offline = 0;  // of them, those written off-line
};

// What an entry line shows of a file the directory holds: its name as the
// directory spells it, its size, and its date packed as the directory
// search gives it (the listing shows the year in two digits).
struct file_line {
  std::string_view name;
  uint64_t size;
  uint16_t fdate;
};

// How much of a description a reader need keep for `rows` rows (0: no
// limit): each row takes at most 45 characters and the space it breaks at.
// Without a limit a description is still cut at 1 MiB, so that no list
// can make the program hold more.
size_t desc_keep(size_t rows);

// The header and rule lines; the screen copy has a line break in front.
void write_header(listing_out& out);

// An entry: its line, then its description (without its line feed) in the
// rows of the wrapping, the first on the entry line itself.
void write_entry(listing_out& out, const file_line& file, std::string_view desc);

// The entry of a file the directory does not hold, as the board marks
// one: the name as the list writes it, size 0, OFF-LINE for the date.
void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc);

// Breaks a description (without its line feed) into rows of at most 45
// characters at spaces, at most `rows` of them (0: no limit); the rest is
// dropped.  Empty rows are left out.
std::vector<std::string_view> wrap_desc(std::string_view desc, size_t rows = max_rows);

// The same rows one at a time, for writing without a vector.
class desc_rows {
 public:
  desc_rows(std::string_view desc, size_t rows) : desc_(desc), left_(rows) {}
  // The next row, which may be empty; false when no row is left.
  bool next(std::string_view* row);

 private:
  std::string_view desc_;
  size_t ptr_ = 0;
  size_t left_;  // rows still allowed; 0 with no limit left means done
  bool limited_ = left_ != 0;
};

// Each row ends at the last space among its first 46 characters, and that
// one space is written nowhere; when the 46th character is a space or the
// line end the row takes all 45.  A row whose only such space is its first
// character stays empty, and the next one starts behind that space.  A row
// with no space at all is cut hard after 45 characters.  The end of `desc`
// stands for its line feed.  A description that fits one row is that row,
// so a short one is written whole.  Inline, as every entry's row loop runs
// it.
inline bool desc_rows::next(std::string_view* row) {
  if (ptr_ >= desc_.size() || (limited_ && left_ == 0)) return false;
  if (limited_) --left_;
  size_t start = ptr_;
  if (desc_.size() - start <= row_width) {
    *row = desc_.substr(start);
    ptr_ = desc_.size();
    return true;
  }
  size_t brk = start + row_width;  // the 46th character
  while (brk > start && desc_[brk] != ' ') --brk;
  if (desc_[brk] == ' ') {
    *row = desc_.substr(start, brk - start);
    ptr_ = brk + 1;
  } else {
    *row = desc_.substr(start, row_width);
    ptr_ = start + row_width;
  }
  return true;
}
