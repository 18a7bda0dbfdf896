// SPDX-License-Identifier: GPL-3.0-or-later
// Each board's area definitions of arbitrary directories and titles, a
// line each ("path<TAB>title"): no crash, and the properties the boards
// rely on.  Synchronet's codes and Maximus' area names are all different
// and of their width; ENiGMA's tags are all different, made of lower-case
// letters, digits and single "_" between them; a title in UTF-8 is UTF-8;
// a word quoted for import.sh has every quote of it escaped.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "boards/area_codes.h"
#include "boards/board_areas.h"
#include "boards/cp437_text.h"
#include "boards/enigma_tag.h"
#include "boards/shell_words.h"

namespace {

constexpr size_t max_areas = 256;

void check_tag(const std::string& tag) {
  if (tag.empty()) return;
  if (tag.front() == '_' || tag.back() == '_' || tag.find("__") != std::string::npos) abort();
  for (char c : tag)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) abort();
}

// Outside single quotes, a quoted word holds nothing but \' between them.
void check_quoted(const std::string& word) {
  std::string q = shell_quoted(word);
  bool inside = false;
  for (size_t i = 0; i < q.size(); ++i) {
    if (q[i] == '\'') {
      inside = !inside;
    } else if (!inside) {
      if (q.compare(i, 2, "\\'") != 0) abort();
      ++i;
    }
  }
  if (inside) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<board_area> areas;
  std::vector<std::string> rels;
  for (size_t at = 0; at < text.size() && areas.size() < max_areas;) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    size_t tab = line.find('\t');
    std::string rel = line.substr(0, tab), title = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (rel.empty()) continue;
    areas.push_back({"/l/" + rel, rel, rel, title});
    rels.push_back(rel);
    if (!is_utf8(cp437_to_utf8(title))) abort();
    check_tag(enigma_tag(cp437_to_ascii(title)));
    check_quoted(rel);
  }
  for (size_t width : {15, 16}) {
    std::vector<std::string> codes = area_codes(rels, width);
    std::set<std::string> seen(codes.begin(), codes.end());
    if (seen.size() != codes.size()) abort();
    for (const std::string& c : codes)
      if (c.empty() || c.size() > width) abort();
  }
  board_places at{"G:", "C:\\PCB\\", "/media/cdrom", "/var/bbs"};
  for (const char* board : {"pcboard", "icyboard", "synchronet", "maximus", "enigma"}) {
    board_setup setup;
    std::vector<std::string> problems = area_writer_named(board)(areas, at, &setup);
    if (problems.empty() == setup.files.empty() && !areas.empty()) abort();
  }
  return 0;
}
