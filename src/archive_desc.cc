// SPDX-License-Identifier: GPL-3.0-or-later
// Archive descriptions.  Our own readers of ZIP and LHA indexes find the
// members, and read them from the byte source the platform opens, on the
// tree or inside an image: nothing of an archive chooses a path, and what
// each archive costs is bounded by its readers, whatever it claims.
#include "archive_desc.h"


#include "archive_bytes.h"
#include "desc_join.h"
#include "lha_archive.h"
#include "platform/failure.h"
#include "zip_archive.h"

// A DESC.SDI is read only when the archive has no FILE_ID.DIZ with text.
std::string archive_desc(byte_source& source, size_t keep, uint64_t* work) {
  int64_t size = source.size();
  if (size <= 0) return {};
  archive_bytes bytes(source, size);
  uint64_t decoded = 0;
  std::string text;
  desc_members found;
  if (zip_members(bytes, &found) || lha_members(bytes, &found)) {
    std::string raw;
    if (found.diz && read_member(bytes, *found.diz, &raw, &decoded)) text = diz_text(raw, keep);
    if (text.empty() && found.sdi && read_member(bytes, *found.sdi, &raw, &decoded))
      text = diz_text(raw, keep);
  }
  if (work) *work += bytes.bytes_read() + decoded;
  return text;
}

std::string archive_desc(search_context& search, const std::string& path, size_t keep) {
  if (search.archive_work() >= archive_work_max) return {};
  failure why;
  std::unique_ptr<byte_source> source = open_source(search, path, &why);
  return source ? archive_desc(*source, keep, &search.archive_work()) : std::string();
}

namespace {

constexpr char esc = 0x1b;
constexpr char ctrl_z = 0x1a;
constexpr size_t sauce_size = 128;
constexpr size_t sauce_comments_at = 104;  // the count of 64-byte comment lines
constexpr size_t comment_line = 64;

// The text without a SAUCE record at its end, and without the comment
// block ("COMNT" and its lines) the record may count in front of it.
std::string_view without_sauce(std::string_view raw) {
  if (raw.size() < sauce_size || raw.substr(raw.size() - sauce_size, 7) != "SAUCE00") return raw;
  size_t cut = raw.size() - sauce_size;
  size_t lines = static_cast<unsigned char>(raw[cut + sauce_comments_at]);
  size_t block = 5 + lines * comment_line;
  if (lines > 0 && cut >= block && raw.substr(cut - block, 5) == "COMNT") cut -= block;
  return raw.substr(0, cut);
}

// The length of the escape sequence at the start of `text` (an ESC): a
// control sequence runs from "ESC [" to its final byte, any other takes
// the ESC and the byte behind it.
size_t escape_length(std::string_view text) {
  if (text.size() < 2) return text.size();
  if (text[1] != '[') return 2;
  size_t i = 2;
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3f) ++i;  // parameters
  if (i < text.size() && text[i] >= 0x40 && text[i] <= 0x7e) ++i;     // the final byte
  return i;
}

}  // namespace

// Cursor movements to the right stand for the blanks they skip, so they
// become one space: ANSI art spaces words that way.
std::string diz_text(std::string_view raw, size_t keep) {
  raw = without_sauce(raw);
  raw = raw.substr(0, raw.find(ctrl_z));
  std::string desc, line;
  for (size_t i = 0; i <= raw.size(); ++i) {
    // The printable bytes up to the next control byte, in one piece.
    size_t plain = i;
    while (plain < raw.size() && static_cast<unsigned char>(raw[plain]) >= 0x20 && raw[plain] != 0x7f)
      ++plain;
    line.append(raw.data() + i, plain - i);
    i = plain;
    char c = i < raw.size() ? raw[i] : '\n';
    if (c == '\n') {
      join_desc(&desc, line, keep);
      line.clear();
      if (desc.size() >= keep) break;
    } else if (c == esc) {
      size_t n = escape_length(raw.substr(i));
      if (raw[i + n - 1] == 'C' && n > 2) line += ' ';
      i += n - 1;
    } else if (c == '\t') {
      line += ' ';
    }  // any other control byte is dropped
  }
  return desc;
}
