// SPDX-License-Identifier: GPL-3.0-or-later
// FOO.ZIP, the file most end-to-end cases list.
#pragma once

#include <string>

#include "support/test_dir.h"

// Writes FOO.ZIP into `dir` of `td`: 1234 bytes, dated 15 January 1993.
void make_foo(const test_dir& td, const std::string& dir);

// Its entry line in a listing, up to the description.
inline const std::string foo_entry = "\r\nFOO.ZIP          1234  01-15-93  ";
