// SPDX-License-Identifier: GPL-3.0-or-later
// DOS name and date rules.
#include "platform/dos_rules.h"

#include <algorithm>
#include <array>

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = folded_char(c);
  return out;
}

// Matches DOS wildcards ignoring ASCII case: "*" any run of characters, "?"
// exactly one.  "*.*" is every name, dot or not, as DOS treats it.  Greedy
// with one backtrack point, so no input makes it slower than
// pattern x name steps.
bool dos_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || folded_char(pattern[p]) == folded_char(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOS dates count from 1980 in 7 bits and times in two-second steps; a
// time outside that range is pinned to its nearer end.  A field too large
// for its bits (a damaged disc's month 13) is cut to them rather than
// spill into its neighbour.
void pack_dos_fields(int year, int month, int day, int hour, int minute, int second,
                     uint16_t* date, uint16_t* time) {
  if (year < 1980) {
    *date = (1 << 5) | 1;
    *time = 0;
  } else if (year > 2107) {
    *date = (127 << 9) | (12 << 5) | 31;
    *time = (23 << 11) | (59 << 5) | 29;
  } else {
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((month & 0x0f) << 5) | (day & 0x1f));
    *time = static_cast<uint16_t>(((hour & 0x1f) << 11) | ((minute & 0x3f) << 5) |
                                  ((second / 2) & 0x1f));
  }
}

void pack_dos_time(local_clock& clock, time_t when, uint16_t* date, uint16_t* time) {
  local_time t = {};
  if (!clock.at(when, &t)) t.year = when < 0 ? 0 : 9999;  // beyond a struct tm: pinned below
  int year = static_cast<int>(std::clamp<int64_t>(t.year, 0, 9999));
  pack_dos_fields(year, t.month, t.day, t.hour, t.minute, t.second, date, time);
}

namespace {

// What each byte is in a DOS name: most may stand anywhere; the dot parts
// the name from its extension; control characters, the space and
// " * + , / : ; < = > ? [ \ ] | may not stand in one.
enum name_byte : uint8_t { plain_byte, dot_byte, bad_byte };
constexpr std::array<uint8_t, 256> dos_name_bytes = [] {
  std::array<uint8_t, 256> kind{};
  for (int c = 0; c <= 0x20; ++c) kind[c] = bad_byte;
  kind[0x7f] = bad_byte;
  for (unsigned char c : std::string_view("\"*+,/:;<=>?[\\]|")) kind[c] = bad_byte;
  kind['.'] = dot_byte;
  return kind;
}();

}  // namespace

// One pass, one table lookup a byte: every list line's name field comes
// through here, and a name has at most 12 bytes.
bool is_dos_name(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t kind = dos_name_bytes[static_cast<unsigned char>(name[i])];
    if (kind == plain_byte) continue;
    if (kind == bad_byte || dot != std::string_view::npos) return false;
    dot = i;
  }
  if (dot == std::string_view::npos) return name.size() <= 8;
  size_t ext = name.size() - dot - 1;
  return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

namespace {

// The bytes that part a path's components, or end a C string.
constexpr std::array<bool, 256> path_bytes = [] {
  std::array<bool, 256> yes{};
  yes['/'] = yes['\\'] = yes[0] = true;
  return yes;
}();

}  // namespace

// A table lookup a byte: find_first_of would look up each character in a
// set, and every record of an image directory comes through here.
bool plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (path_bytes[c]) return false;
  return true;
}
