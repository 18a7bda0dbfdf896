// What the end-to-end tests share: running the built zentraf, the fixed
// text every listing starts with, and the order a directory reports.
#pragma once

#include <dirent.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.h"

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

inline run_result zentraf(const std::vector<std::string>& args,
                          const run_options& opt = {}) {
  return run_program(ZENTRAF_BIN, args, opt);
}

// The names of `dir` in the order readdir reports them (the order the walk
// takes), "." and ".." left out.  Tests whose output depends on that order
// read it here rather than assume the order of creation.
inline std::vector<std::string> readdir_order(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) throw std::runtime_error("cannot open " + dir);
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}
