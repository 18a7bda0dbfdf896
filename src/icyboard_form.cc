// SPDX-License-Identifier: GPL-3.0-or-later
// icy_board's listing: the board's DIR listing, as its importer reads it
// by fixed columns.  It takes the name from the first 12 columns and the
// size from the next 8, so a name must fit its column and a wide size
// must not push the date out of its own; and it looks each name up in
// upper case, so a disc mounted in lower case loses its files.
#include <string>

#include "dir_columns.h"
#include "listing_form.h"

const listing_form& dir_form();  // dir_form.cc: what this form keeps of it

namespace {

using namespace dir_columns;

class icyboard_listing_form final : public listing_form {
 public:
  icyboard_listing_form() : listing_form(true) {}

  void header(listing_out& out) const override { ::dir_form().header(out); }

  void entry(listing_out& out, const file_line& file, std::string_view desc) const override {
    entry_writer w(out, first_room(file.name));
    w.moved_to(put_line_fixed(w.at(), file));
    put_rows(w, desc, out.rows);
    w.done();
  }

  void offline_entry(listing_out& out, std::string_view name, std::string_view desc) const override {
    ::dir_form().offline_entry(out, name, desc);
  }

  void end(listing_out& out) const override { ::dir_form().end(out); }

  size_t desc_keep(size_t rows) const override { return ::dir_form().desc_keep(rows); }

  // A name it would cut, part at a blank, or pass over for its first
  // character (it takes a name that starts with a letter, a digit or "_").
  std::string_view refusal(std::string_view name) const override {
    if (name.size() > name_width) return "icyboard reads a name of at most 12 characters";
    if (name.find(' ') != std::string_view::npos) return "icyboard reads a name up to its first blank";
    char c = name.empty() ? ' ' : name.front();
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return "icyboard takes no name beginning with that character for a file";
    return {};
  }

  std::string_view entry_refusal(const file_line& file) const override {
    if (!date_stays(file)) return "icyboard reads the date and the description by their columns, and this size leaves them no room there";
    return {};
  }

  std::string_view lookup_warning(std::string_view name) const override {
    for (char c : name)
      if (c >= 'a' && c <= 'z')
        return "icyboard looks names up in upper case, and misses those the mount shows in "
               "lower case; mount the disc so that it shows them in upper case (iso9660: map=off)";
    return {};
  }
};

}  // namespace

const listing_form& icyboard_form() {
  static const icyboard_listing_form form;
  return form;
}
