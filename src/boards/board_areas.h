// SPDX-License-Identifier: GPL-3.0-or-later
// A board's own definitions of the file areas of a disc: the files its
// setup reads (DIR.LST, dir.toml, dirs.ini, FILEAREA.CTL, FILEBONE.NA),
// made from the listings a run wrote, and import.sh, the commands that
// then take each area into the board.  Each board is one file of this
// directory and one row of the table in board_areas.cc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

// One listing a run wrote and the directory it lists.
struct board_area {
  std::string listing;       // its path on this machine, as written
  std::string listing_name;  // its name alone, without the prefix
  std::string rel;           // the directory as the disc spells it, "/" between names
  std::string title;         // "" for none
};

// Where the board sees the disc and the listings.
struct board_places {
  std::string dos_drive;   // the disc's drive on a DOS board, "G:"
  std::string dos_prefix;  // the listings' prefix on a DOS board, "C:\PCB\FILES\CD1\"
  std::string mount;       // where a Linux board finds the disc's root, no "/" at its end
  std::string board_dir;   // where the definitions go, absolute, no "/" at its end
};

// A file of the definitions: its name in the board's directory and its
// bytes, exactly as the board reads them.
struct board_file {
  std::string name;
  std::string bytes;
};

// What one board gets for a disc.
struct board_setup {
  std::vector<board_file> files;  // import.sh last
};

// Makes the definitions of `areas` for one board into `setup`.  Returns
// nothing, or for each area that cannot be defined as the board reads it
// (a path or a title wider than its field, a path the board cannot hold)
// a line naming the file and what did not fit; then nothing is written.
using area_writer = std::vector<std::string> (*)(const std::vector<board_area>& areas,
                                                 const board_places& at, board_setup* setup);

// The writer of the board called `name`, null for none.
area_writer area_writer_named(std::string_view name);

// What a board needs of the command line beyond the listing prefix.
struct board_needs {
  bool dos_places;   // --dos-drive and --dos-prefix
  bool linux_paths;  // where the disc is mounted: --mount, or a tree's own path
};
board_needs board_needs_of(std::string_view name);

// The title an area shows: its own, or its path on the disc.
inline const std::string& shown_title(const board_area& a) { return a.title.empty() ? a.rel : a.title; }

// Writes each file of `setup` into `dir` (ending in "/"), each whole or
// not at all.  False, with the reason in `why` and the file's path in
// `path`, at the first that could not be written; the ones before it stay.
bool write_board_setup(const std::string& dir, const board_setup& setup, std::string* path,
                       failure* why);
