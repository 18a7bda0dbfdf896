// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/board_importers.h"

#include "support/board_rules.h"

namespace {

// Splits at LF and drops one CR before it. last_ended tells whether the final line had its LF; an
// empty text counts as ended.
std::vector<std::string> split_lines(const std::string& text, bool* last_ended) {
  std::vector<std::string> lines;
  size_t at = 0;
  *last_ended = true;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(at));
      *last_ended = false;
      break;
    }
    std::string line = text.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = lf + 1;
  }
  // An unterminated last line skipped the CR handling in the loop. It holds at least one
  // character, so back() is valid.
  if (!lines.empty() && !*last_ended && lines.back().back() == '\r') lines.back().pop_back();
  return lines;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The columns from `from` up to but not including `to`, counted from 0. A line that is too short
// gives what it has, or an empty string, where substr alone would throw.
std::string part(const std::string& s, size_t from, size_t to) {
  return from >= s.size() ? "" : s.substr(from, std::min(to, s.size()) - from);
}

bool is_word(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Adds a row to the latest entry's description. The joint is left out while that is empty, so a
// description that starts on a later row has no leading break.
void add_row(std::vector<imported_entry>* entries, const std::string& row, const std::string& line,
             std::vector<std::string>* faults, const char* joint = "\n") {
  if (entries->empty()) {
    faults->push_back("a row with no entry before it: " + line);
    return;
  }
  std::string& desc = entries->back().desc;
  desc += (desc.empty() ? "" : joint) + row;
}

}  // namespace

std::vector<imported_entry> icbfile_import(const std::string& listing, std::vector<std::string>* faults) {
  std::vector<imported_entry> entries;
  bool ended;
  for (const std::string& line : split_lines(listing, &ended)) {
    std::string t = trim(line);
    // This must come before the row test: on a blank line find_first_not_of gives npos, which is
    // at least 33 and would make it a row.
    if (t.find_first_not_of("=- ") == std::string::npos) continue;  // a rule, or empty
    // A row has a bar in column 31 or no text before column 33, counted from 0; its text is read
    // from column 33 either way.
    bool row = (line.size() > 31 && line[31] == '|') ||
               (line.size() > 33 && line.find_first_not_of(" \t") >= 33);
    if (row) {
      add_row(&entries, trim(part(line, 33, std::string::npos)), line, faults);
      continue;
    }
    std::string name = trim(part(line, 0, 12));
    if (name.empty() || name.find(' ') != std::string::npos || !is_word(name[0])) {
      if (!line.starts_with("Filename       Size")) faults->push_back("a line it passes over: " + line);
      continue;
    }
    std::string size = trim(part(line, 13, 21)), date = trim(part(line, 23, 31));
    bool size_ok = !size.empty() && size.find_first_not_of("0123456789") == std::string::npos;
    // Only the shape is tested, as in 01-15-93: eight characters with hyphens at 2 and 5.
    bool date_ok = date.size() == 8 && date[2] == '-' && date[5] == '-';
    // One readable field is enough to make the line an entry; the other is then reported below.
    // OFF-LINE is accepted as a date only beside a readable size, as date_ok is false for it.
    if (!size_ok && !date_ok) continue;  // the header: neither a size nor a date
    if (!size_ok) faults->push_back("a size it cannot read: " + line);
    if (!date_ok && date != "OFF-LINE") faults->push_back("a date it cannot read: " + line);
    entries.push_back({upper(name), trim(part(line, 33, std::string::npos))});
  }
  return entries;
}

std::vector<imported_entry> addfiles_import(const std::string& listing, std::vector<std::string>* faults) {
  std::vector<imported_entry> entries;
  bool ended;
  std::vector<std::string> lines = split_lines(listing, &ended);
  // The line is reported but still read below, so its entry appears in the result.
  if (!ended) faults->push_back("a last line without its line end, which ADDFILES never reads");
  for (const std::string& line : lines) {
    // An entry: a word character, then word characters and - ! # . up to a
    // character outside them.
    size_t end = 0;
    if (!line.empty() && is_word(line[0])) {
      end = 1;
      while (end < line.size() && (is_word(line[end]) || std::string("-!#.").find(line[end]) != std::string::npos))
        ++end;
    }
    // A name that runs to the end of the line makes no entry, as a character must follow it.
    if (end > 0 && end < line.size() && !is_word(line[end])) {
      // "FILE+1.ZIP 100" stops at the plus sign, so the entry is named FILE and the cut is
      // reported.
      if (line[end] != ' ') faults->push_back("a name it cuts at '" + std::string(1, line[end]) + "': " + line);
      entries.push_back({line.substr(0, end), trim(part(line, 33, std::string::npos))});
      continue;
    }
    // A row: non-word characters, a bar, white space, the text.
    size_t bar = line.find('|');
    // The bar cannot be the first character and needs a blank right after it. The loop below then
    // refuses the row if a word character stands before the bar.
    bool row = bar != std::string::npos && bar > 0 && bar + 1 < line.size() && line[bar + 1] == ' ';
    for (size_t i = 0; row && i < bar; ++i) row = !is_word(line[i]);
    if (row) {
      add_row(&entries, trim(line.substr(bar + 1)), line, faults);
      continue;
    }
    if (!trim(line).empty()) faults->push_back("a line it passes over: " + line);
  }
  return entries;
}

