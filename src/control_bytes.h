// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a terminal takes for a command rather than a character.
#pragma once

#include <string_view>

// True for a byte below the blank (NUL and tab among them) or DEL.
inline bool is_control(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

// True when `text` holds a control character.
bool has_control(std::string_view text);
