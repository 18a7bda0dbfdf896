// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/area_readers.h"

#include <set>
#include <sstream>

namespace {

// With nothing but blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased. Only the end is cut, since a blank at the front of a fixed-width field belongs
// to it.
std::string trim_end(std::string s, const char* blanks = " ") {
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// The same set of blanks is handed on to trim_end, whose own default would leave tabs at the end.
std::string trim(const std::string& s, const char* blanks = " \t") {
  size_t start = s.find_first_not_of(blanks);
  return start == std::string::npos ? "" : trim_end(s.substr(start), blanks);
}

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Splits at LF. A last line without one is still given, and a CR stays on its line for the caller
// to deal with.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Faults are added to what the vector already holds, so one vector can gather those of several
// readers. A record with faults is still returned.
std::vector<dir_lst_record> read_dir_lst(const std::string& bytes, std::vector<std::string>* faults) {
  std::vector<dir_lst_record> records;
  if (bytes.size() % 96 != 0) faults->push_back("DIR.LST is no whole number of 96-byte records");
  // Only whole records are read; the bytes of a short tail are reported above and then left alone.
  for (size_t at = 0; at + 96 <= bytes.size(); at += 96) {
    std::string rec = bytes.substr(at, 96);
    // Stops before byte 95, the sort type, whose valid values 0 to 4 are themselves control bytes.
    // Each offending byte adds its own fault, so one record can give several.
    for (size_t i = 0; i < 95; ++i)
      if (static_cast<unsigned char>(rec[i]) < 0x20)
        faults->push_back("record " + std::to_string(at / 96) + " holds a control byte");
    dir_lst_record r{trim_end(rec.substr(0, 30)), trim_end(rec.substr(30, 30)),
                     trim_end(rec.substr(60, 35)), static_cast<unsigned char>(rec[95])};
    if (r.sort_type > 4) faults->push_back("record " + std::to_string(at / 96) + ": sort type " + std::to_string(r.sort_type));
    if (r.dir_path.empty() || r.dsk_path.empty()) faults->push_back("record " + std::to_string(at / 96) + ": an empty path");
    records.push_back(r);
  }
  return records;
}

std::vector<std::string> read_dlpath_lst(const std::string& bytes, std::vector<std::string>* faults) {
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      faults->push_back("DLPATH.LST: a last line without CR LF");
      // Takes the rest as the line; the step of 2 below then goes past the end and the loop stops.
      end = bytes.size();
    }
    std::string line = bytes.substr(at, end - at);
    if (line.size() < 3 || line[1] != ':' || line.back() != '\\')
      faults->push_back("DLPATH.LST: '" + line + "' is no DOS directory path");
    paths.push_back(line);
    at = end + 2;
  }
  return paths;
}

namespace {

// A TOML basic string at the start of `v`, unescaped; false when it is none.
bool toml_basic(const std::string& v, std::string* out) {
  if (v.size() < 2 || v.front() != '"') return false;
  out->clear();
  size_t i = 1;
  for (; i < v.size() && v[i] != '"'; ++i) {
    auto u = static_cast<unsigned char>(v[i]);
    // A raw control byte, tab included, makes the value invalid.
    if (u < 0x20 || u == 0x7f) return false;
    if (v[i] != '\\') {
      *out += v[i];
      continue;
    }
    // Steps onto the character after the backslash; a value that ends in the backslash is refused.
    if (++i == v.size()) return false;
    if (v[i] == '"' || v[i] == '\\') {
      *out += v[i];
    } else if (v[i] == 'u' && i + 4 < v.size()) {
      unsigned cp = static_cast<unsigned>(std::stoul(v.substr(i + 1, 4), nullptr, 16));
      // From 0x80 up a code point would need more than one byte in UTF-8, while the line below
      // appends just one.
      if (cp >= 0x80) return false;  // enough for what a run writes
      *out += static_cast<char>(cp);
      // Moves from the u to the last hex digit; the loop's own step then passes it.
      i += 4;
    } else {
      return false;
    }
  }
  // The loop stops at the first unescaped quote, which must be the last byte. Text after it is
  // refused, and so is a missing quote, where i has reached v.size().
  return i == v.size() - 1;
}

bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte calls for, and 9 marks a byte that
    // cannot lead, such as 0x80 to 0xC1.
    size_t n = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 9;
    // A sequence must end within the string: a lead byte at 5 with n = 2 needs byte 7, so a size
    // of 7 fails. The added 1 lets a plain ASCII byte through at the very end.
    if (n == 9 || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::vector<std::map<std::string, std::string>> read_dir_toml(const std::string& text,
                                                              std::vector<std::string>* faults) {
  std::vector<std::map<std::string, std::string>> areas;
  if (!valid_utf8(text)) faults->push_back("dir.toml is not UTF-8");
  for (const std::string& raw : lines_of(text)) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line == "[[area]]") {
      areas.emplace_back();
      continue;
    }
    size_t eq = line.find('=');
    std::string value;
    // The order of the tests matters: without an equals sign eq + 1 would wrap to 0 and the whole
    // line would be read as the value. An area must be open before areas.back() is used below.
    if (areas.empty() || eq == std::string::npos || !toml_basic(trim(line.substr(eq + 1)), &value)) {
      faults->push_back("dir.toml: a line it cannot take: " + line);
      continue;
    }
    std::string key = trim(line.substr(0, eq));
    // emplace keeps the first value when a key comes again.
    if (!areas.back().emplace(key, value).second) faults->push_back("dir.toml: " + key + " twice");
  }
  // Checked after the whole text is read, as the keys of an area may come in any order. The two
  // sort keys may be absent and are tested only where given.
  for (const auto& a : areas) {
    for (const char* key : {"name", "path", "metadata_path", "password"})
      if (!a.count(key)) faults->push_back(std::string("dir.toml: an area without ") + key);
    static const std::set<std::string> orders = {"NoSort", "FileName", "FileDate"};
    static const std::set<std::string> directions = {"Ascending", "Descending"};
    if (a.count("sort_order") && !orders.count(a.at("sort_order"))) faults->push_back("dir.toml: sort_order");
    if (a.count("sort_direction") && !directions.count(a.at("sort_direction")))
      faults->push_back("dir.toml: sort_direction");
  }
  return areas;
}

