// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_zentraf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/board_importers.h"
#include "support/board_rules.h"

// Runs the program through run_program, then finds the listing prefix in the same arguments and
// holds the listings under it to the board's rules. A broken rule is reported with ADD_FAILURE,
// which does not stop the test, so the caller still gets the run's result. The wide_sizes_allowed
// objects and the check share one counter.
const char* const zentraf_bin = ZENTRAF_BIN;

namespace {

namespace fs = std::filesystem;

// The options whose value, given as the next argument, is passed over:
// every option `zentraf --help` shows with a value.
bool takes_value(const std::string& a) {
  for (const char* o : {"--rows", "--areas", "--lists", "--master", "--charset", "--board", "--board-dir",
                        "--dos-drive", "--dos-prefix", "--mount"})
    if (a == o) return true;
  return false;
}

// What a run's arguments say of its listings: the listing prefix (the
// second argument after the options), the master list and the areas file
// it writes ("" for none) and the board it serves.
struct run_args {
  std::string prefix, master, areas, board = "pcboard";
};

bool read_args(const std::vector<std::string>& args, run_args* run) {
  std::vector<std::string> positional;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (a == "--master" && i + 1 < args.size()) run->master = args[i + 1];
      if (a.starts_with("--master=")) run->master = a.substr(9);
      if (a == "--areas" && i + 1 < args.size()) run->areas = args[i + 1];
      if (a.starts_with("--areas=")) run->areas = a.substr(8);
      if (a == "--board" && i + 1 < args.size()) run->board = args[i + 1];
      if (a.starts_with("--board=")) run->board = a.substr(8);
      if (takes_value(a)) ++i;
    } else {
      options = false;
      positional.push_back(a);
    }
  }
  if (positional.size() != 3) return false;
  run->prefix = positional[1];
  return true;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void report(const std::string& path, const std::vector<board_fault>& faults) {
  for (const board_fault& fault : faults) {
    ADD_FAILURE() << path << " breaks the board's rules: " << fault.text;
  }
}

// Every listing the run left under its prefix but the master list, which
// has rules of its own, and the areas file, read by the importer of its
// board.  A DIR listing
// is known by its header; a form without one by its board; an ENiGMA list
// is a DESCRIPT.ION in a directory of the listing's name.
void check_listings(const run_args& run) {
  size_t slash = run.prefix.rfind('/');
  fs::path dir = slash == std::string::npos ? "." : run.prefix.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? run.prefix : run.prefix.substr(slash + 1);
  bool headed = run.board == "pcboard" || run.board == "icyboard";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(base) || name.starts_with(".")) continue;
    fs::path file = it->path();
    if (run.board == "enigma") file /= "DESCRIPT.ION";
    if (!fs::is_regular_file(file, ec)) continue;
    if (!run.master.empty() && fs::equivalent(file, run.master, ec)) continue;
    if (!run.areas.empty() && fs::equivalent(file, run.areas, ec)) continue;
    std::string bytes = read_all(file);
    if (headed && !bytes.starts_with("Filename       Size")) continue;
    for (const std::string& fault : listing_faults(run.board, bytes))
      ADD_FAILURE() << file.string() << " is read wrong by " << run.board << ": " << fault;
  }
}

}  // namespace

run_result zentraf(const std::vector<std::string>& args, const run_options& opt) {
  run_result r = run_program(zentraf_bin, args, opt);
  run_args run;
  if (read_args(args, &run)) check_listings(run);
  std::error_code ec;
  if (!run.master.empty() && fs::is_regular_file(run.master, ec))
    report(run.master, master_rule_violations(read_all(run.master)));
  return r;
}
