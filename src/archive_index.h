// SPDX-License-Identifier: GPL-3.0-or-later
// What the readers of archive indexes share: little-endian fields and the
// names of the members that describe an archive.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos_rules.h"

inline uint16_t le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline uint32_t le32(std::string_view b, size_t at) {
  return le16(b, at) | uint32_t{le16(b, at + 2)} << 16;
}

inline uint64_t le64(std::string_view b, size_t at) {
  return le32(b, at) | uint64_t{le32(b, at + 4)} << 32;
}

// Which describing member `name` is, ASCII case ignored: 1 FILE_ID.DIZ,
// 2 DESC.SDI, 0 neither (a name in a folder is neither).
inline int desc_member_kind(std::string_view name) {
  return folded_equal(name, "FILE_ID.DIZ") ? 1 : folded_equal(name, "DESC.SDI") ? 2 : 0;
}
