// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_root.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

// `path` with every link resolved, "" when it cannot be.
std::string resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.empty() ? "." : path.c_str(), nullptr),
                                              free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

// A root inside an image ("cd.iso/SUB") resolves as far as the image file:
// a tree path never lies below a file, so no link of the tree is taken for
// one of the disc's.
void disc_root::set(const std::string& path) {
  std::string at = path;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  for (;;) {
    real_ = resolved(at);
    if (!real_.empty()) return;
    size_t slash = at.rfind('/');
    if (slash == std::string::npos) {
      real_ = resolved(".");
      return;
    }
    at.resize(slash == 0 ? 1 : slash);
  }
}

bool disc_root::holds(std::string_view resolved) const {
  if (real_.empty() || real_ == "/" || resolved == real_) return true;
  return resolved.size() > real_.size() && resolved.starts_with(real_) &&
         resolved[real_.size()] == '/';
}

bool disc_root::holds_path(const std::string& path) const {
  if (real_.empty()) return true;
  std::string at = resolved(path);
  return !at.empty() && holds(at);
}

bool disc_root::holds_open(int fd, const std::string& path) const {
  if (real_.empty()) return true;
  char link[PATH_MAX];
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), link, sizeof link);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof link || link[0] != '/') return holds_path(path);
  return holds(std::string_view(link, static_cast<size_t>(n)));
}
