// SPDX-License-Identifier: GPL-3.0-or-later
#include "master_list.h"

#include "areas_file.h"
#include "platform/listing_dir.h"

namespace {

const char head[] =
    "Filename       Size      Date    Description of File Contents\r\n"
    "============ ========  ========  ============================================\r\n";

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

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
  file->out().write_dos(head);
  return std::unique_ptr<master_list>(new master_list(std::move(file)));
}

// A listing's first line is its header and its second the rule; each
// entry line, and each row, comes after a line break of its own.  So what
// follows the second line feed, with that line break in front, is the
// entries as the listing has them, and a listing of no entries gives
// nothing.
failure master_list::add(std::string_view rel, std::string_view title, const listing_dir* dir,
                         const std::string& listing) {
  text_out& out = file_->out();
  out.write_dos("\r\n" + master_heading(rel, title));
  int line_feeds = 0;
  failure why = read_in_pieces(dir, listing, [&](std::string_view piece) {
    while (line_feeds < 2 && !piece.empty()) {
      size_t lf = piece.find('\n');
      if (lf == std::string_view::npos) return;
      piece.remove_prefix(lf + 1);
      if (++line_feeds == 2) out.write_dos("\r\n");
    }
    out.write_dos(piece);
  });
  out.write_dos("\r\n");
  return why;
}
