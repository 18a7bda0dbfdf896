// SPDX-License-Identifier: GPL-3.0-or-later
// The record a run keeps in its listing directory: which listing there
// came from which disc, so that a rerun can remove the listings of
// directories the disc no longer has and leave another disc's alone.
//
// The file is text for Linux tools: a header line naming the fields, then
// one line per listing, sorted by its name, the fields parted by tabs and
// each line ended by a line feed:
//
//   listing  kind   source        size       device  inode
//   UTILS    tree   /media/cdrom  -          2049    1
//   GAMES    image  CDROM_01      681574400  -       -
//
// `listing` is the listing's file name in the directory; `kind` is tree
// or image; `source` the tree's real path or the image's volume id;
// `size` the image's volume size in bytes, `device` and `inode` those of
// the tree's root, "-" where they do not apply.  A backslash, tab, line
// feed or other control character in a field is written as an escape
// (\\, \t, \n, \r, \xHH), so a name can never part a line or a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disc_identity.h"

// The record's file name in the listing directory.
inline constexpr std::string_view record_name = ".zentraf-listings";

// A record is read up to this size: thousands of listings take a few
// hundred KiB, and an outside file must not decide how much a run holds.
constexpr size_t max_record = size_t{32} << 20;

// Whether the record may name `name`: the name of a file directly in the
// listing directory, not the directory itself, nor the record.
bool record_name_ok(std::string_view name);

// `field` as the record writes it, with its escapes; also how a message
// shows a disc's path, which came from outside.
std::string escaped(std::string_view field);

// The disc as a message names it: "the tree /media/cdrom (device 2049,
// inode 1)" or "the image of volume CDROM_01 (681574400 bytes)".
std::string disc_words(const disc_identity& disc);

class listing_record {
 public:
  // Takes the record's bytes, "" for none.  False, with the reason in
  // `why` ("line 3: ..."), when they are no record of this form; the
  // record then stays empty.
  bool parse(std::string_view text, std::string* why);

  // The disc the record says wrote `name`, or null when it names none.
  const disc_identity* owner(std::string_view name) const;
  // `name` (one record_name_ok() takes) was written from `disc` / is no
  // longer a listing.
  void set(std::string_view name, const disc_identity& disc);
  void erase(std::string_view name);
  // Every listing the record says `disc` wrote, in name order.
  std::vector<std::string> names_of(const disc_identity& disc) const;

  // The run wrote `name` or left it as it was on purpose: set() marks too.
  // A name the record does not hold is no listing of its, and stays
  // unmarked.
  void mark(std::string_view name);
  // The names of names_of() that no mark() or set() took.
  std::vector<std::string> unmarked_of(const disc_identity& disc) const;

  // The whole file, as above.
  std::string text() const;
  // The same bytes handed to `put` in pieces of about `piece` bytes, each
  // ending a line, so that a writer need not hold the whole file.
  void text_in_pieces(const std::function<void(std::string_view)>& put,
                      size_t piece = 64 * 1024) const;
  // Whether text() may differ from the bytes parse() took: false only when
  // nothing changed since and those bytes were what text() writes (or
  // none at all).
  bool changed() const { return dirty_ || !as_written_ || !sorted_; }

 private:
  static constexpr uint32_t none = UINT32_MAX;
  // A listing: its name in `names_`, its disc's place in `discs_` (none
  // once erased), and whether it is marked.  With the name, a listing
  // costs some 30 bytes: a listing directory may hold tens of thousands.
  struct entry {
    uint32_t at;
    uint32_t disc;
    uint8_t size;  // record_name_ok() takes at most 255 bytes
    bool marked;
  };

  static std::string disc_fields(const disc_identity& disc);
  size_t disc_index(const disc_identity& disc);
  std::string_view name_of(const entry& e) const { return {names_.data() + e.at, e.size}; }
  // The entry of `name`, erased or not; none when there is none.
  uint32_t find(std::string_view name) const;
  void add(std::string_view name, uint32_t disc);
  // The places of the entries not erased that `take` takes, in name order.
  template <typename Take>
  std::vector<uint32_t> in_order(Take take) const;
  std::vector<std::string> names_where(const disc_identity& disc, bool unmarked) const;
  void clear();

  std::vector<disc_identity> discs_;          // each disc once
  std::vector<std::string> fields_;           // of each, as a line has them
  std::map<std::string, size_t> disc_keys_;   // its fields: its place in discs_
  size_t last_disc_ = SIZE_MAX;               // the place disc_index() gave last
  std::string names_;                         // every listing's name, back to back
  std::vector<entry> entries_;                // in the order they came
  std::vector<uint32_t> slots_;               // a hash of entries_ by name; none: free
  bool sorted_ = true;      // entries_ came in name order
  bool as_written_ = true;  // the bytes parsed are those text() gives
  bool dirty_ = false;      // changed since parse()
};
