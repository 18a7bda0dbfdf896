// SPDX-License-Identifier: GPL-3.0-or-later
// What tells one disc from another from run to run, so that a run knows
// which listings of a listing directory an earlier run of the same disc
// wrote.
#pragma once

#include <cstdint>
#include <string>

#include "platform/failure.h"

struct disc_identity {
  enum class kind { tree, image };
  kind what = kind::tree;
  // An image: the volume id its volume descriptor gives, trailing blanks
  // cut.  A tree: the real path of its root, links resolved.
  std::string source;
  uint64_t size = 0;    // an image: the volume's size in bytes
  uint64_t device = 0;  // a tree: the device and inode of its root
  uint64_t inode = 0;

  bool operator==(const disc_identity&) const = default;
};

// The identity of the disc at `root`, the <cd-root> as given: an image
// file is known by its volume, wherever the file lies and whatever
// container holds it, and a tree by where it is mounted.  False, the
// reason in `why`, when the root is neither a directory nor an image that
// can be read.
bool find_disc_identity(const std::string& root, disc_identity* id, failure* why);
