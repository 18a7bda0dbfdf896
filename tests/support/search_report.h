// SPDX-License-Identifier: GPL-3.0-or-later
// A DOS directory search written out as text, so that a test compares what
// it found with one string.
#pragma once

#include <string>

// Every entry a search for `path` with `attrib` (and the must-match
// attributes `required`) reports, as "name=attrib" (the attribute in hex)
// in the order found, separated by spaces; the errno that ended it goes
// into `end_errno`.  Also checks that the finished search holds no state.
std::string search(const std::string& path, int attrib, int* end_errno = nullptr,
                   int required = 0);

// The identity (device and inode) that a search for `path`, hidden entries
// and directories included, reports for its first entry, as "dev:ino";
// "none" when it finds nothing.
std::string identity(const std::string& path);

// The same entries sorted by name, for a directory whose order the test
// does not know.
std::string search_sorted(const std::string& path, int attrib, int* end_errno = nullptr,
                          int required = 0);
