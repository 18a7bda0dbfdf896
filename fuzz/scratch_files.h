// SPDX-License-Identifier: GPL-3.0-or-later
// Files a fuzz target writes for the program to read: one scratch
// directory per process, made on first use and removed at its exit.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The scratch directory, "/tmp/zentraf-<target>-XXXXXX" made once.
inline const std::string& scratch_dir(const char* target) {
  static const std::string dir = [target] {
    std::string pattern = std::string("/tmp/zentraf-") + target + "-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    return pattern;
  }();
  static const bool removed_at_exit = [] {
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)removed_at_exit;
  return dir;
}

// Writes `bytes` to `path`, whole; a fuzz run that cannot is no run.
inline void write_file(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    abort();
  close(fd);
}
