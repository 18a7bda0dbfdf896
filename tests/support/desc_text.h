// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptions made to measure for the tests of the wrapping, and the
// characters of one picked out, both counted from 1 as a reader counts.
#pragma once

#include <string>
#include <vector>

// A description of `len` letters with spaces at the given positions,
// counted from 1 as a reader counts characters.
inline std::string spaced(size_t len, std::vector<size_t> spaces) {
  std::string s;
  for (size_t i = 0; i < len; ++i) s += static_cast<char>('a' + i % 26);
  for (size_t pos : spaces) s[pos - 1] = ' ';
  return s;
}

// The characters `from` to `to` of `s`, counted from 1; "" when from > to.
inline std::string chars(const std::string& s, size_t from, size_t to) {
  return from > to ? "" : s.substr(from - 1, to - from + 1);
}
