// SPDX-License-Identifier: GPL-3.0-or-later
// The image a path leads into, found once and kept.
#include "platform/image_path.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// Only one image is kept open; a walk reads one disc at a time.
std::shared_ptr<iso_image>& last_image() {
  static std::shared_ptr<iso_image> image;
  return image;
}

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

// The image opened last, when `path` lies inside it.
bool in_last_image(const std::string& path, image_path* where) {
  const std::shared_ptr<iso_image>& image = last_image();
  if (!image) return false;
  const std::string& file = image->file();
  if (path.size() <= file.size() || !path.starts_with(file) || path[file.size()] != '/')
    return false;
  where->image = image;
  where->inner = path.substr(file.size() + 1);
  return true;
}

}  // namespace

int resolve_path(const std::string& path, const std::function<int()>& try_tree, image_path* where) {
  where->image.reset();
  where->inner.clear();
  if (in_last_image(path, where)) return 0;
  int err = try_tree();
  if (err != ENOTDIR) return err;
  std::string file = image_prefix(path);
  if (file.empty()) return ENOTDIR;
  std::shared_ptr<iso_image> opened = iso_image::open(file);
  if (!opened) return errno;
  last_image() = opened;
  where->image = std::move(opened);
  where->inner = path.substr(file.size() + 1);
  return 0;
}
