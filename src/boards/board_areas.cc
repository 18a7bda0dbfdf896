// SPDX-License-Identifier: GPL-3.0-or-later
// The table of boards' area definitions.  A new board is a file defining
// its writer and one row here.
#include "boards/board_areas.h"

#include <memory>

#include "platform/replace_file.h"

// Each board's writer, defined in its own file.
std::vector<std::string> pcboard_areas(const std::vector<board_area>&, const board_places&, board_setup*);
std::vector<std::string> icyboard_areas(const std::vector<board_area>&, const board_places&, board_setup*);
std::vector<std::string> synchronet_areas(const std::vector<board_area>&, const board_places&, board_setup*);
std::vector<std::string> maximus_areas(const std::vector<board_area>&, const board_places&, board_setup*);
std::vector<std::string> enigma_areas(const std::vector<board_area>&, const board_places&, board_setup*);

namespace {

struct board_row {
  std::string_view board;
  area_writer writer;
  board_needs needs;
};

// The two flags stand in the order of board_needs, dos_places and then linux_paths: pcboard wants
// a drive and prefix, the others a mounted path. A swapped pair would still compile.
constexpr board_row boards[] = {
    {"pcboard", pcboard_areas, {true, false}},
    {"icyboard", icyboard_areas, {false, true}},
    {"synchronet", synchronet_areas, {false, true}},
    {"maximus", maximus_areas, {false, true}},
    {"enigma", enigma_areas, {false, true}},
};

// Matches the name exactly, case included. The pointer is into the static table, so it stays valid
// and nobody frees it.
const board_row* row_of(std::string_view name) {
  for (const board_row& row : boards)
    if (row.board == name) return &row;
  return nullptr;
}

}  // namespace

area_writer area_writer_named(std::string_view name) {
  const board_row* row = row_of(name);
  return row ? row->writer : nullptr;
}

// An unknown name needs nothing, so this answer can't tell it from a board without needs; the null
// from area_writer_named() can.
board_needs board_needs_of(std::string_view name) {
  const board_row* row = row_of(name);
  return row ? row->needs : board_needs{false, false};
}

bool write_board_setup(const std::string& dir, const board_setup& setup, std::string* path,
                       failure* why) {
  // Goes in the order of the setup, which puts import.sh last: when an earlier file fails, this
  // call has not touched the script. An empty setup writes nothing and succeeds.
  for (const board_file& f : setup.files) {
    *path = dir + f.name;
    std::unique_ptr<replace_file> file = replace_file::create(*path, why);
    if (!file) return false;
    file->out().write_dos(f.bytes);  // as it stands, binary records included
    // Each file is committed before the next is begun, so a later failure undoes none of them.
    if (!file->commit(why)) return false;
  }
  return true;
}
