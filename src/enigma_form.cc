// SPDX-License-Identifier: GPL-3.0-or-later
// ENiGMA's list, a DESCRIPT.ION as its scan reads one: per file a line
// of its name, a blank and its description, the rows joined by "\n" as
// 4DOS writes a description of many lines, then the bytes 0x04 0xC2 (the
// scan takes only a line that ends so).  A name with a blank is quoted.
// The scan takes the list only under the name DESCRIPT.ION, so each
// listing is that file in a directory of the listing's name.
#include <string>

#include "desc_rows.h"
#include "entry_writer.h"
#include "listing_form.h"

const listing_form& dir_form();  // dir_form.cc: what this form keeps of it

namespace {

constexpr size_t row_width = 45;  // as the DIR listing breaks its rows
constexpr std::string_view line_end = "\x04\xC2\r\n";
constexpr std::string_view row_break = "\\n";

class enigma_listing_form final : public listing_form {
 public:
  void header(listing_out&) const override {}

  void entry(listing_out& out, const file_line& file, std::string_view desc) const override { put(out, file.name, desc); }

  void offline_entry(listing_out& out, std::string_view name, std::string_view desc) const override {
    put(out, name, desc);
  }

  void end(listing_out&) const override {}

  size_t desc_keep(size_t rows) const override { return dir_form().desc_keep(rows); }

  std::string_view refusal(std::string_view name) const override {
    if (name.find('"') != std::string_view::npos) return "ENiGMA reads no name with a '\"' in it";
    return {};
  }

  std::string_view list_file() const override { return "DESCRIPT.ION"; }

 private:
  // A file without a description has no line: the scan would take none
  // (and gives such a file the description of its archive instead).
  static void put(listing_out& out, std::string_view name, std::string_view desc) {
    desc_rows each(desc, out.rows, row_width);
    std::string_view row;
    bool any = false;
    entry_writer w(out, name.size() + 3);
    while (each.next(&row)) {
      if (row.empty()) continue;
      if (!any) {
        bool quoted = name.find(' ') != std::string_view::npos;
        if (quoted) w.put("\"");
        w.put(name);
        w.put(quoted ? "\" " : " ");
      } else {
        w.need(row_break.size());
        w.put(row_break);
      }
      any = true;
      w.need(row.size());
      w.put(row);
    }
    if (any) {
      w.need(line_end.size());
      w.put(line_end);
    }
    w.done();
  }
};

}  // namespace

const listing_form& enigma_form() {
  static const enigma_listing_form form;
  return form;
}
