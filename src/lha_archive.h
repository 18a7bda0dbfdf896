// SPDX-License-Identifier: GPL-3.0-or-later
// The members of an LHA archive that describe it, found by walking its
// headers (levels 0, 1 and 2) from the start, or from the first header
// after a self-extracting program.
#pragma once

#include "archive_bytes.h"
#include "archive_member.h"

// The most headers walked, and the most bytes of extended headers one
// member may have: an archive made for a board holds far fewer.
constexpr int lha_headers_max = 2048;
constexpr size_t lha_extended_max = 16 * 1024;

// True when `bytes` starts with an LHA header, or is a program with one
// in its first 64 KiB.  Then `found` holds its FILE_ID.DIZ and DESC.SDI
// at the top of the archive, stored (-lh0-, -lz4-) or coded (-lh5-,
// -lh6-, -lh7-), among the headers walked until both are found, the end
// mark, a damaged header or the bound.
bool lha_members(archive_bytes& bytes, desc_members* found);
