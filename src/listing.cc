// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <charconv>
#include <string>

namespace {

constexpr std::string_view line_break = "\r\n";  // as the DOS text streams write it

// Sends the piece formed in `out.piece` to the screen copy and to the file:
// the same bytes, formed once.
void emit_piece(listing_out& out) {
  if (out.screen) out.screen->write_dos(out.piece);
  out.file->write_dos(out.piece);
}

// Left-aligned in `width` columns; a longer text is written whole.
void append_left(std::string* line, std::string_view text, size_t width) {
  line->append(text);
  if (text.size() < width) line->append(width - text.size(), ' ');
}

void append_right(std::string* line, std::string_view text, size_t width) {
  if (text.size() < width) line->append(width - text.size(), ' ');
  line->append(text);
}

// A date part of at most 99 in two digits, as "%02i" writes it.
char* two_digits(char* at, int value) {
  *at++ = static_cast<char>('0' + value / 10);
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

// MM-DD-YY from a packed date, the fields as they stand (a month of 0 or
// 15 is written so) and the year in two digits, as the board reads them.
void append_date(std::string* line, uint16_t fdate) {
  char text[date_width];
  char* at = two_digits(text, (fdate >> 5) & 0x0F);
  *at++ = '-';
  at = two_digits(at, fdate & 0x1F);
  *at++ = '-';
  two_digits(at, ((fdate >> 9) + 80) % 100);
  line->append(text, date_width);
}

// The rows of `desc`: the first right behind the entry line, the others on
// continuation lines of their own.  An empty row is not written.
void append_rows(std::string* piece, std::string_view desc, size_t rows) {
  desc_rows each(desc, rows);
  std::string_view row;
  for (bool first = true; each.next(&row); first = false) {
    if (row.empty()) continue;
    if (!first) {
      piece->append(line_break);
      piece->append(bar_at, ' ');
      piece->append("| ");
    }
    piece->append(row);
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

  std::string& line = out.piece;
  line.assign(line_break);
  append_left(&line, file.name, name_width);
  line += ' ';
  append_right(&line, std::string_view(size_text, size_end - size_text), size_width);
  line += "  ";
  append_date(&line, file.fdate);
  line += "  ";
  append_rows(&line, desc, out.rows);
  emit_piece(out);
  ++out.entries;
}

void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc) {
  std::string& line = out.piece;
  line.assign(line_break);
  append_left(&line, name, name_width);
  line += ' ';
  append_right(&line, "0", size_width);
  line += "  ";
  append_left(&line, "OFF-LINE", date_width);
  line += "  ";
  append_rows(&line, desc, out.rows);
  emit_piece(out);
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
