// SPDX-License-Identifier: GPL-3.0-or-later
// Archive descriptions.  libarchive reads the archive straight from the
// byte source the platform opens, on the tree or inside an image, through
// read, seek and skip callbacks: it is a parser of archive formats here,
// never a way to the file system, so nothing it reads can choose a path
// and no member is ever extracted.
#include "archive_desc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "desc_join.h"
#include "platform/archive_library.h"
#include "platform/dos_rules.h"
#include "platform/dos_text.h"
#include "platform/failure.h"

namespace {

// Members looked at before an archive is given up: FILE_ID.DIZ comes early
// in every archive made for a board, and a crafted one with millions of
// members must not keep the run.
constexpr int max_members = 65536;

constexpr size_t source_buf_size = 64 * 1024;

// What libarchive's callbacks read from: the archive's bytes and a buffer.
struct archive_source {
  std::unique_ptr<byte_source> bytes;
  std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(source_buf_size);
};

la_ssize_t read_cb(struct archive*, void* data, const void** block) {
  auto* src = static_cast<archive_source*>(data);
  *block = src->buf.get();
  failure why;
  long n = src->bytes->read(src->buf.get(), source_buf_size, &why);
  return n < 0 ? ARCHIVE_FATAL : n;
}

la_int64_t seek_cb(struct archive*, void* data, la_int64_t offset, int whence) {
  int64_t at = static_cast<archive_source*>(data)->bytes->seek(offset, whence);
  return at < 0 ? ARCHIVE_FATAL : at;
}

// A skip past the end, which the source refuses, is left to libarchive,
// which reads over the bytes instead.
la_int64_t skip_cb(struct archive*, void* data, la_int64_t request) {
  auto* src = static_cast<archive_source*>(data);
  int64_t here = src->bytes->seek(0, SEEK_CUR);
  if (here < 0) return 0;
  int64_t to = src->bytes->seek(request, SEEK_CUR);
  return to < 0 ? 0 : to - here;
}

// libarchive indexes every member of a ZIP from its central directory
// before the first is read, at some 3 to 4 bytes of memory for each byte
// of it: a directory larger than this could take the run past 64 MiB.
// Real archives of a disc stay far below it (a member takes 46 bytes and
// its name).
constexpr uint32_t max_zip_directory = 8u << 20;

constexpr size_t zip_end_size = 22;              // the end record without its comment
constexpr size_t zip_end_reach = zip_end_size + 65535;  // and with the longest comment

uint32_t le32(const unsigned char* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// False for a ZIP whose end record gives its central directory more than
// max_zip_directory bytes; true for any other file, which libarchive then
// takes or leaves.  The source is back at its start after it.
bool zip_index_fits(byte_source& bytes) {
  char head[2] = {};
  failure why;
  bytes.read(head, sizeof head, &why);
  int64_t size = bytes.seek(0, SEEK_END);
  // The end record is nearly always the last 22 bytes; only when it is
  // not, and the file starts as a ZIP or as a program that may carry one,
  // is the reach of the longest comment read.
  bool may_be_zip = (head[0] == 'P' && head[1] == 'K') || (head[0] == 'M' && head[1] == 'Z');
  std::string tail;
  for (size_t reach : {zip_end_size, zip_end_reach}) {
    if (reach == zip_end_reach && !may_be_zip) break;
    reach = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 0), reach));
    if (reach < zip_end_size || bytes.seek(size - static_cast<int64_t>(reach), SEEK_SET) < 0) break;
    tail.assign(reach, '\0');
    size_t got = 0;
    failure why;
    for (long n; got < reach && (n = bytes.read(tail.data() + got, reach - got, &why)) > 0;)
      got += static_cast<size_t>(n);
    tail.resize(got);
    // The last signature wins: a comment may hold the bytes of one.
    for (size_t at = got >= zip_end_size ? got - zip_end_size + 1 : 0; at-- > 0;) {
      const auto* p = reinterpret_cast<const unsigned char*>(tail.data() + at);
      if (le32(p) != 0x06054b50) continue;
      bool fits = le32(p + 12) <= max_zip_directory;
      return bytes.seek(0, SEEK_SET) == 0 && fits;
    }
    if (reach == static_cast<size_t>(std::max<int64_t>(size, 0))) break;  // the whole file was read
  }
  return bytes.seek(0, SEEK_SET) == 0;
}

struct archive_release {
  const archive_library* lib;
  void operator()(struct archive* a) const { lib->read_free(a); }
};

// The data of the member at hand, at most diz_max_bytes of it; false when
// it cannot be read (encrypted, damaged, a method not supported).
bool read_member(const archive_library& lib, struct archive* a, std::string* raw) {
  raw->clear();
  char chunk[8192];
  while (raw->size() < diz_max_bytes) {
    la_ssize_t n = lib.read_data(a, chunk, std::min(sizeof chunk, diz_max_bytes - raw->size()));
    if (n < 0) return false;
    if (n == 0) break;
    raw->append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// The members are taken in the order the archive holds them; a DESC.SDI
// met first is kept until a FILE_ID.DIZ turns up or the archive ends.
// Only ZIP (its central directory, so that members are skipped by their
// recorded sizes and never decompressed) and LHA are tried.
std::string archive_desc(search_context& search, const std::string& path, size_t keep) {
  archive_source src;
  failure why;
  src.bytes = open_source(search, path, &why);
  if (!src.bytes || !zip_index_fits(*src.bytes)) return {};
  archive_library& lib = search.archives();
  if (!lib.load(&why)) return {};
  std::unique_ptr<struct archive, archive_release> a(lib.read_new(), archive_release{&lib});
  if (!a) return {};
  lib.support_zip_seekable(a.get());
  lib.support_lha(a.get());
  lib.set_read_callback(a.get(), read_cb);
  lib.set_seek_callback(a.get(), seek_cb);
  lib.set_skip_callback(a.get(), skip_cb);
  lib.set_callback_data(a.get(), &src);
  if (lib.open1(a.get()) != ARCHIVE_OK) return {};

  std::string sdi, raw;
  struct archive_entry* entry;
  for (int n = 0; n < max_members; ++n) {
    int r = lib.next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) break;
    const char* name = lib.entry_pathname(entry);
    bool diz = name && folded_equal(name, "FILE_ID.DIZ");
    if (!diz && (!sdi.empty() || !(name && folded_equal(name, "DESC.SDI")))) continue;
    if (lib.entry_is_encrypted(entry) || !read_member(lib, a.get(), &raw)) continue;
    std::string text = diz_text(raw, keep);
    if (diz && !text.empty()) return text;
    if (!diz) sdi = std::move(text);
  }
  return sdi;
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
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
      line += c;
    }
  }
  return desc;
}
