// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed text a listing and the program's messages hold, as the tests
// expect them byte for byte.
#pragma once

#include <string>

// The listing file's first two lines; the screen copy has a line break
// in front of them.
inline const std::string listing_head =
    "Filename       Size      Date    Description of File Contents\r\n"
    "============ ========  ========  ============================================";
inline const std::string screen_head = "\r\n" + listing_head;

// Starts a continuation row: the description's column 33 on a line of its own.
inline const std::string cont = "\r\n                               | ";

inline const std::string usage_text =
    "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\r\n"
    "\r\n"
    "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\r\n";

// What a bad option or argument gets: what was wrong, the usage text, and
// where to look further.
inline std::string refusal(const std::string& complaint) {
  return "zentraf: " + complaint + "\r\n" + usage_text + "Try 'zentraf --help' for the options.\r\n";
}

// What the screen shows for the directory `dir` (no trailing "/") when its
// FILES.BBS is not there, or, with `reason`, when it cannot be opened.
inline std::string skip_message(const std::string& dir, const std::string& reason = "") {
  return "Error: cannot open input file " + dir + "/FILES.BBS" +
         (reason.empty() ? "" : ": " + reason) + "\r\nSkipping to next directory.\r\n";
}
