// SPDX-License-Identifier: GPL-3.0-or-later
// DESCRIPT.ION lists: the name, a blank, the description.  Names are long
// names here, so the only checks are that the name stays one name in the
// directory and cannot be taken for a pattern.
#include "descript_ion.h"

#include <algorithm>

#include "desc_join.h"
#include "list_entry.h"

namespace {

// What file managers put behind a description whose "\n" are line breaks.
constexpr std::string_view multi_line_marker = "\x04\xc2";

// Room in a line for the name (255 characters, the longest a directory
// holds), its quotes and the blanks before the text.
constexpr size_t name_room = 255 + 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool descript_ion_line(std::string_view line, size_t keep, std::string* name, std::string* desc) {
  if (line.empty() || is_blank(line[0])) return false;
  size_t end;
  if (line[0] == '"') {
    end = line.find('"', 1);
    if (end == std::string_view::npos) return false;
    name->assign(line.substr(1, end - 1));
    ++end;
  } else {
    end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    name->assign(line.substr(0, end));
  }
  if (!usable_name(*name)) return false;
  std::string_view text = line.substr(end);
  desc->clear();
  if (text.size() >= multi_line_marker.size() &&
      text.substr(text.size() - multi_line_marker.size()) == multi_line_marker) {
    text.remove_suffix(multi_line_marker.size());
    for (size_t nl; (nl = text.find("\\n")) != std::string_view::npos; text.remove_prefix(nl + 2))
      join_desc(desc, text.substr(0, nl), keep);
  }
  join_desc(desc, text, keep);
  desc->resize(std::min(desc->size(), desc->find('\0')));  // a NUL ends the text, as in FILES.BBS
  return true;
}

// Lines are read whole up to what the description keeps, twice over for
// the "\n" escapes, so that the marker at the end of a long one is seen.
// The shells describe directories as well as files: those are no entries.
void convert_descript_ion(search_context& search, text_in& in, listing_out& out,
                          const std::string& dir_path, bool diz) {
  const size_t keep = desc_keep(out);
  const size_t line_keep = name_room + 2 * keep;
  std::string path = dir_path;
  std::string line, name, desc;
  while (!out.file->failed() && in.read_line(&line, line_keep)) {
    if (!descript_ion_line(line, keep, &name, &desc)) continue;
    ffblk found;
    if (lookup_file(search, &path, dir_path.size(), name, &found))
      write_found_entry(search, out, found, path, desc, diz);
    else if (findfirst(search, path, &found, FA_DIREC, FA_DIREC) != 0)  // directories are described too
      write_offline_entry(out, name, desc);
  }
}
