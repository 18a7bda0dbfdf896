// SPDX-License-Identifier: GPL-3.0-or-later
// A volume held in memory, for the tests of what reads a disc: a few
// directories and files with the sizes, dates and bytes a test gives
// them, searched as a disc is (names folded, entries in the order they
// were added), with no tree to make and remove.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/volume.h"

// The packed date DOS gives the day `year`-`month`-`day`, written out
// bit by bit so that a test does not take it from the code it tests.
constexpr uint16_t packed_date(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

class memory_volume : public volume {
 public:
  memory_volume();
  ~memory_volume() override;

  // Adds the file `path` ("NAME" in the root, "DIR/NAME" below it) with
  // `bytes`, the packed date `fdate` and the DOS attributes `attrib`; its
  // directories are added as needed.
  void add_file(const std::string& path, std::string bytes,
                uint16_t fdate = packed_date(1995, 1, 1), uint8_t attrib = 0x20 /* FA_ARCH */);
  // Adds the directory `path`, and those above it.
  void add_dir(const std::string& path);

  // How many times dir() was asked for a directory it did not give out
  // last: what a caller that should hold its directory must not repeat.
  int dirs_found() const { return dirs_found_; }

  std::shared_ptr<volume_dir> dir(std::string_view path, failure* why) override;

 private:
  struct mem_dir;
  mem_dir& dir_at(const std::string& path);

  std::map<std::string, std::shared_ptr<mem_dir>, std::less<>> dirs_;
  std::shared_ptr<mem_dir> last_;
  uint64_t next_ino_ = 1;
  int dirs_found_ = 0;
};
