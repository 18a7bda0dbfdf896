// SPDX-License-Identifier: GPL-3.0-or-later
// The directories a walk comes back to, within their room.
#include "platform/held_dirs.h"

#include <utility>

bool held_dirs::hold(std::string_view path, std::shared_ptr<volume_dir> dir, size_t bytes) {
  size_t c = cost(path, bytes);
  // The subtraction cannot wrap, since bytes_ never passes max_bytes_: with 601 of 1,000 bytes in
  // use, 399 are left and a cost of 601 is refused.
  if (!dir || dirs_.size() >= max_count_ || c > max_bytes_ - bytes_) return false;
  if (!dirs_.try_emplace(std::string(path), held{std::move(dir), c}).second) return false;
  bytes_ += c;
  return true;
}

std::shared_ptr<volume_dir> held_dirs::take(std::string_view path) {
  auto at = dirs_.find(path);
  if (at == dirs_.end()) return nullptr;
  std::shared_ptr<volume_dir> dir = std::move(at->second.dir);
  // Gives back the full cost hold() charged, path and node included, before erase() invalidates
  // the iterator.
  bytes_ -= at->second.bytes;
  dirs_.erase(at);
  return dir;
}
