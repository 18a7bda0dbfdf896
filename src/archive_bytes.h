// SPDX-License-Identifier: GPL-3.0-or-later
// An archive's bytes as its readers ask for them: a range is served from
// the piece of the file read last when that holds it, and read otherwise.
// An archive of at most whole_file bytes is read whole at the first
// range asked, so that it costs one read whatever is asked of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

  // The bytes the readers' ranges cost so far, as if each range missing
  // from the one asked last were read alone: what a run's budget counts,
  // the same whether a small archive was read whole or not.
  uint64_t bytes_read() const { return read_; }

  // An archive this small is read whole: the largest that the readers'
  // first ranges (a ZIP's tail, an LHA's first headers) do not hold in
  // most archives made for boards, and little enough memory.
  static constexpr int64_t whole_file = 64 * 1024;

 private:
  byte_source& bytes_;
  int64_t size_;
  // A piece of the file: `held_` of its bytes in a buffer of `room_`,
  // which is not cleared before a read fills it.
  std::unique_ptr<char[]> buf_;
  size_t room_ = 0;
  size_t held_ = 0;
  int64_t held_at_ = -1;  // where it starts in the file
  int64_t asked_at_ = -1;  // the range asked last, for the count
  size_t asked_size_ = 0;
  uint64_t read_ = 0;
};
