// SPDX-License-Identifier: GPL-3.0-or-later
// What a listing is written to and what its entries are: the data the
// readers, the writes (listing.h) and the forms (listing_form.h) share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"

class listing_form;

// The most rows a description takes unless the command line says more.
constexpr size_t max_rows = 3;

// The most names a listing keeps the refusal of (listing_out::notes); the
// others are counted, so that no disc can make a listing hold more.
constexpr size_t max_notes = 100;

// Where the screen copy and the listing file go, two streams (an entry is
// formed in the file's buffer); no screen copy when `screen` is null.
// `rows` is the most rows a description takes, 0 for as many as it needs.
struct listing_out {
  text_out* screen;
  text_out* file;
  size_t rows = max_rows;
  const listing_form* form = nullptr;  // null: the default form (listing_form.h)
  std::string_view dir{};  // the directory listed, ending in "/", for the notes
  size_t entries = 0;    // entries written so far
  size_t offline = 0;    // of them, those written off-line
  // A line for each name the form could not take (at most max_notes),
  // and how many there were in all: the run gives them once the listing
  // is written, so that no message breaks its screen copy.
  std::vector<std::string> notes{};
  size_t refused = 0;
  // Lines the run gives once the listing is written, with -q too, and
  // that leave the status as it is: what the sysop may have asked wrongly.
  std::vector<std::string> warnings{};
  // The first name of the listing that the board may not find, and why:
  // the run warns of it once a run, not once a listing.
  std::string lookup_warning{};
};

// What an entry line shows of a file the directory holds: its name as the
// directory spells it, its size, and its date packed as the directory
// search gives it.
struct file_line {
  std::string_view name;
  uint64_t size;
  uint16_t fdate;
};
