// SPDX-License-Identifier: GPL-3.0-or-later
#include "board_rules.h"

#include <string_view>

namespace {

// Splits a listing at CR LF, checks its two header lines, then takes each later line as a
// secondary line or a file line and collects what is wrong with it. looks_secondary() chooses the
// kind, and a line check stops at the first fault it meets. Whether a secondary line may stand
// where it does depends on the lines before it, so lines are checked in order.
constexpr size_t last_column = 78;

const std::string header = "Filename       Size      Date    Description of File Contents";
const std::string rule =
    "============ ========  ========  ============================================";

bool digit(char c) { return c >= '0' && c <= '9'; }

// Columns `from` to `to`, counted from 1 as the board's notes count them.
std::string_view cols(std::string_view line, size_t from, size_t to) {
  // Columns past the end come back as an empty view, and substr() shortens a range that runs over
  // the end, so a short line does not throw.
  if (line.size() < from) return {};
  return line.substr(from - 1, to - from + 1);
}

bool all_spaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Checks the form only: 99-99-99 passes.
bool is_date(std::string_view d) {
  if (d == "OFF-LINE") return true;
  return d.size() == 8 && digit(d[0]) && digit(d[1]) && d[2] == '-' && digit(d[3]) &&
         digit(d[4]) && d[5] == '-' && digit(d[6]) && digit(d[7]);
}

// What is wrong with a file line, or "" when nothing is.  A size that
// runs past column 21 moves the rest of the line right by as many columns
// as it runs past; `*wide` then tells how many, and the rest is checked where it
// stands, so that a wide size hides no other fault.
std::string file_line_fault(std::string_view line, size_t* wide) {
  *wide = 0;
  if (line.size() < 33) return "file line shorter than its fields";
  std::string_view name = cols(line, 1, 12);
  size_t end = name.find(' ');
  if (end == 0) return "file line without a name in column 1";
  const size_t name_end = end == std::string_view::npos ? 12 : end;  // one past the name, from 0
  if (line[name_end] != ' ') return "no space after the name field";
  size_t digits_end = 21;  // one past the size, counted from 0
  while (digits_end < line.size() && digit(line[digits_end])) ++digits_end;
  if (digit(line[20])) *wide = digits_end - 21;
  const size_t w = *wide;
  // The size may reach left into the blanks of the name field, never up to
  // the name itself.
  std::string_view size = cols(line, name_end + 2, 21 + w);
  size_t first_digit = size.find_first_not_of(' ');
  if (first_digit == std::string_view::npos) return "no size";
  if (name_end + 1 + first_digit < 12 && !digit(size[first_digit])) return "space inside the file name";
  for (char c : size.substr(first_digit))
    if (!digit(c)) return "size not flush right in column 21, digits only";
  if (!all_spaces(cols(line, 22 + w, 23 + w))) return "no two spaces after the size";
  if (!is_date(cols(line, 24 + w, 31 + w))) return "date not MM-DD-YY from column 24";
  if (!all_spaces(cols(line, 32 + w, 33 + w))) return "no two spaces after the date";
  if (line.size() > last_column + w) return "file line past column 78";
  return "";
}

std::string secondary_line_fault(std::string_view line) {
  if (!all_spaces(cols(line, 1, 31))) return "secondary line without spaces before its bar";
  if (line.size() > last_column) return "secondary line past column 78";
  return "";
}

// Looks only at column 1 and the bar; what stands between them is left to secondary_line_fault(),
// which names that fault.
bool looks_secondary(std::string_view line) {
  return !line.empty() && line[0] == ' ' && line.size() >= 32 && line[31] == '|';
}

// The lines of `text`, split at CR LF, each CR or LF alone a fault.
std::vector<std::string_view> dos_lines(std::string_view text, std::vector<board_fault>* faults) {
  std::vector<std::string_view> lines;
  for (;;) {
    size_t end = text.find("\r\n");
    std::string_view line = text.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos)
      faults->push_back({board_fault::kind::broken,
                         "line " + std::to_string(lines.size() + 1) + ": a CR or LF alone"});
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

// Checks lines[i], an entry's line or row, as the board reads it;
// `after_file_line` tells whether the line before was a file line or a
// row of one, and is set for the next.
void check_entry_line(const std::vector<std::string_view>& lines, size_t i, bool* after_file_line,
                      std::vector<board_fault>* faults) {
  std::string_view line = lines[i];
  std::string fault;
  size_t wide = 0;
  if (looks_secondary(line)) {
    fault = *after_file_line ? secondary_line_fault(line) : "secondary line after no file line";
  } else {
    fault = file_line_fault(line, &wide);
    *after_file_line = fault.empty();
  }
  std::string where = "line " + std::to_string(i + 1) + ": ";
  if (!fault.empty())
    faults->push_back({board_fault::kind::broken, where + fault + ": \"" + std::string(line) + "\""});
  else if (wide > 0)
    faults->push_back({board_fault::kind::wide_size,
                       where + "size wider than 8 columns: \"" + std::string(line) + "\""});
}

bool has_head(const std::vector<std::string_view>& lines) {
  return lines.size() >= 2 && lines[0] == header && lines[1] == rule;
}

}  // namespace

std::vector<board_fault> board_rule_violations(const std::string& listing) {
  std::vector<board_fault> faults;
  auto broken = [&](std::string text) { faults.push_back({board_fault::kind::broken, std::move(text)}); };
  std::vector<std::string_view> lines = dos_lines(listing, &faults);
  if (lines.back().empty() && lines.size() > 1) broken("a line end after the last line");
  if (!has_head(lines)) broken("no header and rule line at the top");
  bool after_file_line = false;
  for (size_t i = 2; i < lines.size(); ++i) check_entry_line(lines, i, &after_file_line, &faults);
  return faults;
}

std::vector<board_fault> master_rule_violations(const std::string& master) {
  std::vector<board_fault> faults;
  std::vector<std::string_view> lines = dos_lines(master, &faults);
  auto broken = [&](size_t i, std::string text) {
    faults.push_back({board_fault::kind::broken, "line " + std::to_string(i + 1) + ": " + text +
                                                     ": \"" + std::string(lines[i]) + "\""});
  };
  if (!lines.back().empty()) broken(lines.size() - 1, "the last line without its line end");
  lines.pop_back();  // what follows the last line end
  if (!has_head(lines)) broken(0, "no header and rule line at the top");
  bool after_file_line = false;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.empty()) {
      if (i + 1 >= lines.size() || !lines[i + 1].starts_with('\\'))
        broken(i, "an empty line not before a heading");
      after_file_line = false;
    } else if (line.starts_with('\\')) {
      if (!lines[i - 1].empty()) broken(i, "a heading without an empty line before it");
      if (line.size() > last_column) broken(i, "a heading past column 78");
      after_file_line = false;
    } else if (i == 2) {
      broken(i, "an entry before the first heading");
    } else {
      check_entry_line(lines, i, &after_file_line, &faults);
    }
  }
  return faults;
}
