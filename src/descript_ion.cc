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

// An editor that saves UTF-8 may put it in front of the first line.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A character of UTF-8 takes up to 4 bytes of a line.
constexpr size_t utf8_bytes = 4;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The set one line of a DESCRIPT.ION is in: the one the command line
// names, or, guessed, UTF-8 for a line that is UTF-8 past ASCII.  The
// shells append lines one at a time, from whatever program wrote each, so
// the guess is made line by line; the marker is no part of it.
charset line_charset(charset chars, std::string_view line) {
  if (chars != charset::guess) return chars;
  if (line.ends_with(multi_line_marker)) line.remove_suffix(multi_line_marker.size());
  utf8_guess guess;
  guess.add(line);
  return guess.is_utf8() ? charset::utf8 : charset::cp437;
}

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
// the "\n" escapes, so that the marker at the end of a long one is seen,
// and room for 4 bytes a character in UTF-8.  The shells describe
// directories as well as files: those are no entries.  A name is looked
// up by the line's bytes, and shown, like the description, in CP437.
void convert_descript_ion(search_context& search, text_in& in, listing_out& out,
                          const std::string& dir_path, bool diz, charset chars) {
  const size_t keep = desc_keep(out);
  const size_t utf8_keep = (chars == charset::cp437 ? 1 : utf8_bytes) * keep;
  const size_t line_keep = name_room + 2 * utf8_keep;
  std::string path = dir_path;
  std::string line, name, desc;
  for (bool first = true; !out.file->failed() && in.read_line(&line, line_keep); first = false) {
    if (first && line.starts_with(byte_order_mark)) line.erase(0, byte_order_mark.size());
    charset set = line_charset(chars, line);
    if (!descript_ion_line(line, set == charset::cp437 ? keep : utf8_keep, &name, &desc)) continue;
    cp437_converter shown_name(set, chars == charset::guess), shown_desc(set, chars == charset::guess);
    desc.assign(shown_desc(desc).substr(0, keep));
    ffblk found;
    if (lookup_file(search, &path, dir_path.size(), name, &found)) {
      file_line file{shown_name(found.ff_name), static_cast<uint64_t>(found.ff_fsize), found.ff_fdate};
      write_described(search, out, file, path, desc, diz, false);
    } else if (findfirst(search, path, &found, FA_DIREC, FA_DIREC) != 0) {  // directories are described too
      write_offline_entry(out, shown_name(name), desc);
    }
  }
}
