// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_root.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// `path` with every link resolved, "" when it cannot be.
std::string resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.empty() ? "." : path.c_str(), nullptr),
                                              free);
  return real ? std::string(real.get()) : std::string();
}

// `path` made absolute against the working directory, its empty and "."
// components dropped; "" when it holds ".." (which only the resolution
// can place) or the working directory is unknown.
std::string lexical(const std::string& path) {
  std::string out;
  if (path.empty() || path[0] != '/') {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), free);
    if (!cwd) return "";
    out = cwd.get();
  }
  for (size_t at = 0; at <= path.size();) {
    size_t end = std::min(path.find('/', at), path.size());
    std::string_view part(path.data() + at, end - at);
    if (part == "..") return "";
    if (!part.empty() && part != ".") {
      if (out != "/") out += '/';
      out.append(part);
    }
    at = end + 1;
  }
  return out.empty() ? "/" : out;
}

// Whether `path` has a ".." component.
bool has_dot_dot(std::string_view path) {
  for (size_t at = 0; at <= path.size();) {
    size_t end = std::min(path.find('/', at), path.size());
    if (path.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

// A root inside an image ("cd.iso/SUB") resolves as far as the image file:
// a tree path never lies below a file, so no link of the tree is taken for
// one of the disc's.
void disc_root::set(const std::string& path) {
  std::string at = path;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  given_ = at;
  for (;;) {
    real_ = resolved(at);
    if (!real_.empty()) break;
    size_t slash = at.rfind('/');
    if (slash == std::string::npos) {
      real_ = resolved(".");
      break;
    }
    at.resize(slash == 0 ? 1 : slash);
  }
  given_plain_ = at == given_ && lexical(given_) == real_;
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

// The path is checked by its spelling alone, so the only system call is
// the open.
int disc_root::open_dir(const std::string& path, int flags, bool* on_disc) const {
  *on_disc = real_.empty();
  if (*on_disc || !given_plain_) return open(path.c_str(), flags);
  std::string_view rest = path;
  bool below = given_ == "/" ? rest.starts_with('/')
                             : rest.starts_with(given_) &&
                                   (rest.size() == given_.size() || rest[given_.size()] == '/');
  if (below && !has_dot_dot(rest.substr(given_ == "/" ? 0 : given_.size()))) {
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    if (fd >= 0) {
      *on_disc = true;
      return fd;
    }
    // A link on the way, a kernel without openat2, a directory missing:
    // the plain open gives the errno the path itself gives.
  }
  return open(path.c_str(), flags);
}
