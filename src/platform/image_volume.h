// SPDX-License-Identifier: GPL-3.0-or-later
// An image file as a volume: its ISO 9660 directories as a mount shows
// them, or as DOS shows them in a CD-ROM drive.  A path on it is a path inside the image: "" is its
// root, "A/B" a directory below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/held_dirs.h"
#include "platform/iso_image.h"
#include "platform/volume.h"

class image_volume : public volume {
 public:
  // With room for `held_bytes` of directories held.
  explicit image_volume(std::shared_ptr<iso_image> image, size_t held_bytes = 512 << 10)
      : image_(std::move(image)), held_(held_bytes, SIZE_MAX) {}

  // Opens the image `file` to show its `names`; null with the reason in
  // `why` as iso_image::open gives it.
  static std::unique_ptr<image_volume> open(const std::string& file, image_names names,
                                            failure* why);

  const std::string& file() const { return image_->file(); }

  // Fails with ENOENT (kind absent) when there is no such directory, kind
  // damaged with the block where the image is damaged.
  std::shared_ptr<volume_dir> dir(std::string_view path, failure* why) override;
  bool hold(std::string_view path) override;

 private:
  std::shared_ptr<iso_image> image_;
  std::string last_path_;
  std::shared_ptr<volume_dir> last_;
  held_dirs held_;
};

// The first proper prefix of `path`, at a "/", that is a regular file: the
// image a path of the tree leads into.  "" when a prefix is neither a
// directory nor a regular file, or none is.
std::string image_prefix(const std::string& path);
