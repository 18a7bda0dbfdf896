// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_formats.h"

#include "descript_ion.h"
#include "files_bbs.h"
#include "platform/dos_rules.h"

namespace {

void read_files_bbs(search_context& search, text_in& in, listing_out& out,
                    const std::string& dir_path, const list_reading& how) {
  convert_entries(search, in, out, dir_path, how.desc_col, how.diz, how.list_path, how.chars);
}

// A DESCRIPT.ION has no columns: its name ends at the first blank.
void read_descript_ion(search_context& search, text_in& in, listing_out& out,
                       const std::string& dir_path, const list_reading& how) {
  convert_descript_ion(search, in, out, dir_path, how.diz, how.chars);
}

// The index files of archive sites are FILES.BBS in one of its dialects.
constexpr list_format formats[] = {
    {"FILES.BBS", read_files_bbs},
    {"DESCRIPT.ION", read_descript_ion},
    {"00_INDEX.TXT", read_files_bbs},
    {"00-INDEX.TXT", read_files_bbs},
};

}  // namespace

const list_format& list_format_for(std::string_view name) {
  for (const list_format& format : formats)
    if (folded_equal(name, format.name)) return format;
  return formats[0];
}

bool is_known_list(std::string_view name) {
  for (const list_format& format : formats)
    if (folded_equal(name, format.name)) return true;
  return false;
}
