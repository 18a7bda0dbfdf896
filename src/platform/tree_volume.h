// SPDX-License-Identifier: GPL-3.0-or-later
// A directory tree of this machine as a volume: a disc mounted, or any
// directory.  A path on it is a path of this machine, as given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/disc_root.h"
#include "platform/held_dirs.h"
#include "platform/link_counts.h"
#include "platform/local_clock.h"
#include "platform/volume.h"

class tree_dir;

// Gives a directory out as its names read once, with a hash by folded
// spelling, and the directory held open so that its entries are stat'ed
// relative to it.  The directory given out last is kept and given again;
// a search of it reads it again once it has changed.  A directory held
// is given out again, its index and descriptor as they were, and searched
// as the one given out last is.
class tree_volume : public volume {
 public:
  tree_volume();
  // With room for `held_bytes` of directories held, and `held_count` of
  // them (their descriptors stay open).
  tree_volume(size_t held_bytes, size_t held_count);
  ~tree_volume() override;

  // Fails with the errno of the open: ENOENT, ENOTDIR, EACCES, ...
  std::shared_ptr<volume_dir> dir(std::string_view path, failure* why) override;
  bool hold(std::string_view path) override;

  // The name as the directory's index spells it when the index holds one
  // name folding like it; else the exact name, and when it does not
  // exist a name that differs in case.  Fails with ENOTDIR (kind other)
  // when a component of the path is a file.
  std::unique_ptr<byte_source> open(std::string_view dir_path, std::string_view name,
                                    failure* why) override;

  // Where the disc begins: a link on the tree is followed only to a place
  // on the disc.
  disc_root& root() { return root_; }

 private:
  std::shared_ptr<tree_dir> at(std::string_view path, failure* why);

  disc_root root_;
  local_clock clock_;  // the dates of every directory's entries
  link_counts links_;  // whether a directory's link count tells its subdirectories
  uint64_t basis_;  // of the names' hashes, drawn once per volume
  std::shared_ptr<tree_dir> last_;
  held_dirs held_;
};

// `name` in the directory `dir` of a tree: "dir/name", or "/name" in the
// root.
std::string path_in(std::string_view dir, std::string_view name);
