// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/search_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Turns a directory search into text and an errno. The helper found drives findfirst and findnext
// until one returns nonzero; search and search_sorted differ only in sorting before the entries
// are joined, and identity stops at the first entry. A system errno takes precedence over the
// failure's kind, and a kind without a case of its own gives ENOTDIR.
int errno_of(const failure& f) {
  if (f.sys_errno()) return f.sys_errno();
  switch (f.what()) {
    case failure::kind::none: return 0;
    case failure::kind::no_more: return ENMFILE;
    case failure::kind::damaged: return EIO;
    default: return ENOTDIR;
  }
}

namespace {

std::vector<std::string> found(search_context& ctx, const std::string& path, int attrib,
                               int* end_errno, int required) {
  std::vector<std::string> entries;
  ffblk blk;
  for (int done = findfirst(ctx, path, &blk, attrib, required); done == 0; done = findnext(&blk)) {
    char hex[8];
    snprintf(hex, sizeof hex, "=%02x", blk.ff_attrib);
    entries.push_back(blk.ff_name + hex);
  }
  // Read only after the loop, when blk holds the failure of the call that ended the search.
  if (end_errno) *end_errno = errno_of(blk.ff_failure);
  EXPECT_EQ(blk.ff_reserved, nullptr) << path;
  return entries;
}

std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : " ") + e;
  return out;
}

}  // namespace

std::string search(search_context& ctx, const std::string& path, int attrib, int* end_errno,
                   int required) {
  return joined(found(ctx, path, attrib, end_errno, required));
}

std::string identity(search_context& ctx, const std::string& path) {
  ffblk blk;
  if (findfirst(ctx, path, &blk, FA_DIREC | FA_HIDDEN) != 0) return "none";
  return std::to_string(blk.ff_dev) + ":" + std::to_string(blk.ff_ino);
}

std::string search_sorted(search_context& ctx, const std::string& path, int attrib,
                          int* end_errno, int required) {
  std::vector<std::string> entries = found(ctx, path, attrib, end_errno, required);
  // The attribute is part of the key: "A.B=20" sorts before "A=20", because "." comes before "=".
  std::sort(entries.begin(), entries.end());
  return joined(entries);
}
