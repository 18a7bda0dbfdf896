// SPDX-License-Identifier: GPL-3.0-or-later
// A small disc's areas, as a run hands them to each board's writer: a
// top directory, one below it under a listing name made for DOS, and one
// without a title whose names the mount shows in lower case.
#pragma once

#include <vector>

#include "boards/board_areas.h"

inline std::vector<board_area> disc_areas() {
  return {
      {"/bbs/cd1/CPM", "CPM", "CPM", "CP/M software"},
      {"/bbs/cd1/UTILS~1", "UTILS~1", "CPM/UTILS", "Utilities for CP/M"},
      {"/bbs/cd1/GAMES", "GAMES", "cpm/games", ""},
  };
}

inline board_places disc_places() { return {"G:", "C:\\PCB\\DIR\\CD1\\", "/media/cdrom", "/var/bbs/cd1"}; }

// The file `name` of `setup`, or "" when it has none.
inline std::string file_of(const board_setup& setup, const std::string& name) {
  for (const board_file& f : setup.files)
    if (f.name == name) return f.bytes;
  return "";
}
