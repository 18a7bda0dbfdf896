// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volume_descriptor.h"

#include <cstring>

bool is_volume_descriptor(const char* p, uint8_t type) {
  return static_cast<uint8_t>(p[0]) == type && memcmp(p + 1, "CD001", 5) == 0 && p[6] == 1;
}

// Joliet names the UCS-2 level in the first escape sequence: "%/@", "%/C"
// or "%/E".  The rest of the 32-byte field is not looked at; discs pad it
// with zeros or spaces.
bool is_joliet_descriptor(const char* p) {
  constexpr size_t escapes = 88;
  if (!is_volume_descriptor(p, vd_supplementary)) return false;
  const char* e = p + escapes;
  return e[0] == '%' && e[1] == '/' && (e[2] == '@' || e[2] == 'C' || e[2] == 'E');
}
