// SPDX-License-Identifier: GPL-3.0-or-later
// Which image file a path leads into.  A path whose proper prefix is a
// regular file goes on inside that file as inside a directory: the
// directory search and the text files both reach an image that way.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/iso_image.h"

struct image_path {
  std::shared_ptr<iso_image> image;  // null: the path belongs to the tree
  std::string inner;                 // the rest of the path, inside the image
};

// Resolves `path`.  A path into the image opened last is known by its start
// alone, at no system call.  Any other path is first handed to `try_tree`,
// which returns 0 or the errno it failed with; only a failure with ENOTDIR
// (a component is no directory) makes the first proper prefix that is a
// regular file be opened as an image and kept in place of the last one, so
// an ordinary tree pays nothing for images.  Returns 0 with `where->image`
// set, or null when the tree took the path; otherwise the errno of the
// tree, ENOTDIR when no image holds the path, or that of the image.
int resolve_path(const std::string& path, const std::function<int()>& try_tree, image_path* where);
