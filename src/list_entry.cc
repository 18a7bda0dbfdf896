// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_entry.h"

#include <cstdint>

#include "archive_desc.h"
#include "platform/dos_rules.h"

namespace {

// The longest name a Linux or Windows directory holds.
constexpr size_t max_name = 255;

// Blanks alone show nothing: the list gave no description.
bool is_empty_desc(std::string_view desc) { return desc.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

bool usable_name(std::string_view name) {
  if (!plain_name(name) || name.size() > max_name) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '*' || c == '?') return false;
  return true;
}

// The name is put behind the directory in the one path buffer the entries
// share, and replaced by the disc's spelling once found.
bool lookup_file(search_context& search, std::string* path, size_t dir_size, std::string_view name,
                 ffblk* found) {
  if (find_file(search, path, dir_size, name, found) != 0) return false;
  path->resize(dir_size);
  path->append(found->ff_name);
  return true;
}

void write_with_archive(search_context& search, listing_out& out, const file_line& file,
                        const std::string& path, std::string_view desc) {
  if (is_empty_desc(desc)) {
    write_entry(out, file, archive_desc(search, path, desc_keep(out)));
    return;
  }
  write_entry(out, file, desc);
}

void write_found_entry(search_context& search, listing_out& out, const ffblk& found,
                       const std::string& path, std::string_view desc, bool diz) {
  file_line file{found.ff_name, static_cast<uint64_t>(found.ff_fsize), found.ff_fdate};
  write_described(search, out, file, path, desc, diz, false);
}
