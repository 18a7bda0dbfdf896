// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the DOS names of a disc and the titles of its directories on
// arbitrary input, each line both a directory's path and a title line
// (the first also the lead in front of the names): no crash, and the
// properties every run relies on.  Names are in upper case, DOS names with
// the lead in front, all different ignoring case, whatever order the
// directories come in, and a directory whose own name is a DOS name no
// other one shares keeps it.  A title holds no control
// character, no run of spaces, none at either end, and fits its bound.
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "areas_file.h"
#include "dos_names.h"
#include "platform/dos_rules.h"

namespace {

constexpr size_t max_dirs = 256;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

void check_title(std::string_view line) {
  std::string_view name;
  std::string title;
  if (!title_line(line, &name, &title)) return;
  if (name.empty() || title.empty() || title.size() > max_title) abort();
  if (title.front() == ' ' || title.back() == ' ' || title.find("  ") != std::string::npos) abort();
  for (unsigned char c : title)
    if (c < 0x20 || c == 0x7f) abort();
}

std::vector<std::string_view> dirs_of(const std::vector<std::string>& lines) {
  std::vector<std::string_view> dirs;
  for (size_t i = 1; i < lines.size(); ++i) dirs.push_back(lines[i]);
  return dirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= all.size() && lines.size() < max_dirs;) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : lines) check_title(line);

  if (lines.empty()) return 0;
  const std::string lead = lines[0].substr(0, 8);
  std::vector<std::string_view> dirs = dirs_of(lines);
  std::vector<std::string> names = dos_names(dirs, lead);
  if (names.size() != dirs.size()) abort();
  const bool room = dos_name_room(lead) != 0;
  std::map<std::string, size_t> own_count;  // folded own name -> directories
  for (std::string_view d : dirs) ++own_count[folded(d.substr(d.rfind('/') + 1))];
  std::set<std::string> seen;
  std::map<std::string_view, std::set<std::string>> by_dir;
  for (size_t i = 0; i < dirs.size(); ++i) {
    const std::string& n = names[i];
    if (!room) {
      if (!n.empty()) abort();
      continue;
    }
    if (n.empty() && dos_name_room(lead) < 8) continue;  // a short room's numbers can run out
    if (!is_dos_name(lead + n) || n != upper(n) || !seen.insert(n).second) abort();
    std::string_view own = dirs[i].substr(dirs[i].rfind('/') + 1);
    if (!own.empty() && is_dos_name(lead + std::string(own)) && own_count[folded(own)] == 1 &&
        n != upper(std::string(own)))
      abort();
    by_dir[dirs[i]].insert(n);
  }
  if (!room) return 0;

  // The reverse order gives every directory the name it had.
  std::vector<std::string_view> reversed(dirs.rbegin(), dirs.rend());
  std::vector<std::string> again = dos_names(reversed, lead);
  for (size_t i = 0; i < reversed.size(); ++i)
    if (!(again[i].empty() && dos_name_room(lead) < 8) && !by_dir[reversed[i]].count(again[i])) abort();
  return 0;
}
