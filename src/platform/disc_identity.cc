// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/block_reader.h"
#include "platform/volume_descriptor.h"

namespace {

// The top byte is widened to unsigned before its shift, since as an int a value of 0x80 or more
// would not fit once moved up 24 bits.
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The primary volume descriptor.  Its volume id takes bytes 40-71,
// padded with blanks (or, on some discs, NULs); the volume's size is its
// block count (bytes 80-83, little-endian first) times its block size
// (bytes 128-129).
bool image_identity(const std::string& file, disc_identity* id, failure* why) {
  std::unique_ptr<block_reader> blocks = block_reader::open(file, why);
  if (!blocks) return false;
  char block[block_size];
  if (!blocks->read(blocks->first() + descriptor_block, 1, block_size, block) ||
      !is_volume_descriptor(block, vd_primary)) {
    *why = failure::image(failure::kind::other, "read", file, "not a disc image zentraf reads");
    return false;
  }
  const auto* pvd = reinterpret_cast<const unsigned char*>(block);
  std::string_view volume(block + 40, 32);
  // The set is built with its length, 2, because a bare literal would stop at the NUL and leave
  // NUL padding in place. A field of padding alone gives npos, and so an empty source.
  size_t end = volume.find_last_not_of(std::string_view(" \0", 2));
  id->what = disc_identity::kind::image;
  id->source.assign(volume.substr(0, end == std::string_view::npos ? 0 : end + 1));
  // Widened before the multiplication so that a large volume does not wrap at 32 bits: 24 blocks
  // of 2048 bytes give 49152.
  id->size = uint64_t{le32(pvd + 80)} * (pvd[128] | (pvd[129] << 8));
  // Equality compares every field, so those an image does not use are cleared in case the caller's
  // record held a tree.
  id->device = id->inode = 0;
  return true;
}

}  // namespace

bool find_disc_identity(const std::string& root, disc_identity* id, failure* why) {
  // With its slash kept, "cd1.iso/" would fail in stat as no directory; "/" itself stays.
  std::string path = root;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = failure::system("stat", path, errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return image_identity(path, id, why);
  if (!S_ISDIR(st.st_mode)) {
    *why = failure::image(failure::kind::other, "stat", path, "not a directory or an image");
    return false;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (!real) {
    *why = failure::system("realpath", path, errno);
    return false;
  }
  id->what = disc_identity::kind::tree;
  id->source = real;
  free(real);
  id->size = 0;
  id->device = st.st_dev;
  id->inode = st.st_ino;
  return true;
}
