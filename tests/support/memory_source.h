// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes held in memory as the source of a text stream, handed out a few
// at a time so that lines straddle the reader's buffer, and optionally
// failing once they are all given, as a scratched disc fails a read.  It
// counts the bytes it gives, so that a test can bound what a reader reads.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/dos_text.h"

class memory_source : public byte_source {
 public:
  memory_source(std::string bytes, size_t chunk, bool fail_at_end = false)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_end_(fail_at_end) {}

  long read(char* buf, size_t size, failure* why) override {
    if (at_ == bytes_.size() && fail_at_end_) {
      *why = failure::system("read", "memory", EIO);
      return -1;
    }
    size_t n = std::min({size, chunk_, bytes_.size() - at_});
    bytes_.copy(buf, n, at_);
    at_ += n;
    given_ += n;
    return static_cast<long>(n);
  }

  int64_t seek(int64_t offset, int whence) override {
    int64_t size = static_cast<int64_t>(bytes_.size());
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_END ? size : static_cast<int64_t>(at_);
    if (offset < -base || offset > size - base) return -1;
    at_ = static_cast<size_t>(base + offset);
    return base + offset;
  }

  // The bytes read so far.
  size_t given() const { return given_; }

 private:
  std::string bytes_;
  size_t chunk_;
  bool fail_at_end_;
  size_t at_ = 0;
  size_t given_ = 0;
};
