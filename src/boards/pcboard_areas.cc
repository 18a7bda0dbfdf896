// SPDX-License-Identifier: GPL-3.0-or-later
// PCBoard's areas: DIR.LST, a record of 96 bytes for each listing, and
// DLPATH.LST, the paths downloads may come from.  Both hold DOS paths as
// the board sees them: the listings under the DOS prefix, the disc's
// directories on its drive.
#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "boards/shell_words.h"
#include "platform/dos_rules.h"

namespace {

// The fields of a DIR.LST record: blanks fill each, nothing ends it.
constexpr size_t dir_path_width = 30;   // the listing
constexpr size_t dsk_path_width = 30;   // the files
constexpr size_t dir_desc_width = 35;   // the title
constexpr char keep_order = 0;          // the sort byte: the listing's own order

void put_field(std::string* record, std::string_view text, size_t width) {
  record->append(text);
  record->append(width - text.size(), ' ');
}

// The DOS path of the disc's directory `rel` on `drive`, ending in "\",
// or "" when a name on the way is none a DOS program can open.
std::string dos_dir(std::string_view drive, std::string_view rel) {
  std::string path(drive);
  path += '\\';
  for (size_t start = 0;;) {
    size_t slash = rel.find('/', start);
    std::string name(rel.substr(start, slash - start));
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!is_dos_name(name)) return "";
    path += name + '\\';
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return path;
}

std::string too_wide(std::string_view what, std::string_view text, size_t width) {
  return "DIR.LST: " + std::string(what) + " '" + std::string(text) + "' has " +
         std::to_string(text.size()) + " characters, its field " + std::to_string(width);
}

}  // namespace

std::vector<std::string> pcboard_areas(const std::vector<board_area>& areas, const board_places& at,
                                       board_setup* setup) {
  std::vector<std::string> problems;
  std::string dir_lst, dlpath_lst;
  std::string script = shell_script_head(
      "PCBoard", "it reads DIR.LST and DLPATH.LST as they are; copy them over the conference's own.");
  for (size_t i = 0; i < areas.size(); ++i) {
    const board_area& a = areas[i];
    std::string listing = at.dos_prefix + a.listing_name;
    std::string files = dos_dir(at.dos_drive, a.rel);
    const std::string& title = shown_title(a);
    size_t before = problems.size();
    if (!is_dos_name(a.listing_name))
      problems.push_back("DIR.LST: the listing '" + listing + "' is no name DOS can open");
    else if (listing.size() > dir_path_width)
      problems.push_back(too_wide("the listing", listing, dir_path_width));
    if (files.empty())
      problems.push_back("DIR.LST: the directory '" + a.rel + "' holds a name DOS cannot open");
    else if (files.size() > dsk_path_width)
      problems.push_back(too_wide("the directory", files, dsk_path_width));
    if (title.size() > dir_desc_width) problems.push_back(too_wide("the title", title, dir_desc_width));
    if (problems.size() != before) continue;
    put_field(&dir_lst, listing, dir_path_width);
    put_field(&dir_lst, files, dsk_path_width);
    put_field(&dir_lst, title, dir_desc_width);
    dir_lst += keep_order;
    dlpath_lst += files + "\r\n";
    script += "# DIR " + std::to_string(i + 1) + ": " + shell_comment(listing) + " lists " +
              shell_comment(files) + "\n";
  }
  if (problems.empty())
    setup->files = {{"DIR.LST", dir_lst}, {"DLPATH.LST", dlpath_lst}, {"import.sh", script}};
  return problems;
}
