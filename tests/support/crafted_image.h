// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 9660 images written field by field, for the records a disc can hold
// but no authoring tool writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline constexpr uint32_t block = 2048;
inline constexpr uint8_t is_dir = 0x02, is_hidden = 0x01, more_sections = 0x80;

// System Use entries: a signature, a length, version 1 and the data.
inline std::string susp_entry(const char* sig, const std::string& data) {
  return std::string(sig, 2) + static_cast<char>(4 + data.size()) + '\1' + data;
}
inline std::string both_endian(uint32_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 4; ++i) s[i] = s[7 - i] = static_cast<char>(v >> (8 * i));
  return s;
}
// SP with no bytes to pass over, for the root's "." record.
inline std::string susp_sp() { return susp_entry("SP", std::string("\xbe\xef\0", 3)); }
// An NM entry: a part of a Rock Ridge name, with its flags (1: continued).
inline std::string rr_nm(uint8_t flags, const std::string& part) {
  return susp_entry("NM", static_cast<char>(flags) + part);
}
// A CE entry: the continuation area at byte `offset` of block `lsn`.
inline std::string susp_ce(uint32_t lsn, uint32_t offset, uint32_t size) {
  return susp_entry("CE", both_endian(lsn) + both_endian(offset) + both_endian(size));
}

// One directory record as it will be written.
struct record {
  std::string name;  // the recorded bytes, ";1" and all
  uint32_t lsn;
  uint32_t size;
  uint8_t flags = 0;
  std::string system_use = "";  // after the name, at an even place
};

// An ISO 9660 image written field by field: the primary volume descriptor
// in block 16, the set terminator in block 17, and whatever directories and
// data a test puts into the blocks after them.  Every record is dated
// 1995-06-15 12:30:44.
class crafted_image {
 public:
  static constexpr uint32_t root_lsn = 18;

  explicit crafted_image(uint32_t blocks) : bytes(size_t{blocks} * block, '\0') {
    char* pvd = at(16);
    pvd[0] = 1;
    memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    both_endian_32(pvd + 80, blocks);
    pvd[128] = 0x00, pvd[129] = 0x08, pvd[130] = 0x08, pvd[131] = 0x00;  // 2048, both ways
    root(root_lsn, block);
    char* end = at(17);
    end[0] = static_cast<char>(255);
    memcpy(end + 1, "CD001", 5);
    end[6] = 1;
  }

  // Where the volume descriptor says the root directory is.
  void root(uint32_t lsn, uint32_t size) { put_record(at(16) + 156, {"\0", lsn, size, is_dir}); }

  // A directory at `lsn` whose "." is itself and ".." is `parent`, then
  // `records`, packed as a disc packs them: a record that does not fit in
  // the rest of a block starts the next.  `self_use` is the System Use
  // area of its "." record.  Returns its size in bytes.
  uint32_t directory(uint32_t lsn, uint32_t parent, std::vector<record> records,
                     const std::string& self_use = "") {
    records.insert(records.begin(), {{std::string(1, '\0'), lsn, block, is_dir, self_use},
                                     {std::string(1, '\1'), parent, block, is_dir}});
    size_t off = size_t{lsn} * block;
    for (const record& r : records) {
      size_t len = record_length(r);
      if (off % block + len > block) off = (off / block + 1) * block;
      put_record(&bytes[off], r);
      off += len;
    }
    uint32_t blocks = static_cast<uint32_t>((off + block - 1) / block - lsn);
    // "." carries the directory's whole size, as a disc records it.
    both_endian_32(&bytes[size_t{lsn} * block] + 10, blocks * block);
    return blocks * block;
  }

  void data(uint32_t lsn, const std::string& content) { content.copy(at(lsn), content.size()); }

  char* at(uint32_t lsn) { return &bytes[size_t{lsn} * block]; }

  std::string bytes;

 private:
  static size_t use_at(const record& r) { return (33 + r.name.size() + 1) & ~size_t{1}; }
  static size_t record_length(const record& r) {
    return (use_at(r) + r.system_use.size() + 1) & ~size_t{1};
  }

  static void both_endian_32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      p[i] = static_cast<char>(v >> (8 * i));
      p[7 - i] = static_cast<char>(v >> (8 * i));
    }
  }

  static void put_record(char* p, const record& r) {
    p[0] = static_cast<char>(record_length(r));
    both_endian_32(p + 2, r.lsn);
    both_endian_32(p + 10, r.size);
    const char when[7] = {95, 6, 15, 12, 30, 44, 0};
    memcpy(p + 18, when, sizeof when);
    p[25] = static_cast<char>(r.flags);
    p[28] = 1, p[31] = 1;  // volume sequence number 1, both ways
    p[32] = static_cast<char>(r.name.size());
    memcpy(p + 33, r.name.data(), r.name.size());
    memcpy(p + use_at(r), r.system_use.data(), r.system_use.size());
  }
};

