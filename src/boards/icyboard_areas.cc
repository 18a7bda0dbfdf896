// SPDX-License-Identifier: GPL-3.0-or-later
// icy_board's areas: a conference's dir.toml, one [[area]] for each
// listing, and for each the icbfile import that takes the listing's
// descriptions into the area's database.
#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "control_bytes.h"
#include "boards/cp437_text.h"
#include "boards/shell_words.h"

namespace {

// A TOML basic string: quotes and backslashes escaped, a control
// character as \uXXXX.  `text` is UTF-8.
std::string toml_string(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (is_control(c)) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::vector<std::string> icyboard_areas(const std::vector<board_area>& areas, const board_places& at,
                                        board_setup* setup) {
  std::vector<std::string> problems;
  std::string toml =
      "# The file areas of a disc, for a conference's dir_file.  The files stay on\n"
      "# the disc; each area keeps its database beside its metadata_path.\n";
  std::string toml_path = at.board_dir + "/dir.toml";
  std::string script = shell_script_head(
      "icy_board", "each listing's descriptions into its area of dir.toml.");
  for (size_t i = 0; i < areas.size(); ++i) {
    const board_area& a = areas[i];
    std::string path = at.mount + "/" + a.rel;
    std::string metadata = at.board_dir + "/" + a.listing_name;
    size_t before = problems.size();
    for (const std::string* p : {&path, &metadata})
      if (!is_utf8(*p)) problems.push_back("dir.toml: the path '" + *p + "' is not UTF-8, which TOML cannot hold");
    if (problems.size() != before) continue;
    toml += "\n[[area]]\nname = " + toml_string(cp437_to_utf8(shown_title(a))) +
            "\npath = " + toml_string(path) + "\nmetadata_path = " + toml_string(metadata) +
            "\npassword = \"\"\nsort_order = \"NoSort\"\nsort_direction = \"Ascending\"\n";
    script += "icbfile import " + shell_quoted(toml_path) + " " + shell_quoted(a.listing) +
              " --area " + std::to_string(i) + "\n";
  }
  if (problems.empty()) setup->files = {{"dir.toml", toml}, {"import.sh", script}};
  return problems;
}
