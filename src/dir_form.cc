// SPDX-License-Identifier: GPL-3.0-or-later
// The board's DIR listing: a header and a rule line, then per file an
// entry line with its description in rows of 45, continued on lines of
// their own behind a bar.  Every line break comes before the line it
// opens, so a listing ends with the last character of its last line.  The
// board reads an entry line by its columns: a name must fit its 12, and a
// size wider than its 8 reaches into the blanks in front of it rather
// than move the date.
#include <string>

#include "dir_columns.h"
#include "listing_form.h"

namespace {

using namespace dir_columns;

class dir_listing_form final : public listing_form {
 public:
  dir_listing_form() : listing_form(true) {}

  // The screen copy has a line break in front: it ends the line an earlier
  // listing left open.
  void header(listing_out& out) const override {
    static constexpr std::string_view header =
        "\r\n"
        "Filename       Size      Date    Description of File Contents\r\n"
        "============ ========  ========  "
        "============================================";
    if (out.screen) out.screen->write_dos(header);
    out.file->write_dos(header.substr(line_break.size()));
  }

  void entry(listing_out& out, const file_line& file, std::string_view desc) const override {
    entry_writer w(out, first_room(file.name));
    w.moved_to(put_line_fixed(w.at(), file));
    put_rows(w, desc, out.rows);
    w.done();
  }

  void offline_entry(listing_out& out, std::string_view name, std::string_view desc) const override {
    entry_writer w(out, first_room(name));
    w.moved_to(put_offline_line(w.at(), name));
    put_rows(w, desc, out.rows);
    w.done();
  }

  // The last line has no line end: the board has always read it so.
  void end(listing_out&) const override {}

  // Each row takes at most 45 characters and the space it breaks at.
  size_t desc_keep(size_t rows) const override {
    return rows == 0 ? unlimited_desc_keep : rows * (row_width + 1) + 1;
  }

  // A line that opens with "%" is an include directive to the board: it
  // shows the file the rest of the line names.  A name the name column
  // cannot hold, longer than it or parted by a blank, would move the
  // size and the date out of theirs.
  std::string_view refusal(std::string_view name) const override {
    if (!name.empty() && name.front() == '%')
      return "a name beginning with '%' would be an include line to the board";
    if (name.size() > name_width)
      return "the board's DIR listing holds a name of at most 12 characters; --iso-names gives the disc's DOS names";
    if (name.find(' ') != std::string_view::npos)
      return "the board's DIR listing holds a name without a blank; --iso-names gives the disc's DOS names";
    return {};
  }

  std::string_view entry_refusal(const file_line& file) const override {
    if (!date_stays(file))
      return "the board reads the date and the description by their columns, and this size leaves them no room there";
    return {};
  }
};

}  // namespace

const listing_form& dir_form() {
  static const dir_listing_form form;
  return form;
}
