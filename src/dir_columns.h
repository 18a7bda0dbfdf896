// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the board's DIR listing and the writers of its lines, for
// the forms that share them: the name, a space, the size right-aligned,
// two spaces, the date, two spaces and the description, whose rows go on
// below behind a bar.  Inline, as every entry runs them.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "desc_rows.h"
#include "entry_writer.h"
#include "listing.h"

namespace dir_columns {

// Columns of an entry line, counted from 0: the name, a space, the size
// right-aligned, two spaces, the date, two spaces, the description.  In
// put_line() a wider name or number moves the rest of the line right;
// nothing is cut.  put_line_fixed() moves nothing, for the forms whose
// boards read the columns where they stand.
constexpr size_t name_width = 12;  // an 8.3 name
constexpr size_t size_width = 8;
constexpr size_t date_width = 8;  // MM-DD-YY
constexpr size_t desc_at = name_width + 1 + size_width + 2 + date_width + 2;

// A description row holds at most this many characters; a continuation
// row puts its bar two columns before the description column.
constexpr size_t row_width = 45;
constexpr size_t bar_at = desc_at - 2;

constexpr std::string_view line_break = "\r\n";  // as the DOS text streams write it

// What opens a continuation row: its line break and the bar.
constexpr std::string_view bar = "\r\n                               | ";
static_assert(bar.size() == line_break.size() + bar_at + 2);

// The most characters a size takes (2^64 - 1 has 20 digits).
constexpr size_t size_digits = 20;

// Without a row limit a description is still cut at 1 MiB, so that no
// list can make the program hold more.
constexpr size_t unlimited_desc_keep = size_t{1} << 20;

// "00" to "99", so that two digits are one copy.
constexpr auto digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// A value below 100 in two digits, as "%02i" writes it.
inline char* two_digits(char* at, unsigned value) {
  memcpy(at, &digit_pairs[2 * value], 2);
  return at + 2;
}

// The name left-aligned in its column; a longer name is written whole.
// A name that fits is copied as two overlapping words of 8 or 4 bytes,
// fixed-size copies the compiler makes moves, not a call.
inline char* put_name(char* at, std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  if (n > name_width) {
    memcpy(at, p, n);
    return at + n;
  }
  memcpy(at, "            ", name_width);
  if (n >= 8) {
    memcpy(at, p, 8);
    memcpy(at + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    memcpy(at, p, 4);
    memcpy(at + n - 4, p + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) at[i] = p[i];
  }
  return at + name_width;
}

// The size right-aligned in its column, the digits written from the last
// one back; a size wider than the column is written whole.
inline char* put_size(char* at, uint64_t size) {
  if (size >= 100'000'000) return std::to_chars(at, at + size_digits, size).ptr;
  memcpy(at, "        ", size_width);
  char* digit = at + size_width;
  for (; size >= 100; size /= 100) {
    digit -= 2;
    two_digits(digit, static_cast<unsigned>(size % 100));
  }
  if (size >= 10)
    two_digits(digit - 2, static_cast<unsigned>(size));
  else
    digit[-1] = static_cast<char>('0' + size);
  return at + size_width;
}

// MM-DD-YY from a packed date, the fields as they stand (a month of 0 or
// 15 is written so) and the year in two digits, as the board reads them.
inline char* put_date(char* at, uint16_t fdate) {
  two_digits(at, (fdate >> 5) & 0x0F);
  at[2] = '-';
  two_digits(at + 3, fdate & 0x1F);
  at[5] = '-';
  two_digits(at + 6, ((fdate >> 9) + 80) % 100);
  return at + date_width;
}

// The most room an entry line and its first row take.
inline size_t first_room(std::string_view name) {
  return line_break.size() + std::max(name.size(), name_width) + 1 + size_digits + 2 + date_width +
         2 + row_width;
}

// The entry line up to its description: the line break in front, the
// name, the size and the date, each in its column.
inline char* put_line(char* at, const file_line& file) {
  memcpy(at, line_break.data(), line_break.size());
  at = put_name(at + line_break.size(), file.name);
  *at++ = ' ';
  at = put_size(at, file.size);
  memcpy(at, "  ", 2);
  at = put_date(at + 2, file.fdate);
  memcpy(at, "  ", 2);
  return at + 2;
}

// The line of a file the directory does not hold: size 0, and OFF-LINE
// where the date goes.
inline char* put_offline_line(char* at, std::string_view name) {
  static constexpr std::string_view offline = "        0  OFF-LINE  ";
  static_assert(offline.size() == 1 + size_width + 2 + date_width + 2);
  memcpy(at, line_break.data(), line_break.size());
  at = put_name(at + line_break.size(), name);
  memcpy(at, offline.data(), offline.size());
  return at + offline.size();
}

// The rows of `desc`: the first right behind the entry line, the others on
// continuation lines of their own.  An empty row is not written, though a
// row after it still opens a line of its own.
inline void put_rows(entry_writer& w, std::string_view desc, size_t rows) {
  desc_rows each(desc, rows, row_width);
  std::string_view row;
  for (bool first = true; each.next(&row); first = false) {
    if (row.empty()) continue;
    if (!first) {
      w.need(bar.size() + row.size());
      w.put(bar);
    }
    w.put(row);
  }
}

// The number of decimal digits of `size`.
inline size_t size_width_of(uint64_t size) {
  size_t n = 1;
  for (; size >= 10; size /= 10) ++n;
  return n;
}

// True when the line of `file` can keep its date and description in
// their columns: its name and size fit theirs, or there is room for the
// size to start in the blanks in front of its column, one blank still
// after the name.
inline bool date_stays(const file_line& file) {
  if (file.name.size() <= name_width && file.size < 100'000'000) return true;  // each in its column
  return file.name.size() + 1 + size_width_of(file.size) <= name_width + 1 + size_width;
}

// The entry line up to its description, as put_line() writes it, but a
// name or a size wider than its column moves nothing: the size stays
// flush right at its column's end, reaching into the blanks in front of
// it, so that the date and the description stay where a board reads them
// by their columns.  Only for a file whose date_stays().
inline char* put_line_fixed(char* at, const file_line& file) {
  if (file.name.size() <= name_width && file.size < 100'000'000) return put_line(at, file);
  constexpr size_t date_col = name_width + 1 + size_width + 2;
  memcpy(at, line_break.data(), line_break.size());
  at += line_break.size();
  memset(at, ' ', date_col);
  memcpy(at, file.name.data(), file.name.size());
  std::to_chars(at + name_width + 1 + size_width - size_width_of(file.size), at + date_col, file.size);
  at = put_date(at + date_col, file.fdate);
  memcpy(at, "  ", 2);
  return at + 2;
}

// For a form without a header: the line formed from `start` to `end`
// loses the line break in front of it when it is the listing's first, so
// that the file does not open with an empty line.  The new end.
inline char* first_line_unbroken(const listing_out& out, char* start, char* end) {
  if (out.entries != 0) return end;
  memmove(start, start + line_break.size(), static_cast<size_t>(end - start) - line_break.size());
  return end - line_break.size();
}

}  // namespace dir_columns
