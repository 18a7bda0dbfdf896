// SPDX-License-Identifier: GPL-3.0-or-later
// The DESCRIPT.ION reader: the list file that DOS command shells and file
// managers keep, one line per file, the name and then its description.
#pragma once

#include <string>
#include <string_view>

#include "charset.h"
#include "listing.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"

// The entry loop of a DESCRIPT.ION: each line that names a file becomes
// an entry, the file looked up in `dir_path` (ending in "/") as a
// FILES.BBS entry is; a name the directory holds as a directory is left
// out.  With `diz`, an empty description is taken from the
// file's archive.  Stops early once the listing file cannot be written.
// The lines are in the set `chars`; charset::guess takes each line that
// is UTF-8 past ASCII for UTF-8.  What reaches the listing is CP437.
void convert_descript_ion(search_context& search, text_in& in, listing_out& out,
                          const std::string& dir_path, bool diz, charset chars = charset::guess);

// One line taken apart: the name (in double quotes when it holds spaces)
// and the description up to the line's end.  A description that ends in
// the bytes 04 C2 holds its line breaks as "\n"; its lines are joined as
// continuation lines are, the marker dropped.  False for a line that names
// no file that could be looked up: empty, opening with a blank, a quote
// never closed, or a name with a wildcard, a control character or a "/".
bool descript_ion_line(std::string_view line, size_t keep, std::string* name, std::string* desc);
