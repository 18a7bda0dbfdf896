// SPDX-License-Identifier: GPL-3.0-or-later
// What every list reader does with an entry it has read: checks the name
// it gives, looks the file up in the directory, and writes its entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listing.h"
#include "platform/dos_find.h"

// True for a name a list may give for a file or for a list: one that
// stays in its directory (plain_name), that the search takes literally
// (no "*" or "?"), with nothing for a terminal in it (no control
// character), and no longer than a Linux or Windows directory holds.
bool usable_name(std::string_view name);

// Looks `name`, as a list writes it, up ignoring case in the directory
// whose path, ending in "/", fills the first `dir_size` characters of
// `path`: true, with the file's path in `path` and its entry in `found`,
// when the directory holds it as an ordinary file.
bool lookup_file(search_context& search, std::string* path, size_t dir_size, std::string_view name,
                 ffblk* found);

// Writes the entry of `file`, found at `path`, its description taken
// from the archive the file is when `desc` is empty (archive_desc.h).
void write_with_archive(search_context& search, listing_out& out, const file_line& file,
                        const std::string& path, std::string_view desc);

// Writes the entry of `file`, found at `path`; with `diz`, as
// write_with_archive() does.  `plain`: the reader found `desc` to hold no
// control character (write_plain_entry()).  Inline, as every entry of a
// list comes here.
inline void write_described(search_context& search, listing_out& out, const file_line& file,
                            const std::string& path, std::string_view desc, bool diz, bool plain) {
  if (diz)
    write_with_archive(search, out, file, path, desc);
  else if (plain)
    write_plain_entry(out, file, desc);
  else
    write_entry(out, file, desc);
}

// The same for a file a search found at `path`: its name, size and date
// as the directory gives them.
void write_found_entry(search_context& search, listing_out& out, const ffblk& found,
                       const std::string& path, std::string_view desc, bool diz);
