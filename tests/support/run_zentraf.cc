// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_zentraf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/board_rules.h"

const char* const zentraf_bin = ZENTRAF_BIN;

namespace {

namespace fs = std::filesystem;

int wide_sizes = 0;

// The listing prefix of a run: the second argument after the options;
// and the master list it writes, "" for none.
bool listing_prefix(const std::vector<std::string>& args, std::string* prefix,
                    std::string* master) {
  std::vector<std::string> positional;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (a == "--master" && i + 1 < args.size()) *master = args[i + 1];
      if (a == "--rows" || a == "--areas" || a == "--master") ++i;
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

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void report(const std::string& path, const std::vector<board_fault>& faults) {
  for (const board_fault& fault : faults) {
    if (wide_sizes && fault.what == board_fault::kind::wide_size) continue;
    ADD_FAILURE() << path << " breaks the board's rules: " << fault.text;
  }
}

// Every listing under `prefix` but the master list, which has rules of
// its own.
void check_listings(const std::string& prefix, const std::string& master) {
  size_t slash = prefix.rfind('/');
  fs::path dir = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(base) || name.starts_with(".") || !it->is_regular_file(ec)) continue;
    if (!master.empty() && fs::equivalent(it->path(), master, ec)) continue;
    std::string bytes = read_all(it->path());
    if (is_listing(bytes)) report(it->path().string(), board_rule_violations(bytes));
  }
}

}  // namespace

run_result zentraf(const std::vector<std::string>& args, const run_options& opt) {
  run_result r = run_program(zentraf_bin, args, opt);
  std::string prefix, master;
  if (listing_prefix(args, &prefix, &master)) check_listings(prefix, master);
  std::error_code ec;
  if (!master.empty() && fs::is_regular_file(master, ec))
    report(master, master_rule_violations(read_all(master)));
  return r;
}

wide_sizes_allowed::wide_sizes_allowed() { ++wide_sizes; }
wide_sizes_allowed::~wide_sizes_allowed() { --wide_sizes; }
