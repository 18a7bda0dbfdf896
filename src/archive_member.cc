// SPDX-License-Identifier: GPL-3.0-or-later
// A member is read in one piece: its data up to what its text can need,
// then decoded into a buffer of the text's size.  zlib inflates deflate
// with its 32 KiB window; LHA's methods decode here.
#include "archive_member.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "lzh_decode.h"

namespace {

// Raw deflate into `out` until it is full or the stream ends; the count
// produced, or -1 for data that is not deflate or ends before either.
long inflate_into(std::string_view in, char* out, size_t out_size) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = static_cast<uInt>(out_size);
  int r = inflate(&z, Z_FINISH);
  long done = static_cast<long>(out_size - z.avail_out);
  inflateEnd(&z);
  if (r == Z_STREAM_END || (r == Z_BUF_ERROR && z.avail_out == 0) || (r == Z_OK && z.avail_out == 0))
    return done;
  return -1;
}

int window_bits(member_method m) {
  return m == member_method::lh5 ? 13 : m == member_method::lh6 ? 15 : 16;
}

bool check_matches(const archive_member& m, const std::string& raw) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  if (m.crc16) return lha_crc16(p, raw.size()) == m.check;
  return crc32(crc32(0, nullptr, 0), p, static_cast<uInt>(raw.size())) == m.check;
}

}  // namespace

namespace {

// The CRC-16 of each byte value, so that a byte costs one look-up instead
// of eight shifts.
constexpr std::array<uint16_t, 256> crc16_table = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    auto crc = static_cast<uint16_t>(v);
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    t[v] = crc;
  }
  return t;
}();

}  // namespace

uint16_t lha_crc16(const unsigned char* data, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ crc16_table[(crc ^ data[i]) & 0xff]);
  return crc;
}

// A stored member needs no more of its data than the text; a coded one
// gets member_input_max, or its whole data when that is less.  The check
// is of the whole member, so it is made only when all of it was decoded.
bool read_member(archive_bytes& bytes, const archive_member& m, std::string* raw, uint64_t* decoded) {
  raw->clear();
  const size_t want = static_cast<size_t>(std::min<uint64_t>(m.size, diz_max_bytes));
  const size_t input_cap = m.method == member_method::stored ? diz_max_bytes : member_input_max;
  const size_t input = static_cast<size_t>(std::min<uint64_t>(m.packed, input_cap));
  if (m.method == member_method::stored && m.packed != m.size) return false;
  std::string_view in = bytes.at(m.data_at, input);
  if (in.size() != input) return false;
  raw->resize(want);
  long done = static_cast<long>(want);
  if (m.method == member_method::stored)
    raw->assign(in.substr(0, want));
  else if (m.method == member_method::deflate)
    done = inflate_into(in, raw->data(), want);
  else
    done = lzh_decode(in, window_bits(m.method), raw->data(), want);
  if (decoded) *decoded += done > 0 ? static_cast<uint64_t>(done) : 0;
  if (done != static_cast<long>(want)) return false;
  return want < m.size || check_matches(m, *raw);
}
