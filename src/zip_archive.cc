// SPDX-License-Identifier: GPL-3.0-or-later
// The end record gives the central directory's place and size; a Zip64
// one, found by its locator right before it, gives them in 64 bits.  A
// self-extracting program in front of the archive shifts every offset the
// archive records: the shift is where the directory ends against where the
// end record says it does.
#include "zip_archive.h"

#include <string.h>

#include <algorithm>

#include "archive_index.h"

namespace {

constexpr uint32_t end_sig = 0x06054b50;
constexpr uint32_t zip64_end_sig = 0x06064b50;
constexpr uint32_t zip64_locator_sig = 0x07064b50;
constexpr uint32_t central_sig = 0x02014b50;
constexpr uint32_t local_sig = 0x04034b50;
constexpr size_t end_size = 22;
constexpr size_t zip64_end_size = 56;
constexpr size_t zip64_locator_size = 20;
constexpr size_t central_size = 46;
constexpr size_t local_size = 30;
constexpr size_t tail_near = 16 * 1024;
constexpr size_t tail_far = end_size + 65535;  // the longest comment
constexpr uint32_t sixteen_ones = 0xffff, thirty_two_ones = 0xffffffff;
constexpr uint16_t encrypted = 1 << 0, strong_encryption = 1 << 6;

// Where the directory is, shifted to this file.
struct directory {
  int64_t at = 0;
  uint64_t size = 0;
  uint64_t entries = 0;
  int64_t shift = 0;
};

// The end record in `tail` (the file's bytes from `tail_at`), the last one
// that leaves room for a directory before it; -1 when there is none.
// Its first byte is looked for with memrchr: most of a tail is packed
// data, in which a byte of 'P' stands once in 256.
int64_t find_end(std::string_view tail, int64_t tail_at) {
  for (size_t at = tail.size() >= end_size ? tail.size() - end_size + 1 : 0; at > 0;) {
    const void* p = memrchr(tail.data(), 'P', at);
    if (!p) break;
    at = static_cast<size_t>(static_cast<const char*>(p) - tail.data());
    if (le32(tail, at) != end_sig) continue;
    uint32_t dir_size = le32(tail, at + 12), dir_at = le32(tail, at + 16);
    bool zip64 = le16(tail, at + 10) == sixteen_ones || dir_size == thirty_two_ones || dir_at == thirty_two_ones;
    if (zip64 || uint64_t{dir_at} + dir_size <= static_cast<uint64_t>(tail_at) + at)
      return tail_at + static_cast<int64_t>(at);
  }
  return -1;
}

// The directory the end record at `end` describes, from its Zip64 record
// when its own fields are full; false for one split over several discs,
// or a Zip64 record that is not where its locator is.
bool read_directory(archive_bytes& bytes, int64_t end, directory* dir) {
  std::string_view e = bytes.at(end, end_size);
  if (e.size() != end_size || le16(e, 4) != 0 || le16(e, 6) != 0) return false;
  dir->entries = le16(e, 10);
  dir->size = le32(e, 12);
  uint64_t offset = le32(e, 16);
  int64_t dir_end = end;
  bool full = dir->size == thirty_two_ones || offset == thirty_two_ones;
  if (full || dir->entries == sixteen_ones) {
    // 65,535 members fill their field without Zip64: only a locator tells.
    int64_t z_at = end - static_cast<int64_t>(zip64_locator_size + zip64_end_size);
    std::string_view z = z_at < 0 ? std::string_view() : bytes.at(z_at, zip64_end_size + zip64_locator_size);
    bool located = z.size() == zip64_end_size + zip64_locator_size && le32(z, 0) == zip64_end_sig &&
                   le32(z, zip64_end_size) == zip64_locator_sig;
    if (!located && full) return false;
    if (located) {
      dir->entries = le64(z, 32);
      dir->size = le64(z, 40);
      offset = le64(z, 48);
      dir_end = z_at;
    }
  }
  if (offset > static_cast<uint64_t>(dir_end) || dir->size > static_cast<uint64_t>(dir_end) - offset)
    return false;
  dir->shift = dir_end - static_cast<int64_t>(offset + dir->size);
  dir->at = static_cast<int64_t>(offset) + dir->shift;
  return true;
}

// The Zip64 extra field of an entry supplies, in this order, those of the
// sizes and the offset whose 32-bit fields are full.
bool take_zip64(std::string_view extra, uint64_t* size, uint64_t* packed, uint64_t* offset) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    uint16_t id = le16(extra, at), len = le16(extra, at + 2);
    if (at + 4 + len > extra.size()) return false;
    if (id == 1) {
      std::string_view f = extra.substr(at + 4, len);
      size_t i = 0;
      for (uint64_t* v : {size, packed, offset}) {
        if (*v != thirty_two_ones) continue;
        if (i + 8 > f.size()) return false;
        *v = le64(f, i);
        i += 8;
      }
      return true;
    }
    at += 4 + len;
  }
  return *size != thirty_two_ones && *packed != thirty_two_ones && *offset != thirty_two_ones;
}

