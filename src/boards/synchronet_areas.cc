// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronet's areas: a dirs.ini that SCFG imports into a file library
// (File Areas, Import, "Synchronet *dirs.ini"), a section for each
// listing, and for each the addfiles.js run that reads the listing.
#include <string>
#include <vector>

#include "boards/area_codes.h"
#include "boards/board_areas.h"
#include "boards/shell_words.h"

namespace {

// The widths SCFG keeps of a directory's fields.
constexpr size_t code_width = 16;
constexpr size_t description_width = 60;
constexpr size_t name_width = 25;
constexpr size_t path_width = 100;

// The description column of every listing: addfiles.js takes the text
// from there on.
constexpr int desc_column = 33;

std::string last_name(std::string_view rel) { return std::string(rel.substr(rel.rfind('/') + 1)); }

}  // namespace

std::vector<std::string> synchronet_areas(const std::vector<board_area>& areas, const board_places& at,
                                          board_setup* setup) {
  std::vector<std::string> problems;
  std::vector<std::string> rels;
  for (const board_area& a : areas) rels.push_back(a.rel);
  std::vector<std::string> codes = area_codes(rels, code_width);
  std::string ini =
      "; The file areas of a disc, for SCFG's import of a \"Synchronet *dirs.ini\".\n"
      "; Give the disc's mount point, " + shell_comment(at.mount) + "/, as the parent directory.\n";
  std::string script = shell_script_head(
      "Synchronet", "each listing into its directory.\n"
      "# With a code prefix for the library, give it: sh import.sh PREFIX");
  script += "prefix=${1-}\n";
  for (size_t i = 0; i < areas.size(); ++i) {
    const board_area& a = areas[i];
    const std::string& title = shown_title(a);
    std::string name = title.size() <= name_width ? title : last_name(a.rel);
    std::string path = a.rel + "/";
    size_t before = problems.size();
    if (title.size() > description_width)
      problems.push_back("dirs.ini: the title '" + title + "' has " + std::to_string(title.size()) +
                         " characters, its field " + std::to_string(description_width));
    if (name.size() > name_width)
      problems.push_back("dirs.ini: the name '" + name + "' has " + std::to_string(name.size()) +
                         " characters, its field " + std::to_string(name_width));
    if (path.size() > path_width)
      problems.push_back("dirs.ini: the path '" + path + "' has " + std::to_string(path.size()) +
                         " characters, its field " + std::to_string(path_width));
    if (problems.size() != before) continue;
    ini += "\n[" + codes[i] + "]\ndescription=" + title + "\nname=" + name + "\npath=" + path + "\n";
    script += "jsexec addfiles.js \"$prefix\"" + shell_quoted(codes[i]) + " " + shell_quoted(a.listing) +
              " " + std::to_string(desc_column) + "\n";
  }
  if (problems.empty()) setup->files = {{"dirs.ini", ini}, {"import.sh", script}};
  return problems;
}
