// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

// Resolves or makes a directory by system calls, turning each failure's errno into `why`; `real`
// is written only on success.
bool real_directory(const std::string& path, std::string* real, failure* why) {
  // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) {
    *why = failure::system("resolve", path, errno);
    return false;
  }
  struct stat st;
  if (stat(resolved.get(), &st) != 0) {
    *why = failure::system("stat", path, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = failure::system("stat", path, ENOTDIR);
    return false;
  }
  *real = resolved.get();
  return true;
}

bool make_directory(const std::string& path, failure* why) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // Saved first, since the stat below may overwrite errno.
  int err = errno;
  struct stat st;
  // stat follows links, so a link to a directory passes; a plain file or dangling link is reported
  // as ENOTDIR.
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  *why = failure::system("mkdir", path, err == EEXIST ? ENOTDIR : err);
  return false;
}