std::vector<imported_entry> fb_import(const std::string& listing, std::vector<std::string>* faults) {
  std::vector<imported_entry> entries;
  bool ended;
  for (const std::string& line : split_lines(listing, &ended)) {
    if (line.empty()) continue;
    // Unsigned, so that bytes from 0x80 up compare as 127 or more below, even where char is
    // signed.
    auto first = static_cast<unsigned char>(line[0]);
    size_t text = line.find_first_not_of(" \t");
    // Tested before the comment rule, which would take any line that starts with a blank. A line
    // that starts with a plus sign is always a row, since text is then 0.
    if ((line[0] == ' ' || line[0] == '\t' || line[0] == '+') && text != std::string::npos &&
        (line[text] == '|' || line[text] == '+')) {
      add_row(&entries, trim(line.substr(text + 1)), line, faults, " ");  // FB joins with a blank
      continue;
    }
    if (first <= ' ' || first == '-' || first >= 127) {
      if (!trim(line).empty()) faults->push_back("a line it takes for a comment: " + line);
      continue;
    }
    // The line is reported and then still read as an entry.
    if (line[0] == '@') faults->push_back("a line that ends the listing when the board shows it: " + line);
    size_t name_end = line.find_first_of(" \t");
    std::string name = line.substr(0, name_end);
    if (name.size() > 12) faults->push_back("a name it cuts to 12 characters: " + line);
    std::string desc = name_end == std::string::npos ? "" : trim(line.substr(name_end));
    // Type DateList: "size date" off the front.
    size_t p = 0;
    while (p < desc.size() && (is_digit(desc[p]) || desc[p] == ',')) ++p;
    while (p < desc.size() && desc[p] == ' ') ++p;
    // Leading digits and commas are gone whether or not a date follows: "3 games" leaves "games".
    // For "12,345 01-15-93 A tool" the rest is "01-15-93 A tool".
    std::string rest = desc.substr(p);
    long nums[3] = {0, 0, 0};
    size_t q = 0;
    int fields = 0;
    // Reads up to three numbers parted by a hyphen or slash, here 1, 15 and 93, with q left after
    // the last. The limit on v ends a number once it reaches 100000, so a long run of digits
    // cannot overflow it.
    while (fields < 3) {
      size_t d = q;
      long v = 0;
      while (q < rest.size() && is_digit(rest[q]) && v < 100000) v = v * 10 + (rest[q++] - '0');
      if (q == d) break;
      nums[fields++] = v;
      if (fields == 3) break;
      if (q < rest.size() && (rest[q] == '-' || rest[q] == '/'))
        ++q;
      else
        break;
    }
    // The month comes first, then the day; the year is not checked. With both in range the date
    // and the blanks after it are cut, leaving "A tool".
    if (fields == 3) {
      if (nums[0] < 1 || nums[0] > 12 || nums[1] < 1 || nums[1] > 31)
        faults->push_back("a date it cannot read, kept as description: " + line);
      while (q < rest.size() && rest[q] == ' ') ++q;
      rest = rest.substr(q);
    } else if (fields > 0 && rest.find_first_of("-/") < 3) {
      // One or two numbers with a separator among the first three characters look like a broken
      // date: "01-15 tool" has its hyphen at 2. Without any separator find_first_of gives npos and
      // nothing is reported.
      faults->push_back("a date it cannot read, kept as description: " + line);
    }
    entries.push_back({upper(name.substr(0, 12)), rest});
  }
  return entries;
}

std::vector<imported_entry> enigma_import(const std::string& listing, std::vector<std::string>* faults) {
  std::vector<imported_entry> entries;
  bool ended;
  for (const std::string& line : split_lines(listing, &ended)) {
    std::string name, rest;
    // The closing quote is the first one followed by a blank, so a quoted name may hold blanks.
    // Any other line gives its name up to the first blank, and a line that fits neither form
    // leaves it empty.
    if (line.starts_with("\"") && line.find("\" ", 1) != std::string::npos) {
      size_t close = line.find("\" ", 1);
      name = line.substr(1, close - 1);
      rest = line.substr(close + 2);
    } else if (line.find(' ') != std::string::npos && line.find(' ') > 0) {
      name = line.substr(0, line.find(' '));
      rest = line.substr(line.find(' ') + 1);
    }
    size_t mark = rest.find('\x04');
    // There must be text on both sides of the 0x04 byte. What follows it is required but not
    // returned, and an empty line is reported as well.
    if (name.empty() || mark == std::string::npos || mark == 0 || mark + 1 >= rest.size()) {
      faults->push_back("a line it passes over: " + line);
      continue;
    }
    std::string desc = rest.substr(0, mark), joined;
    for (size_t i = 0; i < desc.size(); ++i) {
      // Turns a written backslash and n into a line break. At the last character compare sees just
      // one, so it neither matches nor reads past the end.
      if (desc.compare(i, 2, "\\n") == 0) {
        joined += '\n';
        ++i;
      } else {
        joined += desc[i];
      }
    }
    entries.push_back({name, joined});
  }
  return entries;
}

// The imported entries are dropped here and only the faults kept. Board names must match exactly,
// in lower case; any other name goes to the general rules, of which only each fault's text is
// taken.
std::vector<std::string> listing_faults(const std::string& board, const std::string& listing) {
  std::vector<std::string> faults;
  if (board == "icyboard") {
    icbfile_import(listing, &faults);
  } else if (board == "synchronet") {
    addfiles_import(listing, &faults);
  } else if (board == "maximus") {
    fb_import(listing, &faults);
  } else if (board == "enigma") {
    enigma_import(listing, &faults);
  } else {
    for (const board_fault& f : board_rule_violations(listing)) faults.push_back(f.text);
  }
  return faults;
}
