// SPDX-License-Identifier: GPL-3.0-or-later
#include "master_list.h"

#include "areas_file.h"
#include "control_bytes.h"
#include "platform/listing_dir.h"

namespace {

constexpr std::string_view header_line =
    "Filename       Size      Date    Description of File Contents\r\n";
constexpr std::string_view rule_line =
    "============ ========  ========  ============================================\r\n";

}  // namespace

std::string master_heading(std::string_view rel, std::string_view title) {
  std::string heading = dos_path(rel);
  if (!title.empty()) heading.append("  ").append(title);
  for (char& c : heading)
    if (is_control(c)) c = ' ';
  if (heading.size() > max_heading) heading.resize(max_heading);
  return heading;
}

std::unique_ptr<master_list> master_list::create(const std::string& path, failure* why) {
  std::unique_ptr<replace_file> file = replace_file::create(path, why);
  if (!file) return nullptr;
  file->out().write_dos(header_line);
  file->out().write_dos(rule_line);
  return std::unique_ptr<master_list>(new master_list(std::move(file)));
}

// The DIR form's listing opens with its header and rule line, and each
// entry line and row comes after a line break of its own; the other
// boards' forms write their entries from the first line on, each with
// its line end.  So the listing is taken from past its second line feed
// when it opens with the header, else whole, and gets a line end after
// its last line when it has none.  Its first bytes are held until they
// tell which: a read may return fewer than the header's.
failure master_list::add(std::string_view rel, std::string_view title, const listing_dir* dir,
                         const std::string& listing) {
  text_out& out = file_->out();
  out.write_dos("\r\n" + master_heading(rel, title) + "\r\n");
  std::string lead;  // the first bytes, until they show whether the header is there
  bool decided = false, skipping = false;
  int line_feeds = 0;
  char last = '\n';
  auto take = [&](std::string_view piece) {
    while (skipping && !piece.empty()) {
      size_t lf = piece.find('\n');
      if (lf == std::string_view::npos) return;
      piece.remove_prefix(lf + 1);
      skipping = ++line_feeds < 2;
    }
    if (piece.empty()) return;
    out.write_dos(piece);
    last = piece.back();
  };
  failure why = read_in_pieces(dir, listing, [&](std::string_view piece) {
    if (decided) return take(piece);
    lead.append(piece);
    if (lead.size() < header_line.size() && header_line.starts_with(lead)) return;
    decided = true;
    skipping = lead.starts_with(header_line);
    line_feeds = skipping ? 1 : 0;
    take(std::string_view(lead).substr(skipping ? header_line.size() : 0));
  });
  if (!decided && !lead.starts_with(header_line)) take(lead);  // shorter than the header
  if (last != '\n') out.write_dos("\r\n");
  return why;
}
