// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/area_codes.h"

#include <map>
#include <set>
#include <string_view>

namespace {

// The name in upper case, with only the characters a code holds.
std::string code_part(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') out += c;
  }
  return out;
}

// The path's last names that fit `width`, or the last one cut to it.
std::string base_code(std::string_view rel, size_t width) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t slash = rel.find('/', start);
    std::string part = code_part(rel.substr(start, slash - start));
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.empty()) return "AREA";
  std::string code = parts.back().substr(0, width);
  for (size_t i = parts.size() - 1; i-- > 0;) {
    if (parts[i].size() + 1 + code.size() > width) break;
    code = parts[i] + "_" + code;
  }
  return code;
}

}  // namespace

std::vector<std::string> area_codes(const std::vector<std::string>& rels, size_t width) {
  std::vector<std::string> codes;
  std::set<std::string> taken;  // every code is upper case already
  std::map<std::string, unsigned long> next_number;  // for each base, the number to try next
  for (const std::string& rel : rels) {
    std::string base = base_code(rel, width);
    std::string code = base;
    // A base goes on from the number it reached: many paths of one base
    // cost no more than as many bases.
    for (unsigned long& n = next_number.try_emplace(base, 2).first->second; taken.count(code);) {
      std::string tail = "_" + std::to_string(n++);
      code = base.substr(0, width - tail.size()) + tail;
    }
    taken.insert(code);
    codes.push_back(code);
  }
  return codes;
}
