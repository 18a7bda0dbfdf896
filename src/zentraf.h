// The conversion: the command line, the walk over the CD-ROM root, and the
// FILES.BBS entry reader with its lookups.  The listing format is in
// listing.h.
#pragma once

#include <string>
#include <string_view>

#include "listing.h"
#include "platform/dos.h"

// The whole run; returns the exit status (0, 1 after the usage text, 2 when
// the job was left undone).
int zentraf_main(int argc, char** argv);

// Reads the description column as C's atoi would (leading white space, one
// sign, digits; no digits gives 0).  False for a column that is negative or
// above 32767.
bool parse_desc_col(const char* arg, int* desc_col);

// The entry loop: one pass per FILES.BBS line of `in`, so that no line,
// however malformed, can spoil the next.  Files are looked up in `dir_path`
// (ending in "/").  Stops early once the listing file cannot be written.
void convert_entries(text_in& in, listing_out& out, const std::string& dir_path,
                     int desc_col);

// One FILES.BBS line taken apart: the name field cut at its first space,
// and the description from the description column to the line's end.
struct bbs_entry {
  std::string_view name;
  std::string_view desc;
};
bbs_entry read_entry(std::string_view line, int name_col, int desc_col);

// The line from byte `col` on; empty when the line ends before it.
std::string_view set_col(std::string_view line, size_t col);

// The text up to its first space.
std::string_view find_sp(std::string_view text);
