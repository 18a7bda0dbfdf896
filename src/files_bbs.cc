// SPDX-License-Identifier: GPL-3.0-or-later
// The FILES.BBS entry reader: the lines of one list become the entries of
// its listing, each file looked up in the directory the list describes.
#include "files_bbs.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "archive_desc.h"

namespace {

constexpr size_t name_col = 0;  // the name field opens every line

// A description longer than its rows can show is cut where the rows no
// longer reach: each row takes at most 45 characters and the space it
// breaks at.  Without a limit on the rows, a description is still cut at
// 1 MiB, so that no list can make the program hold more.
constexpr size_t unlimited_desc_keep = size_t{1} << 20;

// Room in a read line for the indentation in front of a continuation text.
constexpr size_t indent_room = 1024;

// The entry being read: its name as the list writes it, and its
// description, carried on by the continuation lines that follow it.
struct pending_entry {
  bool open = false;
  std::string name;
  std::string desc;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_left(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_right(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// A NUL ends each field, as it ends any text the board's software reads.
std::string_view until_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// True for a line of "-" and "=" (blanks between them allowed): a rule
// drawn between groups, nothing to show.
bool is_rule(std::string_view text) {
  return text.find_first_not_of("-= \t") == std::string_view::npos &&
         text.find_first_of("-=") != std::string_view::npos;
}

// Appends `text` with each tab as one space: the board's screen has no tab
// stops to rely on.  Never past `keep` characters.
void append_text(std::string* desc, std::string_view text, size_t keep) {
  size_t room = keep > desc->size() ? keep - desc->size() : 0;
  text = text.substr(0, room);
  for (size_t tab; (tab = text.find('\t')) != std::string_view::npos;) {
    desc->append(text.substr(0, tab));
    *desc += ' ';
    text.remove_prefix(tab + 1);
  }
  desc->append(text);
}

// The text a continuation line adds: the line without its indentation, a
// bar in front and the blanks behind it, and its trailing blanks.
std::string_view continuation_text(std::string_view line) {
  std::string_view text = until_nul(trim_left(line));
  if (!text.empty() && text.front() == '|') text = trim_left(text.substr(1));
  return trim_right(text);
}

}  // namespace

size_t desc_keep(size_t rows) { return rows == 0 ? unlimited_desc_keep : rows * (row_width + 1) + 1; }

// One space between the description so far, its trailing spaces dropped,
// and the text.
void join_desc(std::string* desc, std::string_view text, size_t keep) {
  text = trim_right(trim_left(text));
  if (text.empty() || is_rule(text) || desc->size() >= keep) return;
  while (!desc->empty() && desc->back() == ' ') desc->pop_back();
  if (!desc->empty()) *desc += ' ';
  append_text(desc, text, keep);
}

// Each line is one of: an entry line (a DOS name in its name field), a
// continuation line (indented, right after an entry or its continuations),
// or a line that is no entry (empty, a comment, a rule, a title, a name no
// DOS file can carry), which ends the entry above it.  An entry is written
// once its last continuation line has been read.
void convert_entries(text_in& in, listing_out& out, const std::string& dir_path,
                     int desc_col, bool diz) {
  const size_t keep = desc_keep(out.rows);
  const size_t line_keep = std::max(name_col + name_width, static_cast<size_t>(desc_col)) + keep + indent_room;
  pending_entry e;
  std::string path = dir_path;  // the directory, then the name looked up
  auto close_entry = [&] {
    if (e.open) write_file_entry(out, &path, dir_path.size(), e.name, e.desc, diz);
    e.open = false;
  };
  std::string line;
  while (!out.file->failed() && in.read_line(&line, line_keep)) {
    if (!line.empty() && is_blank(line[0])) {
      if (e.open) join_desc(&e.desc, continuation_text(line), keep);
      continue;  // indented with no entry above: a comment or a title
    }
    close_entry();
    std::string_view name = name_field(line);
    if (!is_dos_name(name) || is_rule(line)) continue;
    e.open = true;
    e.name.assign(name);
    e.desc.clear();
    append_text(&e.desc, until_nul(set_col(line, static_cast<size_t>(desc_col))), keep);
  }
  if (!out.file->failed()) close_entry();
}

std::string_view name_field(std::string_view line) {
  return find_sp(set_col(line, name_col).substr(0, name_width));
}

std::string_view set_col(std::string_view line, size_t col) {
  return col < line.size() ? line.substr(col) : std::string_view();
}

std::string_view find_sp(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\0') ++end;
  return text.substr(0, end);
}

namespace {

// Blanks alone show nothing: the list gave no description.
bool is_empty_desc(std::string_view desc) { return desc.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// The file is looked up with the search, which matches ignoring case;
// the name is put behind the directory in the one path buffer the entries
// share, and replaced by the disc's spelling once found.
bool lookup_file(std::string* path, size_t dir_size, std::string_view name, ffblk* found) {
  path->resize(dir_size);
  path->append(name);
  if (findfirst(*path, found, 0) != 0) return false;
  path->resize(dir_size);
  path->append(found->ff_name);
  return true;
}

void write_file_entry(listing_out& out, std::string* path, size_t dir_size,
                      std::string_view name, std::string_view desc, bool diz) {
  ffblk found;
  if (lookup_file(path, dir_size, name, &found))
    write_found_entry(out, found, *path, desc, diz);
  else
    write_offline_entry(out, name, desc);
}

// The name, size and date are the directory's.
void write_found_entry(listing_out& out, const ffblk& found, const std::string& path,
                       std::string_view desc, bool diz) {
  file_line file;
  file.name = found.ff_name;
  file.size = static_cast<uint64_t>(found.ff_fsize);
  file.yr = ((found.ff_fdate >> 9) + 80) % 100;  // two digits, as the board reads them
  file.mo = (found.ff_fdate >> 5) & 0x0F;
  file.dy = found.ff_fdate & 0x1F;
  if (diz && is_empty_desc(desc)) {
    write_entry(out, file, archive_desc(path, desc_keep(out.rows)));
    return;
  }
  write_entry(out, file, desc);
}
