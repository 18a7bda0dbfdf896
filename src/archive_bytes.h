// SPDX-License-Identifier: GPL-3.0-or-later
// An archive's bytes as its readers ask for them: a range is served from
// the piece of the file read last when that holds it, and read otherwise,
// so that a small archive costs one read whatever is asked of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_source.h"

class archive_bytes {
 public:
  // `bytes`, of `size` bytes, must outlive this.
  archive_bytes(byte_source& bytes, int64_t size) : bytes_(bytes), size_(size) {}

  int64_t size() const { return size_; }

  // The `n` bytes at `offset`, or fewer where the file ends first; empty
  // for a place outside the file or a failed read.  Valid until the next
  // call.
  std::string_view at(int64_t offset, size_t n);

  // The bytes read from the file so far.
  uint64_t bytes_read() const { return read_; }

 private:
  byte_source& bytes_;
  int64_t size_;
  std::string held_;      // a piece of the file
  int64_t held_at_ = -1;  // where it starts in the file
  uint64_t read_ = 0;
};