std::string synchronet_code(const std::string& section) {
  std::string code;
  for (char c : section) {
    auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x80 || std::string("*?.\\/|<>:\";,%").find(c) != std::string::npos) continue;
    code += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  // Only a code that is too long loses its punctuation. "File_Area-Number_One" gives 20
  // characters, then FILEAREANUMBERONE with 17, and is cut to FILEAREANUMBERON; a code of 16 keeps
  // its underscores.
  if (code.size() > 16) {
    std::string alnum;
    for (char c : code)
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) alnum += c;
    code = alnum;
  }
  return code.substr(0, 16);
}

std::vector<ini_dir> read_dirs_ini(const std::string& text, std::vector<std::string>* faults) {
  std::vector<ini_dir> dirs;
  std::set<std::string> codes;
  for (const std::string& raw : lines_of(text)) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      std::string section = trim(line.substr(1, close - 1));
      dirs.push_back({synchronet_code(section), "", "", ""});
      // Codes are compared after the rule is applied, so "My Files" and "myfiles" clash as
      // MYFILES. The second section is still added and takes the keys that follow it.
      if (!codes.insert(dirs.back().code).second) faults->push_back("dirs.ini: the code " + dirs.back().code + " twice");
      continue;
    }
    size_t eq = line.find('=');
    if (dirs.empty() || eq == std::string::npos) {
      faults->push_back("dirs.ini: a line it cannot take: " + line);
      continue;
    }
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    // Other keys are passed over without a fault, and a key given twice keeps its last value.
    if (key == "description") dirs.back().description = value;
    else if (key == "name") dirs.back().name = value;
    else if (key == "path") dirs.back().path = value;
  }
  // Lengths are counted in bytes and judged once all sections are read, so only the final values
  // count.
  for (const ini_dir& d : dirs) {
    if (d.description.size() > 60) faults->push_back("dirs.ini: description of " + d.code + " too long");
    if (d.name.size() > 25) faults->push_back("dirs.ini: name of " + d.code + " too long");
    if (d.path.size() > 100) faults->push_back("dirs.ini: path of " + d.code + " too long");
    if (d.path.empty()) faults->push_back("dirs.ini: " + d.code + " has no path");
  }
  return dirs;
}

std::vector<std::map<std::string, std::string>> read_filearea_ctl(const std::string& text,
                                                                  std::vector<std::string>* faults) {
  std::vector<std::map<std::string, std::string>> areas;
  bool open = false;
  for (std::string line : lines_of(text)) {
    // The cut is made wherever either sign stands, even within a name or a path, so such a value
    // comes back shortened.
    size_t cut = line.find_first_of("%;");
    if (cut != std::string::npos) line.resize(cut);
    line = trim(line);
    if (line.empty()) continue;
    size_t sp = line.find_first_of(" \t");
    std::string word = lower(line.substr(0, sp));
    std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    if (word == "filearea") {
      // The new area is opened all the same, and the one left unclosed stays in the result with
      // what it has so far.
      if (open) faults->push_back("FILEAREA.CTL: a FileArea inside another");
      if (rest.empty() || rest.find('.') != std::string::npos)
        faults->push_back("FILEAREA.CTL: the area name '" + rest + "'");
      areas.push_back({{"filearea", rest}});
      open = true;
    } else if (word == "end") {
      if (!open || lower(rest) != "filearea") faults->push_back("FILEAREA.CTL: an End it does not expect");
      // Even a wrong End closes the block, so the keywords after it are reported as outside one.
      open = false;
    } else if (!open) {
      faults->push_back("FILEAREA.CTL: '" + line + "' outside a FileArea");
    } else {
      // Keywords are stored in lower case, and one that is repeated keeps its last value. An area
      // exists here, since open is set only after one is added.
      areas.back()[word] = rest;
    }
  }
  if (open) faults->push_back("FILEAREA.CTL: a FileArea without its End");
  return areas;
}

std::vector<na_area> read_filebone_na(const std::string& text, std::vector<std::string>* faults) {
  std::vector<na_area> areas;
  std::set<std::string> titles;
  for (std::string line : lines_of(text)) {
    line = trim_end(line, "\r");
    std::istringstream words(line);
    std::string area, dir, level, flag;
    // A line with too few words leaves the later strings empty, which the test below catches.
    // "Area utils 0 ! Disk tools" gives the directory utils and the title "Disk tools".
    words >> area >> dir >> level >> flag;
    std::string title;
    std::getline(words, title);
    title = trim(title);
    // An empty line fails here too and is reported. The size of level is tested before its first
    // character is read.
    if (area != "Area" || dir.empty() || level.size() != 1 || level[0] < '0' || level[0] > '9' ||
        flag != "!" || title.empty()) {
      faults->push_back("FILEBONE.NA: a line it cannot take: " + line);
      continue;
    }
    if (!titles.insert(lower(title)).second) faults->push_back("FILEBONE.NA: the title " + title + " twice");
    areas.push_back({dir, title});
  }
  return areas;
}
