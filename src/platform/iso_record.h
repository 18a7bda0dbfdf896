// SPDX-License-Identifier: GPL-3.0-or-later
// An ISO 9660 directory record: its fields at their fixed places, read
// from bytes already checked to hold the whole record, and the seam
// through which a disc's extensions give a record a second name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A record: its length, the first block and size of its extent
// (both-endian: the little-endian half is read), the recording time (years
// since 1900, month, day, hour, minute, second, zone), the flags, and the
// name's length and bytes; the System Use area after the name, padded to
// an even place, runs to the record's end.
namespace iso_rec {
constexpr size_t length = 0, extent = 2, size = 10, time = 18, flags = 25, name_len = 32,
                 name = 33;
constexpr uint8_t flag_hidden = 0x01, flag_directory = 0x02, flag_more_sections = 0x80;

inline uint8_t u8(const char* p) { return static_cast<uint8_t>(*p); }
inline uint32_t le32(const char* p) {
  return uint32_t{u8(p)} | uint32_t{u8(p + 1)} << 8 | uint32_t{u8(p + 2)} << 16 |
         uint32_t{u8(p + 3)} << 24;
}

inline std::string_view recorded_name(const char* rec) {
  return {rec + name, u8(rec + name_len)};
}

// The System Use area of a record whose length and name length have been
// checked to fit; empty when the name fills the record.
inline std::string_view system_use(const char* rec) {
  size_t at = name + u8(rec + name_len);
  at += at % 2;
  size_t len = u8(rec + length);
  return at < len ? std::string_view(rec + at, len - at) : std::string_view();
}
}  // namespace iso_rec

// What a record stands for besides its name, as a disc's extensions say:
// itself; nothing a mount shows (a relocated directory's record in the
// directory it was moved to); a directory moved elsewhere whose own "."
// record gives its extent and recording time; or a symbolic link, its
// target's components joined by "/", empty when it leads off the disc.
struct record_role {
  enum kind : uint8_t { plain, passed_over, relocated, symlink } what = plain;
  uint32_t lsn = 0, size = 0;
  char time[7] = {};
  std::string link;
};

// The name a record carries beside its recorded one: a Rock Ridge name in
// its System Use area (rock_ridge.h), or its recorded name read as Joliet
// UCS-2 (joliet.h).
class record_names {
 public:
  virtual ~record_names() = default;

  // Called before the records of a directory of `dir_blocks` blocks.
  virtual void begin(size_t dir_blocks) { (void)dir_blocks; }

  // Sets `out` to the record's other name, checked to stand as one
  // component of a path (plain_name) and at most 255 bytes; false when it
  // has none that can.  `rec` is a whole record of a directory other than
  // its "." and "..".
  virtual bool name(const char* rec, std::string* out) = 0;

  // Whether the recorded names are names as well, which a list may use:
  // the primary names are, a Joliet directory's UCS-2 bytes are not.
  virtual bool recorded_names_too() const = 0;

  // Whether name() sets `role` too: only Rock Ridge does, so that a disc
  // without it costs nothing more a record.
  virtual bool has_roles() const { return false; }
  // What the record given to name() last stands for.
  record_role role;
};
