// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_bytes.h"

#include <algorithm>

std::string_view archive_bytes::at(int64_t offset, size_t n) {
  if (offset < 0 || offset > size_) return {};
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  if (held_at_ >= 0 && offset >= held_at_ &&
      offset + static_cast<int64_t>(n) <= held_at_ + static_cast<int64_t>(held_.size()))
    return std::string_view(held_).substr(static_cast<size_t>(offset - held_at_), n);
  held_.resize(n);
  held_at_ = -1;
  failure why;
  long got = n == 0 ? 0 : bytes_.read_at(offset, held_.data(), n, &why);
  if (got < 0) return {};
  read_ += static_cast<uint64_t>(got);
  held_.resize(static_cast<size_t>(got));
  held_at_ = offset;
  return held_;
}
