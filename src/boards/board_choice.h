// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line says of the board a run serves: its name, where
// its area definitions go, and where it sees the disc and the listings.
#pragma once

#include <string>
#include <string_view>

struct board_choice {
  std::string name = "pcboard";
  std::string dir;         // --board-dir, "" for no definitions
  std::string dos_drive;   // --dos-drive
  std::string dos_prefix;  // --dos-prefix
  std::string mount;       // --mount, "" for the root's own path
};

// The options of the board, in the order of their numbers from the first.
enum class board_option { board, board_dir, dos_drive, dos_prefix, mount };

// Takes the value `arg` of `option` into `choice`.  Returns "" or what
// the command line got wrong, as a usage message says it.
std::string take_board_option(board_option option, const char* arg, board_choice* choice);

// What `option` takes, for a usage message when it was given no value.
std::string board_option_wanted(board_option option);

// Once every option is read: "" or what the command line lacks for the
// board (pcboard's definitions need the DOS drive and prefix).
std::string board_choice_complaint(const board_choice& choice);
