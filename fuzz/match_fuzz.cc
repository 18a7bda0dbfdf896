// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the wildcard matcher on arbitrary patterns and names: no crash,
// no runaway time, and the properties every DOS name match has.
#include <cstdlib>
#include <string>

#include "platform/dos_rules.h"

static std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t cut = all.find('\0');
  if (cut == std::string::npos) cut = all.size() / 2;
  std::string pattern = all.substr(0, cut);
  std::string name = all.substr(std::min(cut + 1, all.size()));

  bool match = dos_match(pattern, name);
  // Case never matters.
  if (dos_match(upper(pattern), name) != match) abort();
  if (dos_match(pattern, upper(name)) != match) abort();
  // A name without wildcards matches itself, and "*" and "*.*" match all.
  if (name.find_first_of("*?") == std::string::npos && !dos_match(name, name)) abort();
  if (!dos_match("*", name) || !dos_match("*.*", name)) abort();
  return 0;
}
