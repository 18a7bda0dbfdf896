// SPDX-License-Identifier: GPL-3.0-or-later
// What an image file is, found by its content alone: where its data track
// lies (sector size, pregap, the data in each sector), or which format it
// is in that zentraf does not read, so that the sysop is told what to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/track_layout.h"

// Reads up to `len` bytes at byte `at` of the file into `buf`; the count
// read, short at the file's end or on an error.
using read_at = std::function<size_t(uint64_t at, size_t len, char* buf)>;

// The data track of a file of `size` bytes: the first layout whose block
// 16 holds an ISO 9660 volume descriptor.  Sectors of 2048 bytes, raw ones
// of 2352 (known by their sync pattern; MODE1, or MODE2 Form 1), 2448 (raw
// with 96 subchannel bytes) and 2336 (MODE2 without sync and header), each
// starting at byte 0 or after a 150-sector pregap.  The track runs to the
// file's end.  Nullopt when no layout fits.
std::optional<track_layout> probe_track(const read_at& read, uint64_t size);

// The reason to give for a file whose first bytes `head` show a format
// that is no disc image zentraf reads, with what to do about it
// ("gzip-compressed data: gunzip it first"); "" when they show none.
std::string other_format(std::string_view head);
