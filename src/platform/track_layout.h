// SPDX-License-Identifier: GPL-3.0-or-later
// Where a CD-ROM's data track lies in an image file: what a sheet or the
// probe of a file's content finds, and what block_reader reads by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t block_size = 2048;

// Where the data track's blocks lie in one file.
struct track_layout {
  uint32_t sector = block_size;  // bytes one sector takes in the file
  uint32_t data_at = 0;          // where its 2048 bytes of data begin in it
  uint64_t start = 0;            // byte where block 0's sector begins
  uint64_t end = UINT64_MAX;     // byte after the track; the file's end at most
};

// The data track a sheet describes: the file it names, as the sheet spells
// it, and where in that file the track lies.
struct sheet_track {
  unsigned number = 0;  // the sheet's track number, for messages
  std::string file;
  track_layout layout;
};
