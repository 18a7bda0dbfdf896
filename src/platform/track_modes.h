// SPDX-License-Identifier: GPL-3.0-or-later
// The sector formats a cue sheet or a cdrdao TOC names for a track, each
// with what its sectors hold in the image file.
#pragma once

#include <cstdint>
#include <string_view>

// Which kind of sheet spells a mode so.
enum class sheet_kind { cue, toc };

// A track's sectors: bytes per sector in the file, where the 2048 bytes of
// data begin in one, and whether the track holds data at all.
struct track_mode {
  sheet_kind sheet;
  std::string_view name;  // folded, as the sheet spells it
  uint32_t sector;
  uint32_t data_at;
  bool data;
};

// The mode `name` (in any case) of a sheet of kind `sheet`; null when the
// sheet has no such mode.
const track_mode* find_track_mode(sheet_kind sheet, std::string_view name);
