// SPDX-License-Identifier: GPL-3.0-or-later
// ENiGMA's areas: a FILEBONE.NA that its oputil imports, a line for each
// listing naming the disc's directory and the area's title, and for each
// the scan that reads the files with the listing's descriptions.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "boards/cp437_text.h"
#include "boards/enigma_tag.h"
#include "boards/shell_words.h"

namespace {

// The import reads a directory as one word: what it takes for a blank
// ends it.  Those are the ASCII blanks and, as it reads the file in
// UTF-8, the Unicode spaces.
bool holds_blank(std::string_view path) {
  static constexpr std::string_view spaces[] = {
      "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
      "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
    // U+2000 to U+200A
    if (path.compare(i, 2, "\xE2\x80") == 0 && i + 2 < path.size() &&
        static_cast<unsigned char>(path[i + 2]) <= 0x8A)
      return true;
    for (std::string_view s : spaces)
      if (path.compare(i, s.size(), s) == 0) return true;
  }
  return false;
}

// The title written for each area, in ASCII, and its tag: the area's own
// title or, when nothing of it is left for a tag, its path with blanks
// between the names; a number after it when an earlier area has the tag.
void titles_and_tags(const std::vector<board_area>& areas, std::vector<std::string>* titles,
                     std::vector<std::string>* tags) {
  std::set<std::string> taken;
  std::map<std::string, unsigned long> next_number;  // for each base title, the number to try next
  for (size_t i = 0; i < areas.size(); ++i) {
    std::string title = cp437_to_ascii(shown_title(areas[i]));
    if (enigma_tag(title).empty()) {
      title = areas[i].rel;
      for (char& c : title)
        if (c == '/') c = ' ';
      title = cp437_to_ascii(title);
    }
    if (enigma_tag(title).empty()) title = "Area " + std::to_string(i + 1);
    std::string base = title;
    std::string tag = enigma_tag(title);
    // Each base title goes on from the number it reached, so that a disc
    // of many areas of one title costs no more than one of as many titles.
    for (unsigned long& n = next_number.try_emplace(base, 2).first->second; taken.count(tag);) {
      title = base + " " + std::to_string(n++);
      tag = enigma_tag(title);
    }
    taken.insert(tag);
    titles->push_back(title);
    tags->push_back(tag);
  }
}

}  // namespace

std::vector<std::string> enigma_areas(const std::vector<board_area>& areas, const board_places& at,
                                      board_setup* setup) {
  std::vector<std::string> problems;
  std::vector<std::string> titles, tags;
  titles_and_tags(areas, &titles, &tags);
  std::string na;
  std::string na_path = at.board_dir + "/FILEBONE.NA";
  std::string script = shell_script_head(
      "ENiGMA", "the areas, then each area's files with the listing's descriptions.\n"
      "# Run it in the ENiGMA directory.");
  script += "./oputil.js fb import-areas " + shell_quoted(na_path) + " --type na\n";
  for (size_t i = 0; i < areas.size(); ++i) {
    const board_area& a = areas[i];
    std::string dir = at.mount + "/" + a.rel;
    if (!is_utf8(dir) || holds_blank(dir)) {
      problems.push_back("FILEBONE.NA: the directory '" + dir +
                         "' holds a blank or is not UTF-8, which the import cannot read");
      continue;
    }
    na += "Area " + dir + " 0 ! " + titles[i] + "\r\n";
    script += "./oputil.js fb scan " + shell_quoted(tags[i]) + " --desc-file " + shell_quoted(a.listing) + "\n";
  }
  if (problems.empty()) setup->files = {{"FILEBONE.NA", na}, {"import.sh", script}};
  return problems;
}
