// A text stream whose bytes a test can read back: it writes to a file that
// lives in memory only.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/dos.h"

class captured {
 public:
  captured() : fd_(memfd_create("captured", 0)), out_(fd_, false) {}
  ~captured() { close(fd_); }
  captured(const captured&) = delete;
  captured& operator=(const captured&) = delete;

  text_out* out() { return &out_; }

  // Everything written so far, CR LF as written.
  std::string bytes() {
    out_.flush();
    std::string all;
    char buf[4096];
    for (off_t at = 0;;) {
      ssize_t n = pread(fd_, buf, sizeof buf, at);
      if (n <= 0) return all;
      all.append(buf, static_cast<size_t>(n));
      at += n;
    }
  }

 private:
  int fd_;
  text_out out_;
};
