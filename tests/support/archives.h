// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP and LHA archives made in memory for tests: ZIP with libarchive's
// writer, LHA (which it does not write) by hand, stored members with
// level-0 headers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct member {
  std::string name;
  std::string data;
  size_t repeat = 1;  // the data written this many times over: for bombs
};

struct zip_options {
  bool deflate = true;
  bool encrypt = false;  // traditional ZIP encryption, passphrase "secret"
};

// A ZIP archive of `members` in that order.  Throws when libarchive fails.
std::string zip_archive(const std::vector<member>& members, const zip_options& opt = {});

// An LHA archive of `members` stored (-lh0-) under level-0 headers, each
// dated 15 January 1993, then the end mark.
std::string lzh_archive(const std::vector<member>& members);

// A SAUCE record as art editors append it (without the Ctrl-Z they put in
// front), with `comments` comment lines before it ("COMNT" and 64 bytes a
// line), each filled with `comment`.
std::string sauce_record(size_t comments, char comment = 'c');
