// SPDX-License-Identifier: GPL-3.0-or-later
// An image file as a volume: its ISO 9660 directories as a mount shows
// them, or as DOS shows them in a CD-ROM drive.  A path on it is a path inside the image: "" is its
// root, "A/B" a directory below.
#pragma once

#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/iso_image.h"
#include "platform/volume.h"

class image_volume : public volume {
 public:
  explicit image_volume(std::shared_ptr<iso_image> image) : image_(std::move(image)) {}

  // Opens the image `file` to show its `names`; null with the reason in
  // `why` as iso_image::open gives it.
  static std::unique_ptr<image_volume> open(const std::string& file, image_names names,
                                            failure* why);

  const std::string& file() const { return image_->file(); }

  // Fails with ENOENT (kind absent) when there is no such directory, kind
  // damaged with the block where the image is damaged.
  std::shared_ptr<volume_dir> dir(std::string_view path, failure* why) override;

 private:
  std::shared_ptr<iso_image> image_;
  std::string last_path_;
  std::shared_ptr<volume_dir> last_;
};

// The first proper prefix of `path`, at a "/", that is a regular file: the
// image a path of the tree leads into.  "" when a prefix is neither a
// directory nor a regular file, or none is.
std::string image_prefix(const std::string& path);
