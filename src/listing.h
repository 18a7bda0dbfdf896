// The listing of one CD-ROM directory: its whole format, and the writes
// that produce it.  Every piece goes to the screen first and to the listing
// file second, and every line break comes before the line it opens, so a
// listing ends with the last character of its last line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos.h"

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

// The most rows a description takes.
constexpr size_t max_rows = 3;

// Where the screen copy and the listing file go.
struct listing_out {
  text_out* screen;
  text_out* file;
};

// What an entry line shows of a file the directory holds: its name as the
// directory spells it, its size, and its date (years since 1900).
struct file_line {
  std::string_view name;
  uint64_t size;
  int mo, dy, yr;
};

// The header and rule lines; the screen copy has a line break in front.
void write_header(listing_out& out);

// An entry: its line, then its description (without its line feed) in the
// rows of the wrapping, the first on the entry line itself.
void write_entry(listing_out& out, const file_line& file, std::string_view desc);

// The entry of a file the directory does not hold: the name as the list
// writes it, OFFLINE in the size field, no date.
void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc);

// Breaks a description (without its line feed) into at most three rows of
// at most 45 characters at spaces; an empty row is not written.
std::array<std::string_view, max_rows> wrap_desc(std::string_view desc);
