// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_bytes.h"

#include <algorithm>

namespace {

// Whether the range [at, at + size) lies in [held_at, held_at + held).
bool within(int64_t at, size_t size, int64_t held_at, size_t held) {
  return held_at >= 0 && at >= held_at &&
         at + static_cast<int64_t>(size) <= held_at + static_cast<int64_t>(held);
}

}  // namespace

std::string_view archive_bytes::at(int64_t offset, size_t n) {
  if (offset < 0 || offset > size_) return {};
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  bool counted = within(offset, n, asked_at_, asked_size_);
  if (!within(offset, n, held_at_, held_)) {
    int64_t from = size_ <= whole_file ? 0 : offset;
    size_t want = size_ <= whole_file ? static_cast<size_t>(size_) : n;
    if (want > room_) {
      buf_.reset(new char[want]);
      room_ = want;
    }
    held_ = 0;
    held_at_ = -1;
    failure why;
    long got = want == 0 ? 0 : bytes_.read_at(from, buf_.get(), want, &why);
    if (got < 0) return {};
    held_ = static_cast<size_t>(got);
    held_at_ = from;
  }
  // A file that turned out shorter than its size said gives what it has.
  int64_t end = held_at_ + static_cast<int64_t>(held_);
  if (offset > end) return {};
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), end - offset));
  if (!counted) {
    read_ += n;
    asked_at_ = offset;
    asked_size_ = n;
  }
  return {buf_.get() + (offset - held_at_), n};
}
