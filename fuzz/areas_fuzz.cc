// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the DOS names of a disc and the titles of its directories on
// arbitrary input, each line both a directory's path and a title line:
// no crash, and the properties every run relies on.  Names are DOS names
// in upper case, all different ignoring case, whatever order the
// directories come in, and a converted directory whose own name is a DOS
// name no other converted one shares keeps it.  A title holds no control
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

// The first byte of a path says whether the directory is converted.
std::vector<named_dir> dirs_of(const std::vector<std::string>& lines) {
  std::vector<named_dir> dirs;
  for (const std::string& line : lines)
    if (!line.empty()) dirs.push_back({std::string_view(line).substr(1), (line[0] & 1) != 0});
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

  std::vector<named_dir> dirs = dirs_of(lines);
  std::vector<std::string> names = dos_names(dirs);
  if (names.size() != dirs.size()) abort();
  std::map<std::string, size_t> converted_own;  // folded own name -> converted directories
  for (const named_dir& d : dirs)
    if (d.converted) ++converted_own[folded(d.path.substr(d.path.rfind('/') + 1))];
  std::set<std::string> seen;
  std::map<std::pair<std::string_view, bool>, std::set<std::string>> by_dir;
  for (size_t i = 0; i < dirs.size(); ++i) {
    const std::string& n = names[i];
    if (!is_dos_name(n) || n != upper(n) || !seen.insert(n).second) abort();
    std::string_view own = dirs[i].path.substr(dirs[i].path.rfind('/') + 1);
    if (dirs[i].converted && is_dos_name(own) && converted_own[folded(own)] == 1 &&
        n != upper(std::string(own)))
      abort();
    by_dir[{dirs[i].path, dirs[i].converted}].insert(n);
  }

  // The reverse order gives every directory the name it had.
  std::vector<named_dir> reversed(dirs.rbegin(), dirs.rend());
  std::vector<std::string> again = dos_names(reversed);
  for (size_t i = 0; i < reversed.size(); ++i)
    if (!by_dir[{reversed[i].path, reversed[i].converted}].count(again[i])) abort();
  return 0;
}
