// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view line_break = "\r\n";  // as the DOS text streams write it

// An entry formed in the room of `out.piece`, whose size is only ever
// grown: each part is a plain copy into room made for it, with no string
// bookkeeping per part, and the same bytes then go to both copies.
class piece_writer {
 public:
  explicit piece_writer(listing_out& out) : out_(out) {}

  // Makes room for `n` more characters.
  char* room(size_t n) {
    if (used_ + n > out_.piece.size()) out_.piece.resize(std::max(2 * out_.piece.size(), used_ + n + 256));
    return out_.piece.data() + used_;
  }
  void put(std::string_view text) {
    memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void fill(size_t n) {
    memset(room(n), ' ', n);
    used_ += n;
  }
  // Left-aligned in `width` columns; a longer text is written whole.
  void left(std::string_view text, size_t width) {
    put(text);
    if (text.size() < width) fill(width - text.size());
  }
  void right(std::string_view text, size_t width) {
    if (text.size() < width) fill(width - text.size());
    put(text);
  }
  void advance(size_t n) { used_ += n; }

  // Sends the piece to the screen copy and to the file.
  void emit() {
    std::string_view piece(out_.piece.data(), used_);
    if (out_.screen) out_.screen->write_dos(piece);
    out_.file->write_dos(piece);
  }

 private:
  listing_out& out_;
  size_t used_ = 0;
};

// A date part of at most 99 in two digits, as "%02i" writes it.
char* two_digits(char* at, int value) {
  *at++ = static_cast<char>('0' + value / 10);
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

// MM-DD-YY from a packed date, the fields as they stand (a month of 0 or
// 15 is written so) and the year in two digits, as the board reads them.
void put_date(piece_writer& w, uint16_t fdate) {
  char* text = w.room(date_width);
  char* at = two_digits(text, (fdate >> 5) & 0x0F);
  *at++ = '-';
  at = two_digits(at, fdate & 0x1F);
  *at++ = '-';
  two_digits(at, ((fdate >> 9) + 80) % 100);
  w.advance(date_width);
}

// The rows of `desc`: the first right behind the entry line, the others on
// continuation lines of their own.  An empty row is not written.
void put_rows(piece_writer& w, std::string_view desc, size_t rows) {
  desc_rows each(desc, rows);
  std::string_view row;
  for (bool first = true; each.next(&row); first = false) {
    if (row.empty()) continue;
    if (!first) {
      static constexpr std::string_view bar = "\r\n                               | ";
      static_assert(bar.size() == line_break.size() + bar_at + 2);
      w.put(bar);
    }
    w.put(row);
  }
}

}  // namespace

constexpr size_t unlimited_desc_keep = size_t{1} << 20;

size_t desc_keep(size_t rows) { return rows == 0 ? unlimited_desc_keep : rows * (row_width + 1) + 1; }

void write_header(listing_out& out) {
  static constexpr std::string_view header =
      "\r\n"
      "Filename       Size      Date    Description of File Contents\r\n"
      "============ ========  ========  "
      "============================================";
  if (out.screen) out.screen->write_dos(header);
  out.file->write_dos(header.substr(line_break.size()));
}

void write_entry(listing_out& out, const file_line& file, std::string_view desc) {
  char size_text[24];
  char* size_end = std::to_chars(size_text, size_text + sizeof size_text, file.size).ptr;

  piece_writer w(out);
  w.put(line_break);
  w.left(file.name, name_width);
  w.put(" ");
  w.right(std::string_view(size_text, static_cast<size_t>(size_end - size_text)), size_width);
  w.put("  ");
  put_date(w, file.fdate);
  w.put("  ");
  put_rows(w, desc, out.rows);
  w.emit();
  ++out.entries;
}

void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc) {
  piece_writer w(out);
  w.put(line_break);
  w.left(name, name_width);
  w.put(" ");
  w.right("0", size_width);
  w.put("  ");
  w.left("OFF-LINE", date_width);
  w.put("  ");
  put_rows(w, desc, out.rows);
  w.emit();
  ++out.entries;
  ++out.offline;
}

// Each row ends at the last space among its first 46 characters, and that
// one space is written nowhere; when the 46th character is a space or the
// line end the row takes all 45.  A row whose only such space is its first
// character stays empty, and the next one starts behind that space.  A row
// with no space at all is cut hard after 45 characters.  The end of `desc`
// stands for its line feed.  A description that fits one row is that row,
// so a short one is written whole.
bool desc_rows::next(std::string_view* row) {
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

std::vector<std::string_view> wrap_desc(std::string_view desc, size_t rows) {
  std::vector<std::string_view> out;
  desc_rows each(desc, rows);
  for (std::string_view row; each.next(&row);)
    if (!row.empty()) out.push_back(row);
  return out;
}
