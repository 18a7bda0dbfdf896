// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/captured_stream.h"

#include <sys/mman.h>
#include <unistd.h>

// Keeps a stream's bytes in an anonymous memory file and reads them back after a flush.
captured::captured() : fd_(memfd_create("captured", 0)), out_(fd_, false) {}

captured::~captured() { close(fd_); }

std::string captured::bytes() {
  out_.flush();
  std::string all;
  char buf[4096];
  for (off_t at = 0;;) {
    // pread() leaves the file offset alone, so later writes still go on at the end.
    ssize_t n = pread(fd_, buf, sizeof buf, at);
    if (n <= 0) return all;
    all.append(buf, static_cast<size_t>(n));
    at += n;
  }
}
