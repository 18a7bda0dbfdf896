// SPDX-License-Identifier: GPL-3.0-or-later
// Where a disc mounted as a tree begins, so that nothing on it leads the
// run off it: a symbolic link on a disc (one a Rock Ridge disc carries, say
// ETC -> /etc) names this machine's files, which must not be listed, read
// or published.  A sheet's directory is held to the same way: the files a
// sheet names must lie in it.
#pragma once

#include <string>
#include <string_view>

class disc_root {
 public:
  // Takes `path` as the disc's root, its links resolved: the longest part
  // of it that can be resolved, when the rest lies inside an image file.
  // Until then, everything lies on the disc.
  void set(const std::string& path);

  // True when `resolved`, a path without a link left in it, is the root
  // or lies below it, compared by whole components.
  bool holds(std::string_view resolved) const;

  // True when the file `path` names lies on the disc once its links are
  // resolved; false when it cannot be resolved.
  bool holds_path(const std::string& path) const;

  // True when the open file `fd`, opened as `path`, lies on the disc:
  // where the kernel says the descriptor leads, so that what was checked
  // is what was opened (by `path` where the kernel does not say).
  bool holds_open(int fd, const std::string& path) const;

  // Opens the directory `path` with `flags` (O_DIRECTORY among them) and
  // sets `*on_disc` when the open itself proves it lies on the disc: the
  // path is the root as set() was given it, which no link led to, and
  // below it names without "..", which the kernel resolved without a link
  // (openat2).  A path that a link or another spelling of the root leads
  // along is opened as it is, `*on_disc` false, for the caller to check
  // what it reads there.  -1, errno set, when the directory cannot be
  // opened.
  int open_dir(const std::string& path, int flags, bool* on_disc) const;

 private:
  std::string real_;   // no "/" at its end but for "/" itself; "" when unset
  std::string given_;  // the root as set() was given it, no "/" at its end
  bool given_plain_ = false;  // `given_` names `real_` without a link or ".."
};
