// SPDX-License-Identifier: GPL-3.0-or-later
// The master list (--master): every area of a run in one file, as boards
// offer their callers an "all files" list.  It reads like one long
// listing: the listing's header and rule line once, then for each area
// an empty line, the area's heading (its path on the disc in DOS form and
// its title) and its entries as its listing holds them.  Every line ends
// in CR LF, the last one too, so that nothing is glued to what follows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/replace_file.h"

// A heading is at most this long, as a text line of the board may be.
constexpr size_t max_heading = 78;

// The heading of the area `rel` (its path below the root, "/" between the
// names) with `title` ("" for none): "\CPM\UTILS  Utilities for CP/M".
// It begins with the backslash, which no entry line can, so no board takes
// it for a file; a control character in it is written as a space, and it
// is cut to max_heading bytes.
std::string master_heading(std::string_view rel, std::string_view title);

class master_list {
 public:
  // Creates the file at `path`, replaced like a listing once commit()
  // succeeds; null with the reason in `why` when it cannot be created.
  static std::unique_ptr<master_list> create(const std::string& path, failure* why);

  // Adds the area `rel` titled `title`, its entries read back from its
  // listing at `listing` (of the listing directory `dir` when open), past
  // the listing's two header lines.  The failure, when the listing could
  // not be read; the master list is then not to be committed.
  failure add(std::string_view rel, std::string_view title, const listing_dir* dir,
              const std::string& listing);

  bool commit(failure* why) { return file_->commit(why); }

 private:
  explicit master_list(std::unique_ptr<replace_file> file) : file_(std::move(file)) {}

  std::unique_ptr<replace_file> file_;
};
