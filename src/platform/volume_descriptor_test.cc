// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volume_descriptor.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The block is zero except for the fields the checks read, so a case differs from a valid
// descriptor only in what its arguments change.
std::string descriptor(uint8_t type, char version, const char* escapes) {
  std::string b(2048, '\0');
  b[0] = static_cast<char>(type);
  b.replace(1, 5, "CD001");
  b[6] = version;
  // Replaces as many bytes as it inserts, so the block keeps its 2048 bytes: "%/E" overwrites
  // bytes 88 to 90.
  b.replace(88, std::char_traits<char>::length(escapes), escapes);
  return b;
}

// The block filled with 1 has a matching type and version, so only the comparison with "CD001" can
// reject it.
TEST(volume_descriptor, type_magic_and_version) {
  struct {
    const char* name;
    std::string block;
    bool primary, joliet;
  } cases[] = {
      {"primary", descriptor(1, 1, ""), true, false},
      {"primary of version 2", descriptor(1, 2, ""), false, false},
      {"no magic", std::string(2048, '\1'), false, false},
      {"Joliet level 1", descriptor(2, 1, "%/@"), false, true},
      {"Joliet level 2", descriptor(2, 1, "%/C"), false, true},
      {"Joliet level 3", descriptor(2, 1, "%/E"), false, true},
      {"Joliet of version 2", descriptor(2, 2, "%/E"), false, false},
      {"supplementary of another set", descriptor(2, 1, "%/F"), false, false},
      {"escapes on a primary", descriptor(1, 1, "%/E"), true, false},
  };
  for (const auto& c : cases) {
    // A failed expectation does not end the loop, so the row's name tells which case broke.
    EXPECT_EQ(is_volume_descriptor(c.block.data(), vd_primary), c.primary) << c.name;
    EXPECT_EQ(is_joliet_descriptor(c.block.data()), c.joliet) << c.name;
  }
}

}  // namespace
