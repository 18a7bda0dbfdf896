// SPDX-License-Identifier: GPL-3.0-or-later
// One list converted by the entry loop, as convert_dir() runs it, against
// the files of a scratch directory: what the listing file and the screen
// were given.
#pragma once

#include <string>

#include "listing.h"
#include "support/test_dir.h"

struct list_conversion {
  std::string file;
  std::string screen;
};

// Converts `bbs` (handed to the reader a few bytes at a time) with the
// files of `t` on the disc.
list_conversion convert_list(const test_dir& t, const std::string& bbs, int desc_col,
                             size_t rows = max_rows);
