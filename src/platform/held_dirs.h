// SPDX-License-Identifier: GPL-3.0-or-later
// Directories a walk has read and will come back to, kept by their paths
// until then, so that each is read once.  The room is bounded: a disc of
// tens of thousands of directories keeps what fits, and the rest are read
// again when asked for.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/volume.h"

class held_dirs {
 public:
  // At most `max_bytes` of the directories' memory, as their volume
  // counts it, and at most `max_count` directories: on a tree each keeps
  // a descriptor open.
  held_dirs(size_t max_bytes, size_t max_count) : max_bytes_(max_bytes), max_count_(max_count) {}

  // Keeps `dir`, of `bytes`, for `path`.  False, keeping nothing, when
  // `path` is held already or the directory would pass either bound.
  bool hold(std::string_view path, std::shared_ptr<volume_dir> dir, size_t bytes);

  // The directory held for `path`, held no longer; null when none is.
  std::shared_ptr<volume_dir> take(std::string_view path);

  size_t bytes() const { return bytes_; }
  size_t count() const { return dirs_.size(); }

 private:
  struct held {
    std::shared_ptr<volume_dir> dir;
    size_t bytes;
  };
  // What a directory costs here besides its own memory: its path and the
  // map's node.
  static size_t cost(std::string_view path, size_t bytes) { return bytes + path.size() + 96; }

  size_t max_bytes_;
  size_t max_count_;
  size_t bytes_ = 0;
  std::map<std::string, held, std::less<>> dirs_;
};
