// SPDX-License-Identifier: GPL-3.0-or-later
// The 2048-byte data blocks of a CD-ROM image file, numbered as the disc's
// own directory records number them, whatever the file keeps around them:
// a plain image holds nothing else, a raw one (BIN/CUE, cdrdao TOC, Nero,
// CloneCD, Alcohol) wraps each block in its sector's sync, header, error
// codes and perhaps subchannel bytes.  Which layout a file has is found by
// its sheet (cue_sheet, toc_sheet) or by its content (image_probe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/track_layout.h"

class block_reader {
 public:
  virtual ~block_reader() = default;

  // Opens the data track of `file`: a .cue or .toc by what the sheet says,
  // a .ccd or .mds by the image file beside it, a .bin by the cue sheet
  // beside it that names it, and anything else (a .bin without a sheet
  // too) by its content.  Null with `why` set, the reason in words: kind
  // other when the file is no image at all (not a regular file, no track
  // found in its content), kind damaged when a sheet or the file it names
  // is refused.  Nothing is opened that could block: a FIFO or a device is
  // refused by its stat.
  static std::unique_ptr<block_reader> open(const std::string& file, failure* why);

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
  // `need` bytes arrived: an image cut inside its last block still gives
  // the part it holds.
  virtual bool read(uint32_t lsn, uint32_t count, size_t need, char* buf) const = 0;

  // The primary volume descriptor, block first() + 16, as the open read it
  // once; null when the track ends inside it.
  const char* descriptor() const { return descriptor_whole_ ? descriptor_ : nullptr; }

  // Reads block first() + 16 and keeps it; false when it is no primary
  // volume descriptor.  The open calls it once.  A track cut inside the
  // block still passes when the descriptor's first bytes are there: it
  // has a volume, just not one that can be read.
  bool read_descriptor();

 protected:
  block_reader(uint32_t first, uint32_t end) : first_(first), end_(end) {}

 private:
  uint32_t first_;
  uint32_t end_;
  bool descriptor_whole_ = false;
  char descriptor_[block_size] = {};
};
