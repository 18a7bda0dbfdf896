// SPDX-License-Identifier: GPL-3.0-or-later
// The FILES.BBS entry reader: the lines of one list become the entries of
// its listing, each file looked up in the directory the list describes.
#include "files_bbs.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "desc_join.h"
#include "list_dialect.h"
#include "list_entry.h"

namespace {

constexpr size_t name_col = 0;  // the name field opens every line

// Room in a read line for the indentation in front of a continuation text,
// and for the blanks and fields in front of a description found per line.
constexpr size_t indent_room = 1024;

// The most of a list read ahead to find its layout: every list a disc is
// likely to carry, and little memory.
constexpr size_t layout_hold = size_t{1} << 20;

// The most of a list read ahead to tell its character set alone: a list
// in UTF-8 shows it within its first lines, and a number as the column
// needs no more.
constexpr size_t charset_hold = size_t{64} << 10;

// A character of UTF-8 takes up to 4 bytes of a line.
constexpr size_t utf8_bytes = 4;

// The entry being read: its name as the listing shows it and as the list
// writes it, and its description, carried on by the continuation lines
// that follow it.
struct pending_entry {
  bool open = false;
  std::string name;    // in CP437
  std::string source;  // the list's bytes, when they are not `name`'s
  bool source_is_name = true;
  std::string desc;
  bool plain = false;  // no control character in `desc`, as append_field() found

  // The name the disc is asked for.  A list in CP437 writes it as the
  // listing shows it: one copy serves both.
  std::string_view lookup_name() const { return source_is_name ? name : source; }
};

// How the names of one list's entries are written: in CP437, from the set
// the list is in, the bytes it was not sure of kept.
struct entry_names {
  dir_files& files;
  const list_lines& lines;  // whose set the disc's names are in
  charset disc_from;
  cp437_converter disc;  // the disc's names, from `disc_from`
  // The directory's subdirectories by folded name, searched once, when
  // the first name the directory lacks as a file is met: a list of
  // thousands of files gone from the disc costs one search, not one each.
  std::vector<std::string> subdirs = {};
  bool subdirs_read = false;

  // A disc's name in CP437.  The set is asked each time: a guess decides
  // it only at the first line past ASCII, and the names before it are
  // ASCII, which every set reads alike.
  std::string_view disc_name(std::string_view name) {
    if (lines.from() != disc_from) {
      disc_from = lines.from();
      disc = cp437_converter(disc_from, true);
    }
    return disc(name);
  }
};

void write_file_entry(search_context& search, listing_out& out, entry_names& names,
                      const std::string& dir_path, const pending_entry& e, bool diz);

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A NUL ends each field, as it ends any text the board's software reads.
std::string_view until_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The text a continuation line adds: the line without its indentation, a
// bar in front and the blanks behind it, and its trailing blanks.
std::string_view continuation_text(std::string_view line) {
  std::string_view text = until_nul(trim_left(line));
  if (!text.empty() && text.front() == '|') text = trim_left(text.substr(1));
  return trim_right(text);
}

// A column that cuts into most descriptions is worth a word, since every
// one of them loses its first letters without a trace in the listing.
void warn_column(listing_out& out, const column_fit& fit, int desc_col, std::string_view list_path) {
  if (fit.cut == 0 || fit.cut * 2 <= fit.lines) return;
  std::string text = "zentraf: column " + std::to_string(desc_col) + " cuts into the descriptions of " +
                     std::string(list_path) + " (" + std::to_string(fit.cut) + " of " +
                     std::to_string(fit.lines) + " lines); ";
  if (fit.found_col == std::string_view::npos)
    text += "'auto' reads each from where it starts\n";
  else
    text += "'auto' reads them from " + std::to_string(fit.found_col) + "\n";
  out.warnings.push_back(std::move(text));
}

}  // namespace

