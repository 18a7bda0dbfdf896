// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP and LHA archives made in memory for tests, by hand: ZIP members
// stored or deflated with zlib, LHA members stored (-lh0-) or coded with a
// small -lh5-/-lh6-/-lh7- encoder of our own, under headers of level 0, 1
// or 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct member {
  std::string name;
  std::string data;
  size_t repeat = 1;  // the data written this many times over: for bombs
  // A member written as it is given: its method number (ZIP) and `data`
  // already coded, `size` and `crc` as the index is to record them.
  int raw_method = -1;
  uint64_t size = 0;
  uint32_t crc = 0;
};

struct zip_options {
  bool deflate = true;
  // Flagged as encrypted (traditional ZIP encryption), with the 12 bytes
  // of its encryption header in front of the data; nothing is enciphered,
  // as no reader here deciphers.
  bool encrypt = false;
  std::string prefix = {};   // bytes in front, as a self-extracting program's
  std::string comment = {};  // the archive's comment
  bool zip64 = false;   // a Zip64 end record and locator, the end record's fields full
};

// A ZIP archive of `members` in that order.
std::string zip_archive(const std::vector<member>& members, const zip_options& opt = {});

// The deflated `data`, raw, at zlib's best compression.
std::string deflated(std::string_view data);

struct lzh_options {
  std::string method = "-lh0-";  // or -lh5-, -lh6-, -lh7-
  int level = 0;                 // of the headers: 0, 1 or 2
};

// An LHA archive of `members` under headers of `opt.level`, each dated 15
// January 1993, then the end mark.  A member with a `raw_method` is
// written as it is given, its `size` and `crc` (CRC-16) recorded.
std::string lzh_archive(const std::vector<member>& members, const lzh_options& opt = {});

// `data` coded as -lh5- (`window_bits` 13), -lh6- (15) or -lh7- (16):
// literals and matches found greedily, under complete codes fixed in
// advance, in blocks of at most 65535 codes.
std::string lzh_encode(std::string_view data, int window_bits);

// Bits from the high bit of each byte down, each pair a value and its
// width: coded data written by hand.
std::string msb_bits(const std::vector<std::pair<unsigned, int>>& fields);

// The CRC-16 of LHA (reflected polynomial 0xA001, from 0).
uint16_t lha_crc(std::string_view data);

// A SAUCE record as art editors append it (without the Ctrl-Z they put in
// front), with `comments` comment lines before it ("COMNT" and 64 bytes a
// line), each filled with `comment`.
std::string sauce_record(size_t comments, char comment = 'c');
