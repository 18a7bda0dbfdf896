// SPDX-License-Identifier: GPL-3.0-or-later
// Maximus' areas: FILEAREA.CTL, a block for each listing that the
// board adds to its filearea.ctl, SILT compiles and FB reads the listing
// of.  The area is on CD and its listing gives each file's size and date.
#include <string>
#include <vector>

#include "boards/area_codes.h"
#include "boards/board_areas.h"
#include "boards/shell_words.h"

namespace {

// SILT keeps the first 15 characters of an area's name in its index.
constexpr size_t area_name_width = 15;

// SILT ends a control line at a "%" or a ";".  A title keeps its words
// with a blank in their place; a path cannot.
bool cuts_line(char c) { return c == '%' || c == ';' || static_cast<unsigned char>(c) < 0x20; }

std::string desc_text(std::string_view title) {
  std::string out;
  for (char c : title) out += cuts_line(c) ? ' ' : c;
  return out;
}

}  // namespace

std::vector<std::string> maximus_areas(const std::vector<board_area>& areas, const board_places& at,
                                       board_setup* setup) {
  std::vector<std::string> problems;
  std::vector<std::string> rels;
  for (const board_area& a : areas) rels.push_back(a.rel);
  std::vector<std::string> names = area_codes(rels, area_name_width);
  std::string ctl =
      "% The file areas of a disc: add them to filearea.ctl.\n";
  std::string script = shell_script_head(
      "Maximus", "compile the areas, then each area's listing.\n"
      "# Run it in the Maximus directory once filearea.ctl holds the areas of FILEAREA.CTL.");
  script += "silt max\n";
  for (size_t i = 0; i < areas.size(); ++i) {
    const board_area& a = areas[i];
    std::string download = at.mount + "/" + a.rel + "/";
    size_t before = problems.size();
    const std::string* paths[] = {&download, &a.listing};
    for (const std::string* p : paths)
      for (char c : *p)
        if (cuts_line(c)) {
          problems.push_back("FILEAREA.CTL: the path '" + shell_comment(*p) +
                             "' holds a character that ends a control line");
          break;
        }
    if (problems.size() != before) continue;
    ctl += "\nFileArea " + names[i] + "\n        Desc " + desc_text(shown_title(a)) +
           "\n        Download " + download + "\n        FileList " + a.listing +
           "\n        Type CD DateList\nEnd FileArea\n";
    script += "fb " + shell_quoted(names[i]) + "\n";
  }
  if (problems.empty()) setup->files = {{"FILEAREA.CTL", ctl}, {"import.sh", script}};
  return problems;
}
