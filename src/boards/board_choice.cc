// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/board_choice.h"

#include "boards/board_areas.h"
#include "listing_form.h"

namespace {

// Checks the board options one by one as they are read and keeps the accepted values in a
// board_choice. Complaints are returned as text, with "" for success, and a refused value leaves
// the choice as it was. What depends on several options together waits for
// board_choice_complaint(), because they may come in any order.
std::string board_names() {
  std::string names;
  for (std::string_view n : listing_form_names()) {
    if (!names.empty()) names += ", ";
    names += n;
  }
  return names;
}

// A drive as DOS names one: a letter and a colon.
bool is_drive(std::string_view arg) {
  // The length is tested first, so a shorter value is never indexed past its end. "g:" passes; "G"
  // and "G:\" do not.
  return arg.size() == 2 && arg[1] == ':' && ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
}

}  // namespace

std::string board_option_wanted(board_option option) {
  switch (option) {
    case board_option::board: return "--board takes the name of a board: " + board_names();
    case board_option::board_dir: return "--board-dir takes the directory of the board's area definitions";
    case board_option::dos_drive: return "--dos-drive takes the disc's drive on the board, such as G:";
    case board_option::dos_prefix: return "--dos-prefix takes the listings' DOS prefix on the board, such as C:\\PCB\\DIR\\CD1\\";
    case board_option::mount: return "--mount takes the directory where the board finds the disc";
  }
  return "";
}

std::string take_board_option(board_option option, const char* arg, board_choice* choice) {
  // `arg` must not be null, as the view measures it up to its terminating zero.
  std::string_view value(arg);
  switch (option) {
    case board_option::board:
      if (!listing_form_named(value))
        return board_option_wanted(option) + ", not '" + std::string(value) + "'";
      choice->name = value;
      return "";
    case board_option::dos_drive:
      if (!is_drive(value)) return board_option_wanted(option) + ", not '" + std::string(value) + "'";
      choice->dos_drive = value;
      // Clearing bit 0x20 turns 'g' (0x67) into 'G' (0x47) and leaves a capital alone. That holds
      // for letters only, which is_drive() has made sure of.
      choice->dos_drive[0] = static_cast<char>(choice->dos_drive[0] & ~0x20);  // DOS shows it in capitals
      return "";
    case board_option::board_dir:
    case board_option::dos_prefix:
    case board_option::mount:
      if (value.empty()) return board_option_wanted(option) + ", and none was given";
      (option == board_option::board_dir ? choice->dir
       : option == board_option::dos_prefix ? choice->dos_prefix
                                            : choice->mount) = value;
      return "";
  }
  return "";
}

std::string board_choice_complaint(const board_choice& choice) {
  // The drive and prefix matter only when definitions are asked for: pcboard without --board-dir
  // passes with neither, but with it, giving just one of them is still a complaint.
  if (!choice.dir.empty() && board_needs_of(choice.name).dos_places &&
      (choice.dos_drive.empty() || choice.dos_prefix.empty()))
    return "the " + choice.name + " area definitions need --dos-drive and --dos-prefix";
  return "";
}
