// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/block_reader.h"

namespace {

uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The primary volume descriptor in block 16 of the data track: type 1,
// "CD001", version 1.  Its volume id takes bytes 40-71, blank-padded; the
// volume's size is its block count (bytes 80-83, little-endian first) times
// its block size (bytes 128-129).
bool image_identity(const std::string& file, disc_identity* id, failure* why) {
  std::unique_ptr<block_reader> blocks = block_reader::open(file, why);
  if (!blocks) return false;
  unsigned char pvd[block_size];
  if (!blocks->read(blocks->first() + 16, 1, block_size, reinterpret_cast<char*>(pvd)) ||
      pvd[0] != 1 || memcmp(pvd + 1, "CD001", 5) != 0 || pvd[6] != 1) {
    *why = failure::image(failure::kind::other, "read", file, "not a disc image zentraf reads");
    return false;
  }
  std::string_view volume(reinterpret_cast<const char*>(pvd + 40), 32);
  size_t end = volume.find_last_not_of(std::string_view(" \0", 2));
  id->what = disc_identity::kind::image;
  id->source.assign(volume.substr(0, end == std::string_view::npos ? 0 : end + 1));
  id->size = uint64_t{le32(pvd + 80)} * (pvd[128] | (pvd[129] << 8));
  id->device = id->inode = 0;
  return true;
}

}  // namespace

bool find_disc_identity(const std::string& root, disc_identity* id, failure* why) {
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
