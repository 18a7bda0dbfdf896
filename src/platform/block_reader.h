// SPDX-License-Identifier: GPL-3.0-or-later
// The 2048-byte data blocks of a CD-ROM image file, numbered as the disc's
// own directory records number them, whatever the file keeps around them:
// a plain image holds nothing else, a raw one (BIN/CUE, cdrdao TOC) wraps
// each block in its sector's sync, header and error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr size_t block_size = 2048;

class block_reader {
 public:
  virtual ~block_reader() = default;

  // Opens `file`: read as it stands when its block 16 is a volume
  // descriptor, otherwise through libcdio when its name ends in .cue,
  // .bin (with its .cue beside it) or .toc and its first data track is
  // MODE1 or MODE2 Form 1.  Null with errno ENOTDIR when it is neither.
  static std::unique_ptr<block_reader> open(const std::string& file);

  // The blocks of the data track: [first(), end()).  The volume
  // descriptor is block first() + 16.
  uint32_t first() const { return first_; }
  uint32_t end() const { return end_; }

  // True when blocks [lsn, lsn + count) all lie inside the data track.
  bool holds(uint64_t lsn, uint64_t count) const {
    return lsn >= first_ && lsn <= end_ && count <= end_ - lsn;
  }

  // Reads blocks [lsn, lsn + count) into `buf`, which has room for all of
  // them.  True when they lie inside the data track and at least the first
  // `need` bytes arrived: a plain image cut inside its last block still
  // gives the part it holds.
  virtual bool read(uint32_t lsn, uint32_t count, size_t need, char* buf) const = 0;

 protected:
  block_reader(uint32_t first, uint32_t end) : first_(first), end_(end) {}

 private:
  uint32_t first_;
  uint32_t end_;
};
