// SPDX-License-Identifier: GPL-3.0-or-later
// An entry formed in place in the listing file's buffer, the same bytes
// then handed to the screen copy: formed once and copied once.  What the
// forms write their entries with.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "listing_out.h"

// Each part is a plain copy into room taken before it.  Should a long
// description fill the buffer, what is formed so far is handed over
// first, split only where the caller asks for more room (where a row
// starts), so that no CR is parted from its LF (a terminal's view shows
// a CR on its own).
class entry_writer {
 public:
  // Room for the first `n` bytes of the entry.
  entry_writer(listing_out& out, size_t n) : out_(out) { start_ = at_ = out.file->room(n, &end_); }

  // Makes room for `n` more bytes.
  void need(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) hand_over(n);
  }
  void put(std::string_view text) {
    memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  // The rest of the entry is formed right at `at`, up to the returned end.
  char* at() { return at_; }
  void moved_to(char* end) { at_ = end; }

  // Hands the entry, or what is left of it, to both copies.
  void done() { hand_over(0); }

 private:
  void hand_over(size_t more) {
    std::string_view part(start_, static_cast<size_t>(at_ - start_));
    if (out_.screen) out_.screen->write_dos(part);
    out_.file->added(part.size());
    if (more > 0) start_ = at_ = out_.file->room(more, &end_);
  }

  listing_out& out_;
  char* start_;  // where the part not handed over yet starts
  char* at_;
  char* end_;
};
