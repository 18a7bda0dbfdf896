// SPDX-License-Identifier: GPL-3.0-or-later
// The areas file and the titles of directories.
#include "areas_file.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

#include "control_bytes.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "platform/failure.h"
#include "platform/dos_rules.h"
#include "platform/replace_file.h"

namespace {

// A line of a title source is kept up to this many bytes: a name, a
// <DIR> and blanks in front of the longest title kept.
constexpr size_t max_title_line = 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// `text` with every control character as a space, runs of spaces as one,
// none at either end, at most `keep` bytes.
std::string collapsed(std::string_view text, size_t keep) {
  std::string out;
  for (char c : text) {
    if (is_control(c)) c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    if (out.size() == keep) break;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A field of the areas file: each control character a space, since a tab
// would part a field in two, a line feed end the line, and any other has
// no business in a board's setup.
void append_field(std::string* line, std::string_view text) {
  for (char c : text) *line += is_control(c) ? ' ' : c;
}

// Reads the title source `path`, up to its bound, and gives the titles it
// holds to the directories of `wanted` (by folded name) that have none yet.
void read_titles(search_context& search, const std::string& path,
                 const std::map<std::string, std::vector<size_t>>& wanted,
                 std::vector<std::string>* titles) {
  failure why;
  std::unique_ptr<text_in> in = text_in::open(search, path, &why);
  if (!in) return;
  in->read_at_most(max_title_source);
  std::string line, title;
  std::string_view name;
  while (in->read_line(&line, max_title_line)) {
    if (!title_line(line, &name, &title)) continue;
    auto it = wanted.find(folded(name));
    if (it == wanted.end()) continue;
    for (size_t i : it->second)
      if ((*titles)[i].empty()) (*titles)[i] = title;  // else an earlier line or source named it
  }
}

}  // namespace

std::vector<std::string> dir_titles(search_context& search, const std::string& dir_path,
                                    const std::vector<std::string>& names, bool is_root,
                                    const std::vector<std::string>& lists) {
  std::vector<std::string> titles(names.size());
  std::map<std::string, std::vector<size_t>> wanted;  // folded name -> its directories
  for (size_t i = 0; i < names.size(); ++i) wanted[folded(names[i])].push_back(i);
  if (wanted.empty()) return titles;
  if (is_root) read_titles(search, dir_path + "DIRS.TXT", wanted, &titles);
  static constexpr std::string_view known[] = {"FILES.BBS", "00_INDEX.TXT", "00-INDEX.TXT"};
  for (std::string_view list : known) read_titles(search, dir_path + std::string(list), wanted, &titles);
  for (const std::string& list : lists)
    if (std::none_of(std::begin(known), std::end(known), [&](std::string_view k) { return folded(k) == folded(list); }))
      read_titles(search, dir_path + list, wanted, &titles);
  return titles;
}

// The name runs to the first blank; a "<DIR>" after it, as a DOS
// directory listing shows one, is no part of the title.
bool title_line(std::string_view line, std::string_view* name, std::string* title) {
  size_t end = 0;
  while (end < line.size() && !is_blank(line[end]) && !is_control(line[end])) ++end;
  if (end == 0 || end == line.size() || !is_blank(line[end])) return false;
  std::string_view rest = skip_blanks(line.substr(end));
  if (rest.size() >= 5 && folded(rest.substr(0, 5)) == "<dir>" &&
      (rest.size() == 5 || is_blank(rest[5])))
    rest = rest.substr(5);
  std::string text = collapsed(rest, max_title);
  if (text.empty()) return false;
  *name = line.substr(0, end);
  *title = std::move(text);
  return true;
}

std::string areas_text(const std::vector<area>& areas) {
  std::string text = "listing\tdirectory\tpath\ttitle\tentries\toffline\n";
  for (const area& a : areas) append_area(&text, a);
  return text;
}

std::string dos_path(std::string_view rel) {
  std::string out = "\\" + std::string(rel);
  for (char& c : out) {
    if (c == '/') c = '\\';
    else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

void append_area(std::string* text, const area& a) {
  append_field(text, a.listing);
  *text += '\t';
  append_field(text, dos_path(a.rel));
  *text += '\t';
  append_field(text, a.rel);
  *text += '\t';
  append_field(text, a.title.empty() ? a.rel : a.title);
  *text += '\t' + std::to_string(a.entries) + '\t' + std::to_string(a.offline) + '\n';
}

areas_written write_areas_file(const std::string& path, std::string_view text, failure* why) {
  std::unique_ptr<replace_file> file = replace_file::create(path, why);
  if (!file) return areas_written::not_created;
  file->out().write_dos(text);  // as it stands: line feeds alone
  return file->commit(why) ? areas_written::ok : areas_written::not_written;
}
