// SPDX-License-Identifier: GPL-3.0-or-later
// Which image file a path leads into.  A path whose proper prefix is a
// regular file goes on inside that file as inside a directory: the
// directory search and the text files both reach an image that way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/iso_image.h"

struct image_path {
  std::shared_ptr<iso_image> image;  // null: the path belongs to the tree
  std::string inner;                 // the rest of the path, inside the image
};

// The image a run's paths led into last, kept open: a walk reads one disc
// at a time.  A caller first asks in_open(); when the path is not inside
// that image it tries the tree, and only if the tree says a component is
// no directory does it ask open(), so an ordinary tree pays nothing for
// images.
class image_paths {
 public:
  // True, with `where` set, when `path` lies inside the image opened last;
  // costs no system call.
  bool in_open(const std::string& path, image_path* where) const;

  // Opens the first proper prefix of `path` that is a regular file as an
  // image, keeps it in place of the last one and sets `where`.  False with
  // the reason in `why` when no prefix is a regular file (ENOTDIR) or the
  // file is no image that can be read.
  bool open(const std::string& path, image_path* where, failure* why);

  // The directory of the open image that a search took last, known by its
  // whole path (the image file, "/", the path inside it): the searches of
  // one list all go to one directory, and take it from here without its
  // path being resolved again.  Null for any other path.
  const std::shared_ptr<const iso_dir>* searched(std::string_view dir_path) const {
    return searched_dir_ && dir_path == searched_path_ ? &searched_dir_ : nullptr;
  }
  void remember_searched(std::string_view dir_path, std::shared_ptr<const iso_dir> dir) {
    searched_path_.assign(dir_path);
    searched_dir_ = std::move(dir);
  }
  uint64_t device() const { return last_ ? last_->device() : 0; }

  // Which names the images opened from now on show: a mount's unless set.
  void show_names(image_names names) { names_ = names; }

 private:
  image_names names_ = image_names::mount;
  std::shared_ptr<iso_image> last_;
  std::string searched_path_;  // inside `last_`
  std::shared_ptr<const iso_dir> searched_dir_;
};
