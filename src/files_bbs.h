// SPDX-License-Identifier: GPL-3.0-or-later
// The FILES.BBS entry reader: a list's lines become listing entries, each
// named file looked up in the directory the list describes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "charset.h"
#include "listing.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"

// The entry loop: the lines of `in` become entries, each an entry line
// followed by the continuation lines that carry on its description.  Files
// are looked up in `dir_path` (ending in "/").  Stops early once the
// listing file cannot be written.  The lookups are searches in `search`.
// With `diz`, an entry whose description is empty takes its archive's own
// (archive_desc.h).  When a number given as `desc_col` cuts into most
// descriptions, a warning in `out` names the list as `list_path` and the
// column `auto` finds.
// The list is in the set `chars`; charset::guess tells UTF-8 from CP437
// by its first lines.  What reaches the listing is CP437.
void convert_entries(search_context& search, text_in& in, listing_out& out,
                     const std::string& dir_path, int desc_col, bool diz = false,
                     std::string_view list_path = {}, charset chars = charset::guess);

// The name field of a FILES.BBS line: its first 12 characters cut at the
// first space, tab or NUL.
std::string_view name_field(std::string_view line);

// The line from byte `col` on; empty when the line ends before it.
std::string_view set_col(std::string_view line, size_t col);

// The text up to its first space, tab or NUL: a name ends at the blank
// that parts it from its description.
std::string_view find_sp(std::string_view text);
