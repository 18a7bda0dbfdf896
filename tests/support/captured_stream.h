// SPDX-License-Identifier: GPL-3.0-or-later
// A text stream whose bytes a test can read back: it writes to a file that
// lives in memory only.
#pragma once

#include <string>

#include "platform/dos_text.h"

class captured {
 public:
  captured();
  ~captured();
  captured(const captured&) = delete;
  captured& operator=(const captured&) = delete;

  text_out* out() { return &out_; }

  // Everything written so far, CR LF as written.
  std::string bytes();

 private:
  int fd_;
  text_out out_;
};
