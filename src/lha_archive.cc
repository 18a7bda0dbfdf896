// SPDX-License-Identifier: GPL-3.0-or-later
// Every level starts alike: 2 bytes, the method, the packed and original
// sizes, a time, one byte, the level.  Levels 0 and 1 count their base
// header in the first byte and check it with a sum in the second; level 1
// then chains extended headers, counted in the packed size; level 2 counts
// its whole header, extended ones included, in the first two bytes.  An
// extended header is its type, its data and the size of the next one.
#include "lha_archive.h"

#include <algorithm>
#include <string>

#include "archive_index.h"

namespace {

constexpr size_t common_size = 22;  // through the level byte and one more
constexpr size_t level2_fixed = 26;  // through the size of the first extended header
constexpr size_t header_window = 2048;
constexpr size_t sfx_reach = 64 * 1024;
constexpr int extended_count_max = 256;

struct header {
  int64_t next = 0;  // where the next header starts
  std::string name;  // with its folder in front, "/" between
  bool readable = false;  // of a method read here
  archive_member m;
};

bool known_method(std::string_view method, member_method* m) {
  if (method == "-lh0-" || method == "-lz4-") *m = member_method::stored;
  else if (method == "-lh5-") *m = member_method::lh5;
  else if (method == "-lh6-") *m = member_method::lh6;
  else if (method == "-lh7-") *m = member_method::lh7;
  else return false;
  return true;
}

// Whether `h` (the bytes at a place) begins a level 0 or 1 header whose
// sum holds, or a level 2 one: the method's dashes and "l" in place.
bool looks_like_header(std::string_view h) {
  if (h.size() < common_size || h[2] != '-' || h[3] != 'l' || h[6] != '-') return false;
  int level = static_cast<unsigned char>(h[20]);
  if (level == 2) return h.size() >= level2_fixed && le16(h, 0) >= level2_fixed;
  if (level > 1) return false;
  size_t size = static_cast<unsigned char>(h[0]);
  if (size + 2 > h.size() || size < common_size) return false;
  unsigned sum = 0;
  for (size_t i = 2; i < size + 2; ++i) sum += static_cast<unsigned char>(h[i]);
  return (sum & 0xff) == static_cast<unsigned char>(h[1]);
}

// Extended headers from `at`, the first `first_size` bytes long, each
// naming its size's successor: a file name (type 1) or a folder (type 2,
// its parts split by 0xFF) taken into `name`.  Returns the bytes they
// take, or -1 for a chain that breaks or outgrows the bound.
long read_extended(archive_bytes& bytes, int64_t at, size_t first_size, std::string* file,
                   std::string* folder) {
  size_t total = 0;
  int count = 0;
  for (size_t size = first_size; size != 0; ++count) {
    if (size < 3 || count >= extended_count_max || total + size > lha_extended_max) return -1;
    std::string_view e = bytes.at(at + static_cast<int64_t>(total), size);
    if (e.size() != size) return -1;
    if (e[0] == 1) file->assign(e.substr(1, size - 3));
    if (e[0] == 2) folder->assign(e.substr(1, size - 3));
    total += size;
    size = le16(e, size - 2);
  }
  return static_cast<long>(total);
}

// The header at `at`, false for one that is not there or is damaged.
bool read_header(archive_bytes& bytes, int64_t at, header* out) {
  std::string_view h = bytes.at(at, header_window);
  if (!looks_like_header(h)) return false;
  int level = static_cast<unsigned char>(h[20]);
  out->readable = known_method(h.substr(2, 5), &out->m.method);
  out->m.packed = le32(h, 7);
  out->m.size = le32(h, 11);
  out->m.crc16 = true;
  std::string file, folder;
  int64_t data_at;
  if (level == 2) {
    size_t size = le16(h, 0);
    out->m.check = le16(h, 21);
    long ext = read_extended(bytes, at + level2_fixed, le16(h, 24), &file, &folder);
    if (ext < 0 || level2_fixed + static_cast<size_t>(ext) > size) return false;
    data_at = at + static_cast<int64_t>(size);
  } else {
    size_t size = static_cast<unsigned char>(h[0]);
    size_t name_size = static_cast<unsigned char>(h[21]);
    if (common_size + name_size + 2 > size + 2) return false;
    file.assign(h.substr(common_size, name_size));
    out->m.check = le16(h, common_size + name_size);
    data_at = at + 2 + static_cast<int64_t>(size);
    if (level == 1) {
      if (common_size + name_size + 2 + 3 > size + 2) return false;
      long ext = read_extended(bytes, data_at, le16(h, size), &file, &folder);
      if (ext < 0 || static_cast<uint64_t>(ext) > out->m.packed) return false;
      out->m.packed -= static_cast<uint64_t>(ext);
      data_at += ext;
    }
  }
  std::replace(folder.begin(), folder.end(), '\xff', '/');
  out->name = folder.empty() ? file : folder + "/" + file;
  out->m.data_at = data_at;
  out->next = data_at + static_cast<int64_t>(out->m.packed);
  return true;
}

// Where the first header is: at the start, or in a program's first bytes.
int64_t first_header(archive_bytes& bytes) {
  std::string_view head = bytes.at(0, header_window);
  if (looks_like_header(head)) return 0;
  if (head.substr(0, 2) != "MZ") return -1;
  std::string reach(bytes.at(0, sfx_reach));
  for (size_t at = 2; at + common_size <= reach.size(); ++at) {
    at = reach.find("-l", at);
    if (at == std::string::npos || at < 2) return -1;
    if (looks_like_header(std::string_view(reach).substr(at - 2))) return static_cast<int64_t>(at - 2);
  }
  return -1;
}

}  // namespace

bool lha_members(archive_bytes& bytes, desc_members* found) {
  *found = {};
  int64_t at = first_header(bytes);
  if (at < 0) return false;
  header h;
  for (int n = 0; n < lha_headers_max && (!found->diz || !found->sdi) && read_header(bytes, at, &h); ++n) {
    int kind = desc_member_kind(h.name);
    std::optional<archive_member>& slot = kind == 1 ? found->diz : found->sdi;
    if (kind != 0 && !slot && h.readable) slot = h.m;
    if (h.next <= at) break;
    at = h.next;
  }
  return true;
}
