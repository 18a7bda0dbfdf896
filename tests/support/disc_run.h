// SPDX-License-Identifier: GPL-3.0-or-later
// A whole disc converted into a scratch listing directory, for tests that
// hold one disc's listings against another's (an image against the tree
// it was made from): what the run left there, each listing with its text.
#pragma once

#include <string>
#include <vector>

#include "support/test_dir.h"

struct disc_run {
  int status;
  std::string names;                  // the listing directory's files
  std::vector<std::string> listings;  // each as "NAME:text", in name order
  std::string areas;                  // the areas file, "" when none was written
};

// Runs zentraf with `options`, --areas and -q on `root` into the emptied
// directory out/ of `td`, the descriptions from `desc_col`.  The areas
// file and the record of the listings are not among the listings: the
// record tells a tree and an image apart.
disc_run convert_disc(const test_dir& td, const std::string& root, const std::vector<std::string>& options,
                      const std::string& desc_col);
