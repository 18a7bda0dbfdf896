// SPDX-License-Identifier: GPL-3.0-or-later
// The form a listing takes for the board that reads it: the lines its
// header, entries and end are written as.  A form is one file that
// implements listing_form, and one row of the table in listing_form.cc.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "listing_out.h"

// A board's listing form.  Each write goes to both copies of `out` (the
// screen first); an entry is formed in place in the file's buffer
// (entry_writer.h).  The readers never count columns themselves: all
// they know of the form is what desc_keep() and refusal() tell.
class listing_form {
 public:
  virtual ~listing_form() = default;

  // The lines in front of the first entry.
  virtual void header(listing_out& out) const = 0;
  // The entry of a file the directory holds, its description (without a
  // line feed, no control character in it) in the form's rows.
  virtual void entry(listing_out& out, const file_line& file, std::string_view desc) const = 0;
  // The entry of a file the list names and the directory lacks.
  virtual void offline_entry(listing_out& out, std::string_view name, std::string_view desc) const = 0;
  // What follows the last entry.
  virtual void end(listing_out& out) const = 0;

  // The most characters of a description that `rows` rows show (0: as
  // many rows as it needs).
  virtual size_t desc_keep(size_t rows) const = 0;
  // Why the board would misread an entry line of `name` (empty when it
  // takes the name): such an entry is left out and a note names it.
  virtual std::string_view refusal(std::string_view name) const = 0;
  // Why the board would misread the entry line of the file `file` for
  // more than its name (empty when it takes it), such as a size too wide
  // for a column the board reads at a fixed place.
  virtual std::string_view entry_refusal(const file_line&) const { return {}; }
  // Why the board, taking `name`, may still not find the file of that
  // name (empty when it will): a warning the run gives once.
  virtual std::string_view lookup_warning(std::string_view) const { return {}; }
  // Whether the two above can say anything: every entry of a form whose
  // checks end with its names is spared their calls.
  bool checks_entries() const { return checks_entries_; }
  // The name the board wants the listing to have: empty when the listing
  // is the file of the listing's own name; else the listing is this file
  // in a directory of the listing's name.
  virtual std::string_view list_file() const { return {}; }

 protected:
  explicit listing_form(bool checks_entries = false) : checks_entries_(checks_entries) {}

 private:
  bool checks_entries_;
};

// The form a listing takes unless the run names another: the board's DIR
// listing, the table's first row.
const listing_form& default_listing_form();

// The form of the board called `name` (as the command line spells it),
// null for a board with no form.
const listing_form* listing_form_named(std::string_view name);

// The names of the boards with a form, in the table's order.
std::vector<std::string_view> listing_form_names();
