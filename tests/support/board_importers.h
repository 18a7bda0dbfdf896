// SPDX-License-Identifier: GPL-3.0-or-later
// Each board's importer of a listing, re-created from its parsing rules
// line by line (what each takes for an entry, a row of one, or nothing),
// to see what the board makes of the listings a run writes.  Each gives
// the entries the board takes and, in `faults`, every line it would take
// wrongly: a line it passes over that holds text, a row with no entry
// before it, a name it cuts, a date it cannot read, a last line it never
// reads.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// An entry as the board takes it: the name it looks the file up by, and
// the description, its rows joined by "\n".
struct imported_entry {
  std::string name;
  std::string desc;
  bool operator==(const imported_entry&) const = default;
};

// How a failing test shows one.
inline void PrintTo(const imported_entry& e, std::ostream* os) { *os << "{" << e.name << ", \"" << e.desc << "\"}"; }

// icy_board's `icbfile import`: the DIR form by its columns (name 0-11,
// size 13-20, date 23-30, text from 33; a row has its bar in column 31).
// It takes a name in upper case.
std::vector<imported_entry> icbfile_import(const std::string& listing, std::vector<std::string>* faults);

// Synchronet's addfiles.js with the description at 33, and its C ADDFILES
// (which never reads a last line without its line end).
std::vector<imported_entry> addfiles_import(const std::string& listing, std::vector<std::string>* faults);

// Maximus' FB for an area of Type DateList: the size and the date off the
// front of each description.  It takes a name in upper case, cut to 12.
std::vector<imported_entry> fb_import(const std::string& listing, std::vector<std::string>* faults);

// ENiGMA's scan of a DESCRIPT.ION: a line is an entry only when it ends
// with 0x04 and one more byte; "\n" in the text parts its rows.
std::vector<imported_entry> enigma_import(const std::string& listing, std::vector<std::string>* faults);

// The faults of `listing` for the board `board`, by the importers above;
// for pcboard, by the board's own rules (board_rules.h).
std::vector<std::string> listing_faults(const std::string& board, const std::string& listing);
