// The listing of one CD-ROM directory and the writes that produce it.
// Every piece goes to the screen first and to the listing file second, and
// every line break comes before the line it opens, so a listing ends with
// the last character of its last line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

struct listing_out {
  text_out* screen;
  text_out* file;
};

// The header and rule lines; the screen copy has a line break in front.
void write_header(listing_out& out);

// An entry line up to the description: name, size, date (month, day and
// years since 1900) and the two spaces after it.
void write_entry_line(listing_out& out, std::string_view name, uint64_t size,
                     int mo, int dy, int yr);

// An entry line for a file the directory does not hold: the name as the
// list writes it, OFFLINE in the size field, no date.
void write_offline_line(listing_out& out, std::string_view name);

// Description text right after the entry line.
void write_desc_text(listing_out& out, std::string_view text);

// A continuation line: 31 spaces, a bar and a space, then the row.
void write_cont_row(listing_out& out, std::string_view row);