// Each line is one of: an entry line (a DOS name in its name field), a
// continuation line (indented, right after an entry or its continuations),
// or a line that is no entry (empty, a comment, a rule, a title, a name no
// DOS file can carry, a heading), which ends the entry above it.  An entry
// is written once its last continuation line has been read.  A column of
// desc_col_auto has the list's layout found from its first lines.
//
// The list is read in CP437, as nearly every list of the era is written,
// unless `chars` names another set or, guessed, its first lines are UTF-8:
// then every line is turned into CP437 before anything is taken from it,
// so that the column, the name field and the rows of the description are
// counted in characters.  A name is still looked up by the list's own
// bytes, which the disc's names share.
void convert_entries(search_context& search, text_in& in, listing_out& out,
                     const std::string& dir_path, int desc_col, bool diz, std::string_view list_path,
                     charset chars) {
  const size_t keep = desc_keep(out);
  const bool find_layout = desc_col == desc_col_auto;
  const size_t lead = find_layout ? name_col + list_name_width + indent_room
                                  : std::max(name_col + list_name_width, static_cast<size_t>(desc_col));
  list_lines lines(in, (chars == charset::cp437 ? 1 : utf8_bytes) * (lead + keep) + indent_room);
  if (find_layout) lines.hold(layout_hold);
  if (chars == charset::guess && !find_layout)
    lines.guess_from(charset_hold);
  else
    lines.convert_from(chars != charset::guess ? chars : lines.held_utf8() ? charset::utf8 : charset::cp437,
                       chars == charset::guess);
  list_layout layout{list_kind::column, static_cast<size_t>(desc_col)};
  if (find_layout) layout = lines.held_layout();
  pending_entry e;
  e.desc.reserve(std::min(keep, size_t{1024}));  // once, not again as descriptions grow
  dir_files files(search, dir_path);
  entry_names names{files, lines, lines.from(), cp437_converter(lines.from(), true)};
  auto close_entry = [&] {
    if (e.open) write_file_entry(search, out, names, dir_path, e, diz);
    e.open = false;
  };
  found_file heading_file;
  layout_finder given_col;  // how a column given fits the lines: counts only
  std::string_view line;
  while (!out.file->failed() && lines.next(&line)) {
    if (!line.empty() && is_blank(line[0])) {
      if (e.open) {
        join_desc(&e.desc, continuation_text(line), keep);
        e.plain = false;  // not looked at for control characters
      }
      continue;  // indented with no entry above: a comment or a title
    }
    close_entry();
    std::string_view name = name_field(line);
    if (!is_dos_name(name)) continue;
    const bool heading = is_heading(name);
    if (!find_layout) given_col.add_named(line, name.size(), heading);
    if (is_rule(line)) continue;
    std::string_view source = lines.source_of(name.size());
    // A drawn heading, unless the directory holds a file of that name.
    if (heading && !files.find(source, &heading_file)) continue;
    e.open = true;
    e.name.assign(name);
    e.source_is_name = source.data() == name.data() && source.size() == name.size();
    if (!e.source_is_name) e.source.assign(source);
    e.desc.clear();
    e.plain = append_field(&e.desc, desc_text(line, layout), keep);
  }
  if (!out.file->failed()) close_entry();
  if (!find_layout) warn_column(out, given_col.fit(static_cast<size_t>(desc_col)), desc_col, list_path);
}

std::string_view name_field(std::string_view line) {
  return find_sp(set_col(line, name_col).substr(0, list_name_width));
}

std::string_view set_col(std::string_view line, size_t col) {
  return col < line.size() ? line.substr(col) : std::string_view();
}

// Most bytes are above the space: eight of them are passed over at once
// when none is at or below it (a byte below 0x21 borrows into its own top
// bit when 0x21 is taken from it, and the lowest such bit is always a true
// one), then one comparison a byte tells.
std::string_view find_sp(std::string_view text) {
  constexpr uint64_t ones = 0x0101010101010101u;
  size_t end = 0;
  for (; end + 8 <= text.size(); end += 8) {
    uint64_t w;
    memcpy(&w, text.data() + end, 8);
    uint64_t low = (w - 0x21 * ones) & ~w & (0x80 * ones);
    if (low != 0) {
      if constexpr (std::endian::native == std::endian::little) end += static_cast<size_t>(std::countr_zero(low)) / 8;
      break;
    }
  }
  for (; end < text.size(); ++end) {
    unsigned char c = static_cast<unsigned char>(text[end]);
    if (c <= ' ' && (c == ' ' || c == '\t' || c == '\0')) break;
  }
  return text.substr(0, end);
}

namespace {

// True when the directory at `dir_path` holds `name` (a DOS name, so no
// pattern) as a directory.
bool is_subdir(search_context& search, const std::string& dir_path, entry_names& names,
               std::string_view name) {
  if (!names.subdirs_read) {
    ffblk found;
    for (int done = findfirst(search, dir_path + "*.*", &found, FA_DIREC | FA_HIDDEN, FA_DIREC); done == 0;
         done = findnext(&found))
      names.subdirs.push_back(folded(found.ff_name));
    std::sort(names.subdirs.begin(), names.subdirs.end());
    names.subdirs_read = true;
  }
  return std::binary_search(names.subdirs.begin(), names.subdirs.end(), folded(name));
}

// Writes the entry `e`, looked up in the directory at `dir_path`; a file
// the directory lacks is listed off-line, unless the directory holds a
// directory of that name: a list that names its subdirectories (UTILS
// <DIR> Utilities) gives them titles (areas_file.h), not entries.  The
// name, size and date are the directory's, the name in CP437; the file's
// path is formed only for its archive to be read.
void write_file_entry(search_context& search, listing_out& out, entry_names& names,
                      const std::string& dir_path, const pending_entry& e, bool diz) {
  found_file found;
  if (!names.files.find(e.lookup_name(), &found)) {
    if (!is_subdir(search, dir_path, names, e.lookup_name())) write_offline_entry(out, e.name, e.desc);
    return;
  }
  std::string path = diz ? dir_path + std::string(found.name) : std::string();
  file_line file{names.disc_name(found.name), static_cast<uint64_t>(found.size), found.fdate};
  write_described(search, out, file, path, e.desc, diz, e.plain);
}

}  // namespace
