// SPDX-License-Identifier: GPL-3.0-or-later
// The image a path leads into, found once and kept.
#include "platform/image_path.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// The first proper prefix of `path`, at a "/", that is a regular file; ""
// when a prefix is neither a directory nor a regular file, or none is.
std::string image_prefix(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    struct stat st;
    if (stat(prefix.c_str(), &st) != 0) return "";
    if (S_ISREG(st.st_mode)) return prefix;
    if (!S_ISDIR(st.st_mode)) return "";
  }
  return "";
}

}  // namespace

bool image_paths::in_open(const std::string& path, image_path* where) const {
  where->image.reset();
  where->inner.clear();
  if (!last_) return false;
  const std::string& file = last_->file();
  if (path.size() <= file.size() || !path.starts_with(file) || path[file.size()] != '/')
    return false;
  where->image = last_;
  where->inner = path.substr(file.size() + 1);
  return true;
}

bool image_paths::open(const std::string& path, image_path* where, failure* why) {
  where->image.reset();
  where->inner.clear();
  std::string file = image_prefix(path);
  if (file.empty()) {
    // Kind other, not absent: the path runs through a file, which a sysop
    // is told about rather than have it passed over as a missing list.
    *why = failure::system(failure::kind::other, "open", path, ENOTDIR);
    return false;
  }
  std::shared_ptr<iso_image> opened = iso_image::open(file, why, names_);
  if (!opened) return false;
  last_ = opened;
  searched_dir_.reset();
  where->image = std::move(opened);
  where->inner = path.substr(file.size() + 1);
  return true;
}
