// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/link_counts.h"

#include <gtest/gtest.h>

namespace {

// The magic numbers are written out as the kernel defines them, so that
// a wrong constant in the code does not pass by being compared with itself.
TEST(link_counts, trusts_only_file_systems_that_count_subdirectories) {
  const struct {
    const char* name;
    int64_t fs_type;
    bool exact;
  } cases[] = {
      {"tmpfs", 0x01021994, true},
      {"ext2, ext3, ext4", 0xEF53, true},
      {"xfs", 0x58465342, true},
      {"btrfs (every directory 1)", 0x9123683E, false},
      {"iso9660 (counts a disc may give)", 0x9660, false},
      {"udf", 0x15013346, false},
      {"nfs", 0x6969, false},
      {"fuse", 0x65735546, false},
      {"overlayfs", 0x794c7630, false},
      {"cifs", 0xFF534D42, false},
      {"vfat", 0x4d44, false},
  };
  for (const auto& c : cases) EXPECT_EQ(counts_subdirs(c.fs_type), c.exact) << c.name;
}

}  // namespace
