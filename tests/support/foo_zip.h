// SPDX-License-Identifier: GPL-3.0-or-later
// FOO.ZIP, the file most end-to-end cases list.
#pragma once

#include <string>

#include "support/test_dir.h"

// Writes FOO.ZIP into `dir` of `td`: 1234 bytes, dated 15 January 1993.
void make_foo(const test_dir& td, const std::string& dir);

// A CD-ROM directory `dir` holding FOO.ZIP, whose list `bbs_name` names
// it with the description `desc`.
void make_foo_dir(const test_dir& td, const std::string& dir,
                  const std::string& desc = "Test archive",
                  const std::string& bbs_name = "FILES.BBS");

// Its entry line in a listing, up to the description.
inline const std::string foo_entry = "\r\nFOO.ZIP          1234  01-15-93  ";
