// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a tree's directories tell by their link count that they have
// no subdirectories: on most Linux file systems a directory's count is 2
// (its name and its ".") plus one for each subdirectory's "..", so a walk
// need not read a directory of count 2 to learn that nothing lies below
// it.  Others report 1, or whatever they like: btrfs, the CD-ROM file
// systems (whose counts a disc itself may give), network and FUSE ones.
#pragma once

#include <cstdint>

// True for the file systems, by statfs()'s f_type, whose directories'
// link counts are exact as above: tmpfs, ext2 to ext4 and XFS.
bool counts_subdirs(int64_t fs_type);

// The answer of counts_subdirs() for one device at a time, asked of the
// system once for each device met in a row.
class link_counts {
 public:
  // Whether the directory open as `dirfd` on device `dev` lies on a file
  // system whose link counts are exact.
  bool exact(uint64_t dev, int dirfd);

 private:
  bool known_ = false;
  uint64_t dev_ = 0;
  bool exact_ = false;
};
