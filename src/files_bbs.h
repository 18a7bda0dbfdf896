// SPDX-License-Identifier: GPL-3.0-or-later
// The FILES.BBS entry reader: a list's lines become listing entries, each
// named file looked up in the directory the list describes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listing.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"

// The entry loop: the lines of `in` become entries, each an entry line
// followed by the continuation lines that carry on its description.  Files
// are looked up in `dir_path` (ending in "/").  Stops early once the
// listing file cannot be written.  The lookups are searches in `search`.
// With `diz`, an entry whose description is empty takes its archive's own
// (archive_desc.h).
void convert_entries(search_context& search, text_in& in, listing_out& out,
                     const std::string& dir_path, int desc_col, bool diz = false);

// Carries a description on with the text of one more line, as a
// continuation line does: the text trimmed, one space in between, tabs as
// spaces; an empty text or a rule of "-" and "=" adds nothing.  Never past
// `keep` characters.
void join_desc(std::string* desc, std::string_view text, size_t keep);

// Looks `name`, as a list writes it, up ignoring case in the directory
// whose path, ending in "/", fills the first `dir_size` characters of
// `path`: true, with the file's path in `path` and its entry in `found`,
// when the directory holds it as an ordinary file.
bool lookup_file(search_context& search, std::string* path, size_t dir_size, std::string_view name,
                 ffblk* found);

// Writes the entry of a file a search found at `path`: its name, size and
// date as the directory gives them.  With `diz`, an empty description is
// taken from the archive the file is.
void write_found_entry(search_context& search, listing_out& out, const ffblk& found,
                       const std::string& path, std::string_view desc, bool diz);

// The name field of a FILES.BBS line: its first 12 characters cut at the
// first space, tab or NUL.
std::string_view name_field(std::string_view line);

// The line from byte `col` on; empty when the line ends before it.
std::string_view set_col(std::string_view line, size_t col);

// The text up to its first space, tab or NUL: a name ends at the blank
// that parts it from its description.
std::string_view find_sp(std::string_view text);