// The member's data after its local header, which must name it as the
// directory does and code it the same way.
bool locate_data(archive_bytes& bytes, int64_t header_at, std::string_view name, uint16_t method,
                 archive_member* m) {
  // One read that holds the header and what read_member will ask for.
  size_t ahead = local_size + name.size() + 256 + static_cast<size_t>(std::min<uint64_t>(m->packed, member_input_max));
  std::string_view h = bytes.at(header_at, ahead);
  if (h.size() < local_size + name.size() || le32(h, 0) != local_sig || le16(h, 8) != method ||
      le16(h, 26) != name.size() || desc_member_kind(h.substr(local_size, name.size())) != desc_member_kind(name))
    return false;
  m->data_at = header_at + static_cast<int64_t>(local_size + name.size() + le16(h, 28));
  return true;
}

struct candidate {
  archive_member m;
  int64_t header_at = -1;
  std::string_view name;
  uint16_t method = 0;
};

// The first usable FILE_ID.DIZ and DESC.SDI of the directory `d`; false
// when it is not a run of entries.
bool scan(std::string_view d, uint64_t entries, int64_t shift, candidate found[2]) {
  size_t at = 0;
  for (uint64_t n = 0; n < entries; ++n) {
    if (at + central_size > d.size() || le32(d, at) != central_sig) return false;
    size_t name_size = le16(d, at + 28), extra_size = le16(d, at + 30), comment_size = le16(d, at + 32);
    size_t next = at + central_size + name_size + extra_size + comment_size;
    if (next > d.size()) return false;
    std::string_view name = d.substr(at + central_size, name_size);
    int kind = desc_member_kind(name);
    uint16_t flags = le16(d, at + 8), method = le16(d, at + 10);
    if (kind != 0 && found[kind - 1].header_at < 0 && !(flags & (encrypted | strong_encryption)) &&
        (method == 0 || method == 8)) {
      uint64_t packed = le32(d, at + 20), size = le32(d, at + 24), offset = le32(d, at + 42);
      if (take_zip64(d.substr(at + central_size + name_size, extra_size), &size, &packed, &offset) &&
          offset <= static_cast<uint64_t>(INT64_MAX - shift)) {
        candidate& c = found[kind - 1];
        c.m.method = method == 0 ? member_method::stored : member_method::deflate;
        c.m.packed = packed;
        c.m.size = size;
        c.m.check = le32(d, at + 16);
        c.header_at = static_cast<int64_t>(offset) + shift;
        c.name = name;
        c.method = method;
      }
    }
    at = next;
  }
  return true;
}

}  // namespace

// The directory is read whole, within its bound, usually from the piece
// of the file read for the end record; the DESC.SDI is located first so
// that the piece held at the end is the FILE_ID.DIZ's.
bool zip_members(archive_bytes& bytes, desc_members* found) {
  *found = {};
  const int64_t size = bytes.size();
  int64_t near_at = std::max<int64_t>(0, size - static_cast<int64_t>(tail_near));
  int64_t end = find_end(bytes.at(near_at, tail_near), near_at);
  if (end < 0 && near_at > 0) {
    std::string_view head = bytes.at(0, 2);
    if (head == "PK" || head == "MZ") {
      int64_t far_at = std::max<int64_t>(0, size - static_cast<int64_t>(tail_far));
      end = find_end(bytes.at(far_at, tail_far), far_at);
    }
  }
  directory dir;
  if (end < 0 || !read_directory(bytes, end, &dir)) return false;
  if (dir.size > zip_directory_max || dir.entries > zip_entries_max) return true;
  std::string directory(bytes.at(dir.at, static_cast<size_t>(dir.size)));
  if (directory.size() != dir.size) return true;
  candidate c[2];
  if (!scan(directory, dir.entries, dir.shift, c)) return true;
  for (int i : {1, 0}) {
    if (c[i].header_at >= 0 && locate_data(bytes, c[i].header_at, c[i].name, c[i].method, &c[i].m))
      (i == 0 ? found->diz : found->sdi) = c[i].m;
  }
  return true;
}
