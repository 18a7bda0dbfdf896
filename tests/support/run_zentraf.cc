// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_zentraf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/board_rules.h"

// Runs the program through run_program, then finds the listing prefix in the same arguments and
// holds the listings under it to the board's rules. A broken rule is reported with ADD_FAILURE,
// which does not stop the test, so the caller still gets the run's result. The wide_sizes_allowed
// objects and the check share one counter.
const char* const zentraf_bin = ZENTRAF_BIN;

namespace {

namespace fs = std::filesystem;

// A count, not a flag, so that objects may nest: the exemption ends when the last one is
// destroyed.
int wide_sizes = 0;

// The listing prefix of a run: the second argument after the options.
bool listing_prefix(const std::vector<std::string>& args, std::string* prefix) {
  std::vector<std::string> positional;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      // These two take the next word as their value. For "--rows 60 a out/L b" the positionals are
      // a, out/L and b, and the prefix is out/L.
      if (a == "--rows" || a == "--areas") ++i;
    } else {
      options = false;
      positional.push_back(a);
    }
  }
  if (positional.size() != 3) return false;
  *prefix = positional[1];
  return true;
}

bool is_listing(const std::string& bytes) { return bytes.starts_with("Filename       Size"); }

void check_listings(const std::string& prefix) {
  size_t slash = prefix.rfind('/');
  // The slash stays with the directory, so "/L" searches the root and not an empty path.
  fs::path dir = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(base) || name.starts_with(".") || !it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!is_listing(bytes)) continue;
    for (const board_fault& fault : board_rule_violations(bytes)) {
      if (wide_sizes && fault.what == board_fault::kind::wide_size) continue;
      ADD_FAILURE() << it->path().string() << " breaks the board's rules: " << fault.text;
    }
  }
}

}  // namespace

run_result zentraf(const std::vector<std::string>& args, const run_options& opt) {
  run_result r = run_program(zentraf_bin, args, opt);
  std::string prefix;
  if (listing_prefix(args, &prefix)) check_listings(prefix);
  return r;
}

wide_sizes_allowed::wide_sizes_allowed() { ++wide_sizes; }
wide_sizes_allowed::~wide_sizes_allowed() { --wide_sizes; }
