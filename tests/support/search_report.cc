// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/search_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/dos.h"

namespace {

std::vector<std::string> found(const std::string& path, int attrib, int* end_errno,
                               int required) {
  std::vector<std::string> entries;
  ffblk blk;
  for (int done = findfirst(path, &blk, attrib, required); done == 0; done = findnext(&blk)) {
    char hex[8];
    snprintf(hex, sizeof hex, "=%02x", blk.ff_attrib);
    entries.push_back(blk.ff_name + hex);
  }
  if (end_errno) *end_errno = errno;
  EXPECT_EQ(blk.ff_reserved, nullptr) << path;
  return entries;
}

std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : " ") + e;
  return out;
}

}  // namespace

std::string search(const std::string& path, int attrib, int* end_errno, int required) {
  return joined(found(path, attrib, end_errno, required));
}

std::string identity(const std::string& path) {
  ffblk blk;
  if (findfirst(path, &blk, FA_DIREC | FA_HIDDEN) != 0) return "none";
  return std::to_string(blk.ff_dev) + ":" + std::to_string(blk.ff_ino);
}

std::string search_sorted(const std::string& path, int attrib, int* end_errno, int required) {
  std::vector<std::string> entries = found(path, attrib, end_errno, required);
  std::sort(entries.begin(), entries.end());
  return joined(entries);
}
