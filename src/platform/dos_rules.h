// SPDX-License-Identifier: GPL-3.0-or-later
// The rules DOS applies to names and dates: what a file name may be, ASCII
// case folding, wildcard matching, the attribute bits and the packed date
// and time of a directory entry.  A leaf: the directory search, the image layer and the
// FILES.BBS reader build on it, and it depends on nothing of ours but the
// local clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/local_clock.h"

// Attribute bits of a directory entry.
enum : uint8_t {
  FA_RDONLY = 0x01,
  FA_HIDDEN = 0x02,
  FA_SYSTEM = 0x04,
  FA_LABEL = 0x08,
  FA_DIREC = 0x10,
  FA_ARCH = 0x20,
};

// True when a DOS file could carry `name`: 1 to 8 characters, optionally a
// dot and 1 to 3 more, none of them a control character, a space or one of
// " * + , / : ; < = > ? [ \ ] |.  Bytes from 0x80 up are letters.
bool is_dos_name(std::string_view name);

// True when `name` can stand as one component of a path: not empty, not
// "." or "..", and no "/", "\" or NUL, so that it names neither the
// directory itself, its parent nor another place.  Every name read from a
// disc passes this before it is joined into a path or a listing's name.
bool plain_name(std::string_view name);

// The directory part of `path` with its "/", "" for a bare name.
std::string dir_of(const std::string& path);

// True when `name` matches the DOS wildcard `pattern` ignoring ASCII case:
// "*" any run of characters, "?" exactly one, "*.*" every name.
bool dos_match(std::string_view pattern, std::string_view name);

// `c` with ASCII upper case turned to lower, as DOS compares names.  Only
// ASCII letters fold: DOS code pages disagree about the rest.
constexpr char folded_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// True when `a` and `b` are one name to DOS: equal with ASCII case folded.
inline bool folded_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (folded_char(a[i]) != folded_char(b[i])) return false;
  return true;
}

// `name` with ASCII upper case turned to lower, as DOS compares names.
std::string folded(std::string_view name);

// Packs a local time, as `clock` gives it, as DOS does, clamped to the
// range a packed date can hold (1980-01-01 00:00:00 to 2107-12-31
// 23:59:58).
void pack_dos_time(local_clock& clock, time_t when, uint16_t* date, uint16_t* time);

// The same packing for a date and time given field by field (month 1-12),
// as a CD-ROM directory records them.
void pack_dos_fields(int year, int month, int day, int hour, int minute, int second,
                     uint16_t* date, uint16_t* time);
