// SPDX-License-Identifier: GPL-3.0-or-later
// A member of an archive, as its index describes it, and the reading of its
// first bytes: stored, deflated (ZIP) or LZ-Huffman coded (LHA -lh5- to
// -lh7-), never more than a member's text needs, whatever the archive says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <optional>

#include "archive_bytes.h"

// The most bytes of a member's text that are read.
constexpr size_t diz_max_bytes = 64 * 1024;

// The most bytes of a compressed member that are read for them: room for
// data that does not compress, never for a member that says it is huge.
constexpr size_t member_input_max = diz_max_bytes + diz_max_bytes / 2 + 4096;

enum class member_method {
  stored,
  deflate,  // ZIP method 8, raw deflate
  lh5,      // LHA, an 8 KiB window
  lh6,      // 32 KiB
  lh7,      // 64 KiB
};

// Where a member's data is and how it is coded.
struct archive_member {
  member_method method = member_method::stored;
  int64_t data_at = 0;      // the first byte of its data in the archive
  uint64_t packed = 0;      // its data's size in the archive
  uint64_t size = 0;        // its size once decoded
  uint32_t check = 0;       // CRC-32 (ZIP) or CRC-16 (LHA) of the decoded bytes
  bool crc16 = false;       // which of the two `check` is
};

// The members an archive's description may come from, as an index found
// them: the first of each name that can be read.
struct desc_members {
  std::optional<archive_member> diz;  // FILE_ID.DIZ
  std::optional<archive_member> sdi;  // DESC.SDI
};

// The first diz_max_bytes of the member's decoded bytes into `raw`, having
// read at most member_input_max bytes of its data; `decoded`, when given,
// grows by the bytes decoded.  False when they cannot be had: a read
// failing, data that does not decode, or a member decoded whole whose
// check differs.  `bytes` holds the archive.
bool read_member(archive_bytes& bytes, const archive_member& m, std::string* raw,
                 uint64_t* decoded = nullptr);

// The CRC-16 of LHA (the reflected polynomial 0xA001, from 0) of `data`
// continued from `crc`.
uint16_t lha_crc16(const unsigned char* data, size_t size, uint16_t crc = 0);
