// SPDX-License-Identifier: GPL-3.0-or-later
// A source of bytes: a file of a volume, on the tree or inside an image,
// as a text stream or an archive reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/failure.h"

class byte_source {
 public:
  virtual ~byte_source() = default;
  // Fills up to `size` bytes; returns the count, 0 at the end, or -1 with
  // the reason in `why`.
  virtual long read(char* buf, size_t size, failure* why) = 0;
  // Moves to `offset` from the start, the current place or the end
  // (SEEK_SET, SEEK_CUR, SEEK_END), never past the end; returns the new
  // place, or -1 when the source cannot go there.
  virtual int64_t seek(int64_t offset, int whence) {
    (void)offset, (void)whence;
    return -1;
  }
  // Fills up to `size` bytes from `offset`, the place reading goes on from
  // undefined after it: the count, short only at the end, or -1 (a place
  // the source cannot go to, or a failed read, the reason in `why`).
  virtual long read_at(int64_t offset, char* buf, size_t size, failure* why) {
    if (seek(offset, SEEK_SET) != offset) return -1;
    size_t got = 0;
    for (long n; got < size && (n = read(buf + got, size - got, why)) != 0; got += static_cast<size_t>(n))
      if (n < 0) return -1;
    return static_cast<long>(got);
  }
};
