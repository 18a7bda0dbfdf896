// SPDX-License-Identifier: GPL-3.0-or-later
// The members of a ZIP archive that describe it, found through its central
// directory, whose size and count are bounded before any of it is read.
#pragma once

#include "archive_bytes.h"
#include "archive_member.h"

// The most bytes and entries of a central directory that are read: some
// 20,000 members with their names, far beyond an archive made for a board.
constexpr uint64_t zip_directory_max = 1u << 20;
constexpr uint64_t zip_entries_max = 65535;

// True when `bytes` is a ZIP archive: an end record in its last 16 KiB,
// or, in a file that starts as a ZIP or as a program that may carry one,
// within the reach of the longest comment, and a directory where it says.
// Then `found` holds its FILE_ID.DIZ and DESC.SDI at the top of the
// archive, stored or deflated, not encrypted, their local headers checked:
// none when the directory is larger than the bounds or damaged.
bool zip_members(archive_bytes& bytes, desc_members* found);
