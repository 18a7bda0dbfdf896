// SPDX-License-Identifier: GPL-3.0-or-later
// Rock Ridge names: the NM entries of a record's System Use area and of
// the continuation areas it leads to, and what the record stands for (a
// directory relocated elsewhere, CL; the relocated one's own record, RE;
// a symbolic link, SL), read with bounds on how far a chain
// of continuations may go, so that a disc cannot make a record cost more
// than a few blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/iso_record.h"

// Reads the 2048-byte block `lsn` of the data track into `buf`; false when
// it lies outside the track or cannot be read.
using fetch_block = std::function<bool(uint32_t lsn, char* buf)>;

// The bytes each System Use area starts with before its first entry, as
// the SP entry of the root directory's "." record gives them; nullopt when
// that record has no SP entry, and so the disc no Rock Ridge names.
// `su` is that record's System Use area.
std::optional<uint8_t> susp_skip(std::string_view su);

// The names of one directory's records.  Continuation areas are read
// through `fetch`; the block read last is kept, as the continuations of
// one directory's records usually share one.
class rock_ridge_names : public record_names {
 public:
  // At most this many continuation areas for one record, as Linux bounds
  // them: a chain that loops ends here.
  static constexpr unsigned max_continuations = 32;
  // A link's target longer than this is taken as one that leads nowhere.
  static constexpr size_t max_link = 1023;

  rock_ridge_names(uint8_t skip, fetch_block fetch) : skip_(skip), fetch_(std::move(fetch)) {}

  void begin(size_t dir_blocks) override;
  bool name(const char* rec, std::string* out) override;
  bool recorded_names_too() const override { return true; }
  bool has_roles() const override { return true; }

 private:
  // What the areas of one record said, name aside.
  struct found {
    bool bad_name = false, done = false, moved_here = false, link = false, child = false;
    bool link_off = false;  // the link leads off the disc, or past max_link
    bool link_slash = false;  // the next component of the link starts with "/"
    uint32_t child_lsn = 0;
  };
  void area(std::string_view su, std::string* out, found* f);
  void relocated(uint32_t lsn);
  void link_parts(std::string_view components, found* f);
  const char* block(uint32_t lsn);

  uint8_t skip_;
  fetch_block fetch_;
  std::string block_;        // the block read last, or empty
  uint32_t block_lsn_ = 0;
  bool block_bad_ = false;   // and whether it could not be read
  size_t reads_left_ = 0;    // of continuation blocks, for the directory

  // The continuation the area read last points to.
  struct continuation {
    uint32_t lsn, offset, size;
  };
  std::optional<continuation> next_;
};
