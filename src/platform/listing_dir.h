// SPDX-License-Identifier: GPL-3.0-or-later
// The directory of the listings, held open, and what a run does there
// besides replacing listings: reading a small file of its own, reading a
// listing back, removing a listing no longer wanted.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"

// A directory of listings, open, so that each listing's calls name its
// files there by their names alone instead of walking the whole path
// again.  A listing holds it until it is done.
struct listing_dir {
  std::string dir;  // ending in "/"
  int fd = -1;
  listing_dir() = default;
  listing_dir(const listing_dir&) = delete;
  listing_dir& operator=(const listing_dir&) = delete;
  ~listing_dir();
};

// `path`, a file of the open directory `dir` when there is one, as the
// *at calls take it: that directory and the name in it, else the working
// directory and the whole path.
struct at_path {
  int fd;
  const char* name;
};
at_path at(const listing_dir* dir, const std::string& path);

// Reads the file `path` (of `dir` when given) whole into `bytes`.  Only a
// regular file is read, and only up to `max` bytes: a link, a FIFO, a
// device or a directory is refused without being opened for more than a
// status, and so is a longer file.  Kind absent when there is none.
failure read_small_file(const listing_dir* dir, const std::string& path, size_t max,
                        std::string* bytes);

// Hands the bytes of the regular file `path` (of `dir` when given) to
// `chunk` a piece at a time, its links followed: a listing that is a link
// is read where it leads.
failure read_in_pieces(const listing_dir* dir, const std::string& path,
                       const std::function<void(std::string_view)>& chunk);

// Removes `path` (of `dir` when given) when it is a regular file.  A link,
// a directory or anything else of that name is left alone, kind bad_name;
// kind absent when there is nothing of that name.
failure remove_plain_file(const listing_dir* dir, const std::string& path);

// Removes the regular file `file` of the directory `path` (of `dir` when
// given), then that directory if nothing else is left in it: a listing
// that is a list in a directory of its own.  A `path` that is a link or
// no directory, and a `file` that is no regular file, are left alone,
// kind bad_name; kind absent when either is missing.
failure remove_file_and_dir(const listing_dir* dir, const std::string& path, const std::string& file);
