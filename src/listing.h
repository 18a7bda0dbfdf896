// SPDX-License-Identifier: GPL-3.0-or-later
// The listing of one CD-ROM directory as its readers write it: where it
// goes, what an entry is, and the writes, each made in the board's form
// (listing_form.h).  Every piece goes to the screen first and to the
// listing file second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"

class listing_form;

// The form a listing takes unless the run names another: the board's DIR
// listing.
const listing_form& default_listing_form();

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
  const listing_form* form = &default_listing_form();
  std::string_view dir{};  // the directory listed, ending in "/", for the notes
  size_t entries = 0;    // entries written so far
  size_t offline = 0;    // of them, those written off-line
  // A line for each name the form could not take (at most max_notes),
  // and how many there were in all: the run gives them once the listing
  // is written, so that no message breaks its screen copy.
  std::vector<std::string> notes{};
  size_t refused = 0;
  // The first name of the listing that the board may not find, and why:
  // the run warns of it once.
  std::string warning{};
};

// What an entry line shows of a file the directory holds: its name as the
// directory spells it, its size, and its date packed as the directory
// search gives it.
struct file_line {
  std::string_view name;
  uint64_t size;
  uint16_t fdate;
};

// How much of a description a reader need keep for the rows of `out`:
// what its form can show of them.
size_t desc_keep(const listing_out& out);

// The header lines.
void write_header(listing_out& out);

// An entry: its line, then its description (without its line feed) in the
// rows of the form.  A name the form cannot take is not written; a note
// names it instead.
void write_entry(listing_out& out, const file_line& file, std::string_view desc);

// The entry of a file the directory does not hold, as the board marks
// one: the name as the list writes it.  Refused as write_entry() refuses.
void write_offline_entry(listing_out& out, std::string_view name, std::string_view desc);

// What the form puts after the last entry.
void write_end(listing_out& out);
