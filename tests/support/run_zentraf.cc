// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_zentraf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/board_importers.h"

const char* const zentraf_bin = ZENTRAF_BIN;

namespace {

namespace fs = std::filesystem;

int wide_sizes = 0;

// The options whose value, given as the next argument, is passed over.
bool takes_value(const std::string& a) {
  for (const char* o : {"--rows", "--areas", "--board", "--board-dir", "--dos-drive", "--dos-prefix", "--mount"})
    if (a == o) return true;
  return false;
}

// The listing prefix of a run (the second argument after the options)
// and the board it serves.
bool listing_prefix(const std::vector<std::string>& args, std::string* prefix, std::string* board) {
  std::vector<std::string> positional;
  bool options = true;
  *board = "pcboard";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (a == "--board" && i + 1 < args.size()) *board = args[i + 1];
      if (a.starts_with("--board=")) *board = a.substr(8);
      if (takes_value(a)) ++i;
    } else {
      options = false;
      positional.push_back(a);
    }
  }
  if (positional.size() != 3) return false;
  *prefix = positional[1];
  return true;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every listing the run left under `prefix`, read by the importer of
// `board`.  A DIR listing is known by its header; a form without one by
// its board; an ENiGMA list is a DESCRIPT.ION in a directory of the
// listing's name.
void check_listings(const std::string& prefix, const std::string& board) {
  size_t slash = prefix.rfind('/');
  fs::path dir = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  bool headed = board == "pcboard" || board == "icyboard";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(base) || name.starts_with(".")) continue;
    fs::path file = it->path();
    if (board == "enigma") file /= "DESCRIPT.ION";
    if (!fs::is_regular_file(file, ec)) continue;
    std::string bytes = read_file(file);
    if (headed && !bytes.starts_with("Filename       Size")) continue;
    for (const std::string& fault : listing_faults(board, bytes, wide_sizes != 0))
      ADD_FAILURE() << file.string() << " is read wrong by " << board << ": " << fault;
  }
}

}  // namespace

run_result zentraf(const std::vector<std::string>& args, const run_options& opt) {
  run_result r = run_program(zentraf_bin, args, opt);
  std::string prefix, board;
  if (listing_prefix(args, &prefix, &board)) check_listings(prefix, board);
  return r;
}

wide_sizes_allowed::wide_sizes_allowed() { ++wide_sizes; }
wide_sizes_allowed::~wide_sizes_allowed() { --wide_sizes; }
