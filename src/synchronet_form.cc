// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronet's listing, for addfiles.js told that the description starts
// at column 33: the entries and rows of the board's DIR listing with no
// header (addfiles takes its first word for a file), and every line
// ended, the last too (the C ADDFILES never reads a last line without
// its line end).  Its name ends at the first character outside letters,
// digits and _ - ! # . so no other name may be written.
#include <array>
#include <string>

#include "dir_columns.h"
#include "listing_form.h"

const listing_form& dir_form();  // dir_form.cc: what this form keeps of it

namespace {

using namespace dir_columns;

constexpr bool is_word(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The bytes a name may hold, looked up one a byte, as every entry's
// name is asked.
constexpr std::array<bool, 256> name_bytes = [] {
  std::array<bool, 256> takes{};
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    takes[c] = is_word(ch) || ch == '-' || ch == '!' || ch == '#' || ch == '.';
  }
  return takes;
}();

class synchronet_listing_form final : public listing_form {
 public:
  synchronet_listing_form() : listing_form(true) {}

  void header(listing_out&) const override {}  // the first entry opens the file

  void entry(listing_out& out, const file_line& file, std::string_view desc) const override {
    entry_writer w(out, first_room(file.name));
    w.moved_to(first_line_unbroken(out, w.at(), put_line_fixed(w.at(), file)));
    put_rows(w, desc, out.rows);
    w.done();
  }

  void offline_entry(listing_out& out, std::string_view name, std::string_view desc) const override {
    entry_writer w(out, first_room(name));
    w.moved_to(first_line_unbroken(out, w.at(), put_offline_line(w.at(), name)));
    put_rows(w, desc, out.rows);
    w.done();
  }

  // Each line break comes before its line, so the last one needs its own.
  void end(listing_out& out) const override {
    if (out.entries == 0) return;  // an empty listing is empty
    if (out.screen) out.screen->write_dos(line_break);
    out.file->write_dos(line_break);
  }

  size_t desc_keep(size_t rows) const override { return dir_form().desc_keep(rows); }

  std::string_view refusal(std::string_view name) const override {
    if (name.empty() || !is_word(name.front())) return "Synchronet takes no name beginning with that character";
    for (unsigned char c : name)
      if (!name_bytes[c])
        return "Synchronet ends a name at that character";
    return {};
  }

  std::string_view entry_refusal(const file_line& file) const override {
    if (!date_stays(file)) return "Synchronet reads the description at column 34, and this name and size leave it no room to start there";
    return {};
  }
};

}  // namespace

const listing_form& synchronet_form() {
  static const synchronet_listing_form form;
  return form;
}
