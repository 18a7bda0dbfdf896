// SPDX-License-Identifier: GPL-3.0-or-later
// One list converted by the entry loop, as convert_dir() runs it, against
// the files of a scratch directory or of a volume in memory: what the
// listing file and the screen were given.
#pragma once

#include <memory>
#include <string>

#include "listing.h"
#include "support/memory_volume.h"
#include "support/test_dir.h"

struct list_conversion {
  std::string file;
  std::string screen;
};

// Converts `bbs` (handed to the reader a few bytes at a time) with the
// files of `t` on the disc.
list_conversion convert_list(const test_dir& t, const std::string& bbs, int desc_col,
                             size_t rows = max_rows);
// The same with the files of `disc` in its root directory.
list_conversion convert_list(std::unique_ptr<memory_volume> disc, const std::string& bbs,
                             int desc_col, size_t rows = max_rows);
