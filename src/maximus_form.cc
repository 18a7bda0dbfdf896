// SPDX-License-Identifier: GPL-3.0-or-later
// Maximus' file list, as FB reads it for an area of "Type DateList": per
// file a line of name, size, date and description, its rows below behind
// a bar (FB joins a line that starts with a blank and whose first other
// character is "|" to the entry before it).  FB takes every other line
// for a file, so there is no header, and it reads the size and the date
// off the front of the description, so every entry has both.
#include <array>
#include <string>

#include "dir_columns.h"
#include "listing_form.h"

const listing_form& dir_form();  // dir_form.cc: what this form keeps of it

namespace {

using namespace dir_columns;

// The bytes read in a name as a path or a pattern, looked up one a byte:
// find_first_of() would search the set once for each byte of every name.
constexpr std::array<bool, 256> path_or_pattern = [] {
  std::array<bool, 256> is{};
  for (unsigned char c : std::string_view("/\\*?")) is[c] = true;
  return is;
}();

// FB joins the rows to their entry up to a line of this many bytes and
// drops the rest: a description is kept to what fits with the entry line.
constexpr size_t joined_line = 1024;
constexpr size_t max_desc = joined_line - 124;

// The first day a DOS date can hold: what a file's date is written as
// when its month or day is none FB reads as a date (a packed date of 0
// has both 0), since FB would keep the date's text as the description.
constexpr uint16_t first_dos_day = (1 << 5) | 1;

uint16_t readable_date(uint16_t fdate) {
  unsigned month = (fdate >> 5) & 0x0F, day = fdate & 0x1F;
  return month >= 1 && month <= 12 && day >= 1 ? fdate : first_dos_day;
}

// The line of a file the directory lacks: the name and a size of 0, no
// date, so that FB finds the file missing and marks it off-line.
char* put_missing_line(char* at, std::string_view name) {
  static constexpr std::string_view no_size = "       0  ";
  memcpy(at, line_break.data(), line_break.size());
  at = put_name(at + line_break.size(), name);
  memcpy(at, " ", 1);
  memcpy(at + 1, no_size.data(), no_size.size());
  return at + 1 + no_size.size();
}

class maximus_listing_form final : public listing_form {
 public:
  void header(listing_out&) const override {}  // the first entry opens the file

  void entry(listing_out& out, const file_line& file, std::string_view desc) const override {
    file_line dated{file.name, file.size, readable_date(file.fdate)};
    entry_writer w(out, first_room(file.name));
    w.moved_to(first_line_unbroken(out, w.at(), put_line(w.at(), dated)));
    put_rows(w, desc, out.rows);
    w.done();
  }

  void offline_entry(listing_out& out, std::string_view name, std::string_view desc) const override {
    entry_writer w(out, first_room(name));
    w.moved_to(first_line_unbroken(out, w.at(), put_missing_line(w.at(), name)));
    put_rows(w, desc, out.rows);
    w.done();
  }

  void end(listing_out& out) const override {
    if (out.entries == 0) return;
    if (out.screen) out.screen->write_dos(line_break);
    out.file->write_dos(line_break);
  }

  size_t desc_keep(size_t rows) const override { return std::min(dir_form().desc_keep(rows), max_desc); }

  // FB cuts a name to 12 characters; takes a line that starts with a
  // blank, a "-" or a byte from 127 up for a comment, one that starts
  // with "+" for a row, one with "@" for the end of the listing when it
  // shows it; and reads a "/", "\", "*" or "?" in a name as a path or a
  // pattern.
  std::string_view refusal(std::string_view name) const override {
    if (name.size() > name_width) return "Maximus cuts a name to 12 characters";
    auto first = static_cast<unsigned char>(name.empty() ? ' ' : name.front());
    if (first <= ' ' || first >= 127 || first == '-' || first == '+' || first == '@')
      return "Maximus takes no name beginning with that character for a file";
    for (unsigned char c : name)
      if (path_or_pattern[c]) return "Maximus reads that character in a name as a path or a pattern";
    return {};
  }
};

}  // namespace

const listing_form& maximus_form() {
  static const maximus_listing_form form;
  return form;
}
