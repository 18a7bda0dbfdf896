// SPDX-License-Identifier: GPL-3.0-or-later
// Which file systems count a directory's subdirectories in its links.
#include "platform/link_counts.h"

#include <linux/magic.h>
#include <sys/vfs.h>

bool counts_subdirs(int64_t fs_type) {
  switch (fs_type) {
    case TMPFS_MAGIC:
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 share it
    case XFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool link_counts::exact(uint64_t dev, int dirfd) {
  if (known_ && dev == dev_) return exact_;
  struct statfs fs;
  known_ = true;
  dev_ = dev;
  exact_ = fstatfs(dirfd, &fs) == 0 && counts_subdirs(static_cast<int64_t>(fs.f_type));
  return exact_;
}
