// SPDX-License-Identifier: GPL-3.0-or-later
// A DOS directory search written out as text, so that a test compares what
// it found with one string.
#pragma once

#include <cerrno>
#include <string>

#include "platform/dos_find.h"

// What a search that ran and found no (more) entries ends with, as DOS
// calls it; the tests write their expected ends as errno values.
constexpr int ENMFILE = ENODATA;

// The errno a failure stands for, so that a table of cases can say how a
// search or open ended: the system's errno when it has one; for a reason
// in words, ENMFILE at the end of a search, EIO for damage and ENOTDIR
// for a file that is no image.
int errno_of(const failure& f);

// Every entry a search in `ctx` for `path` with `attrib` (and the
// must-match attributes `required`) reports, as "name=attrib" (the
// attribute in hex) in the order found, separated by spaces; errno_of the
// failure that ended it goes into `end_errno`.  Also checks that the
// finished search holds no state.
std::string search(search_context& ctx, const std::string& path, int attrib,
                   int* end_errno = nullptr, int required = 0);

// The identity (device and inode) that a search for `path`, hidden entries
// and directories included, reports for its first entry, as "dev:ino";
// "none" when it finds nothing.
std::string identity(search_context& ctx, const std::string& path);

// The same entries sorted by name, for a directory whose order the test
// does not know.
std::string search_sorted(search_context& ctx, const std::string& path, int attrib,
                          int* end_errno = nullptr, int required = 0);
