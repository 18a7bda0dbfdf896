// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images authored for tests with genisoimage or xorriso.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The path of genisoimage on PATH, or "" when it is not installed; a test
// that needs it skips itself with `no_genisoimage`.
std::string genisoimage_path();
inline const char no_genisoimage[] = "genisoimage is not installed (Debian package genisoimage)";

// The ways a disc carries its names: ISO 9660 alone, or with Joliet or
// Rock Ridge names beside the primary ones.  DOS sees the primary names in
// each (--iso-names), so a test of them runs its case on all three.
struct image_flavour {
  const char* name;
  std::vector<std::string> options;  // for author_image
};
inline const image_flavour image_flavours[] = {
    {"plain ISO 9660", {}},
    {"with Joliet", {"-J"}},
    {"with Rock Ridge", {"-R"}},
};

// Authors the image `iso` from the tree `dir` with genisoimage and the extra
// `options` ("-J", "-R", "-hidden", NAME...).  `tz` is the time zone the
// disc is mastered in: genisoimage records local times with their offset.
// Throws std::runtime_error when genisoimage fails.
void author_image(const std::string& dir, const std::string& iso,
                  const std::vector<std::string>& options, const std::string& tz = "UTC");

// The path of xorriso on PATH, or "" when it is not installed.
std::string xorriso_path();
inline const char no_xorriso[] = "xorriso is not installed (Debian package xorriso)";

// The same as author_image with xorriso's mkisofs emulation, which writes
// Rock Ridge names unless told --norock.
void author_image_xorriso(const std::string& dir, const std::string& iso,
                          const std::vector<std::string>& options, const std::string& tz = "UTC");

// The first block of the root directory of `iso`, as its primary volume
// descriptor records it: where a test cuts an image inside a directory.
uint32_t root_dir_block(const std::string& iso);
