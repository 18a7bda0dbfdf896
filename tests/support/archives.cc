// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/archives.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>

namespace {

void le(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>((value >> (8 * i)) & 0xff);
}

constexpr uint16_t dos_time = 0x6000;                              // 12:00:00
constexpr uint16_t dos_date = ((1993 - 1980) << 9) | (1 << 5) | 15;  // 15 January 1993

// A member's bytes as the archive holds them, with its size and CRC-32.
struct coded {
  std::string data;
  uint64_t size = 0;
  uint32_t crc = 0;
  int method = 0;
};

// Deflates `m`'s data `m.repeat` times over without making the whole of it.
coded code_zip_member(const member& m, bool compress, int level = Z_BEST_SPEED) {
  coded c;
  if (m.raw_method >= 0) return {m.data, m.size, m.crc, m.raw_method};
  c.method = compress ? 8 : 0;
  c.size = m.data.size() * m.repeat;
  c.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  for (size_t i = 0; i < m.repeat; ++i)
    c.crc = static_cast<uint32_t>(crc32(c.crc, reinterpret_cast<const Bytef*>(m.data.data()),
                                        static_cast<uInt>(m.data.size())));
  if (!compress) {
    for (size_t i = 0; i < m.repeat; ++i) c.data += m.data;
    return c;
  }
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::array<char, 65536> out;
  for (size_t i = 0; i <= m.repeat; ++i) {
    bool last = i == m.repeat;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.data.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(m.data.size());
    int r;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = out.size();
      r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      c.data.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && r != Z_STREAM_END));
  }
  deflateEnd(&z);
  return c;
}

}  // namespace

std::string deflated(std::string_view data) {
  return code_zip_member({.name = "", .data = std::string(data)}, true, Z_BEST_COMPRESSION).data;
}

std::string zip_archive(const std::vector<member>& members, const zip_options& opt) {
  std::string out = opt.prefix, central;
  const uint16_t flags = opt.encrypt ? 1 : 0;
  for (const member& m : members) {
    coded c = code_zip_member(m, opt.deflate);
    if (opt.encrypt) c.data = std::string(12, '\x5a') + c.data;
    uint64_t offset = out.size() - opt.prefix.size();
    auto fields = [&](std::string* h) {
      le(h, 20, 2);  // version needed
      le(h, flags, 2);
      le(h, static_cast<uint64_t>(c.method), 2);
      le(h, dos_time, 2);
      le(h, dos_date, 2);
      le(h, c.crc, 4);
      le(h, c.data.size(), 4);
      le(h, c.size, 4);
      le(h, m.name.size(), 2);
      le(h, 0, 2);  // extra field
    };
    out += "PK\x03\x04";
    fields(&out);
    out += m.name + c.data;
    central += "PK\x01\x02";
    le(&central, 0x031e, 2);  // made on Unix
    fields(&central);
    le(&central, 0, 2);           // comment
    le(&central, 0, 2);           // disc
    le(&central, 0, 2);           // internal attributes
    le(&central, 0x81a40000, 4);  // a file, rw-r--r--
    le(&central, offset, 4);
    central += m.name;
  }
  uint64_t dir_at = out.size() - opt.prefix.size();
  out += central;
  if (opt.zip64) {
    uint64_t z_at = out.size() - opt.prefix.size();
    out += "PK\x06\x06";
    le(&out, 44, 8);  // the record's size after this field
    le(&out, 0x2d, 2);
    le(&out, 0x2d, 2);
    le(&out, 0, 4);
    le(&out, 0, 4);
    le(&out, members.size(), 8);
    le(&out, members.size(), 8);
    le(&out, central.size(), 8);
    le(&out, dir_at, 8);
    out += "PK\x06\x07";
    le(&out, 0, 4);
    le(&out, z_at, 8);
    le(&out, 1, 4);
  }
  out += "PK\x05\x06";
  le(&out, 0, 4);  // discs
  uint64_t count = opt.zip64 ? 0xffff : members.size();
  le(&out, count, 2);
  le(&out, count, 2);
  le(&out, opt.zip64 ? 0xffffffff : central.size(), 4);
  le(&out, opt.zip64 ? 0xffffffff : dir_at, 4);
  le(&out, opt.comment.size(), 2);
  return out + opt.comment;
}

std::string msb_bits(const std::vector<std::pair<unsigned, int>>& fields) {
  std::string out;
  size_t used = 0;
  for (auto [value, width] : fields)
    for (int i = width - 1; i >= 0; --i, ++used) {
      if (used % 8 == 0) out += '\0';
      if ((value >> i) & 1) out.back() = static_cast<char>(out.back() | (0x80 >> (used % 8)));
    }
  return out;
}

uint16_t lha_crc(std::string_view data) {
  uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

namespace {

// Bits written from the high bit of each byte down.
class bit_writer {
 public:
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) out_ += '\0';
      if ((value >> i) & 1) out_.back() = static_cast<char>(out_.back() | (0x80 >> (used_ % 8)));
      ++used_;
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  size_t used_ = 0;
};

// A complete code for `n` symbols: the first ones a bit shorter where `n`
// is no power of two.
std::vector<int> complete_lengths(int n) {
  int k = 0;
  while ((1 << k) < n) ++k;
  int shorter = (1 << k) - n;
  std::vector<int> len(static_cast<size_t>(n), k);
  for (int s = 0; s < shorter; ++s) len[static_cast<size_t>(s)] = k - 1;
  return len;
}

// The canonical codes of `len`: shortest first, by symbol within a length.
std::vector<uint32_t> canonical(const std::vector<int>& len) {
  std::vector<uint32_t> code(len.size());
  uint32_t next = 0;
  for (int l = 1; l <= 16; ++l) {
    for (size_t s = 0; s < len.size(); ++s)
      if (len[s] == l) code[s] = next++;
    next <<= 1;
  }
  return code;
}

// The lengths of a code of code lengths (3 bits each, 7 and up as 7 then
// ones and a zero), after `count` in `count_bits`; with `zeros_after`, a
// 2-bit count of zeros skipped there.
void put_lengths(bit_writer& w, const std::vector<int>& len, int count_bits, int zeros_after) {
  w.put(static_cast<uint32_t>(len.size()), count_bits);
  for (size_t i = 0; i < len.size();) {
    int l = len[i++];
    if (l < 7) {
      w.put(static_cast<uint32_t>(l), 3);
    } else {
      w.put(7, 3);
      for (int j = 7; j < l; ++j) w.put(1, 1);
      w.put(0, 1);
    }
    if (static_cast<int>(i) == zeros_after) {
      int z = 0;
      while (z < 3 && i + static_cast<size_t>(z) < len.size() && len[i + static_cast<size_t>(z)] == 0) ++z;
      w.put(static_cast<uint32_t>(z), 2);
      i += static_cast<size_t>(z);
    }
  }
}

}  // namespace

std::string lzh_encode(std::string_view data, int window_bits) {
  constexpr int literal_symbols = 510;
  const int distance_symbols = window_bits + 1;
  const int distance_count_bits = window_bits <= 13 ? 4 : 5;
  const std::vector<int> lit_len = complete_lengths(literal_symbols);
  const std::vector<uint32_t> lit_code = canonical(lit_len);
  const std::vector<int> dist_len = complete_lengths(distance_symbols);
  const std::vector<uint32_t> dist_code = canonical(dist_len);
  // The literal code's lengths are k-1 and k: symbols k+1 and k+2 of the
  // code of code lengths, one bit each.
  const int k = lit_len.back();
  std::vector<int> t_len(static_cast<size_t>(k + 3), 0);
  t_len[static_cast<size_t>(k + 1)] = t_len[static_cast<size_t>(k + 2)] = 1;

  struct token {
    int symbol;
    size_t back;
  };
  std::vector<token> tokens;
  const size_t window = size_t{1} << window_bits;
  // The last few places each three bytes were seen at, as match candidates.
  std::unordered_map<uint32_t, std::vector<size_t>> seen;
  auto key = [&data](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at]) << 16 |
                                 static_cast<unsigned char>(data[at + 1]) << 8 | static_cast<unsigned char>(data[at + 2]));
  };
  for (size_t i = 0; i < data.size();) {
    size_t best = 0, best_back = 0;
    std::vector<size_t> candidates;
    if (i + 3 <= data.size()) candidates = seen[key(i)];
    if (i > 0) candidates.push_back(i - 1);  // runs
    for (size_t from : candidates) {
      size_t back = i - from;
      if (back > window) continue;
      size_t n = 0;
      while (n < 256 && i + n < data.size() && data[i + n] == data[i + n - back]) ++n;
      if (n > best) best = n, best_back = back;
    }
    size_t step = best >= 3 ? best : 1;
    if (best >= 3)
      tokens.push_back({static_cast<int>(256 + best - 3), best_back});
    else
      tokens.push_back({static_cast<unsigned char>(data[i]), 0});
    for (size_t j = i; j < i + step && j + 3 <= data.size(); ++j) {
      std::vector<size_t>& places = seen[key(j)];
      if (places.size() == 8) places.erase(places.begin());
      places.push_back(j);
    }
    i += step;
  }
  bit_writer w;
  for (size_t start = 0; start < tokens.size(); start += 65535) {
    size_t n = std::min<size_t>(65535, tokens.size() - start);
    w.put(static_cast<uint32_t>(n), 16);
    put_lengths(w, t_len, 5, 3);
    w.put(literal_symbols, 9);
    for (int l : lit_len) w.put(l == k ? 1 : 0, 1);  // symbol k+2, else k+1
    put_lengths(w, dist_len, distance_count_bits, -1);
    for (size_t t = start; t < start + n; ++t) {
      const token& tk = tokens[t];
      w.put(lit_code[static_cast<size_t>(tk.symbol)], lit_len[static_cast<size_t>(tk.symbol)]);
      if (tk.symbol < 256) continue;
      size_t d = tk.back - 1;
      int p = 0;
      while ((size_t{1} << p) <= d) ++p;  // d's bit length
      w.put(dist_code[static_cast<size_t>(p)], dist_len[static_cast<size_t>(p)]);
      if (p > 1) w.put(static_cast<uint32_t>(d - (size_t{1} << (p - 1))), p - 1);
    }
  }
  return w.take();
}

namespace {

// Extended headers: each its type, its data and the size of the next;
// `first` the size of the first, which its predecessor records.
std::string extended_chain(const std::string& name, size_t* first) {
  size_t slash = name.rfind('/');
  std::vector<std::string> ext = {"\x01" + name.substr(slash == std::string::npos ? 0 : slash + 1)};
  if (slash != std::string::npos) {
    std::string folder = name.substr(0, slash);
    std::replace(folder.begin(), folder.end(), '/', '\xff');
    ext.push_back("\x02" + folder);
  }
  std::string chain;
  for (size_t i = 0; i < ext.size(); ++i) {
    chain += ext[i];
    le(&chain, i + 1 < ext.size() ? ext[i + 1].size() + 2 : 0, 2);
  }
  *first = ext[0].size() + 2;
  return chain;
}

}  // namespace

// Level 0 and 1: the header's length and sum, method, sizes, DOS time and
// date, attribute, level, the name and the CRC of the data; level 0 names
// a folder with backslashes, level 1 takes its name from extended headers
// after its system byte, counted in the packed size.  Level 2 counts its
// whole header in its first two bytes.
std::string lzh_archive(const std::vector<member>& members, const lzh_options& opt) {
  std::string bytes;
  for (const member& m : members) {
    std::string data;
    for (size_t i = 0; m.raw_method < 0 && i < m.repeat; ++i) data += m.data;
    std::string packed = m.raw_method >= 0       ? m.data
                         : opt.method == "-lh0-" ? data
                         : lzh_encode(data, opt.method == "-lh5-" ? 13 : opt.method == "-lh6-" ? 15 : 16);
    const uint64_t size = m.raw_method >= 0 ? m.size : data.size();
    const uint16_t crc = m.raw_method >= 0 ? static_cast<uint16_t>(m.crc) : lha_crc(data);
    size_t first = 0;
    std::string chain = opt.level == 0 ? "" : extended_chain(m.name, &first);
    std::string h = opt.method;
    le(&h, packed.size() + (opt.level == 1 ? chain.size() : 0), 4);
    le(&h, size, 4);
    if (opt.level == 2) {
      le(&h, 727056000, 4);  // 15 January 1993, Unix time
      h += '\x20';
      h += '\x02';
      le(&h, crc, 2);
      h += 'U';
      le(&h, first, 2);
      std::string whole;
      le(&whole, 2 + h.size() + chain.size(), 2);
      bytes += whole + h + chain + packed;
      continue;
    }
    le(&h, dos_time, 2);
    le(&h, dos_date, 2);
    h += '\x20';
    h += static_cast<char>(opt.level);
    std::string name = m.name;
    if (opt.level == 0) std::replace(name.begin(), name.end(), '/', '\\');
    else name.clear();
    h += static_cast<char>(name.size());
    h += name;
    le(&h, crc, 2);
    if (opt.level == 1) {
      h += 'M';
      le(&h, first, 2);
    }
    unsigned sum = 0;
    for (unsigned char b : h) sum += b;
    bytes += static_cast<char>(h.size());
    bytes += static_cast<char>(sum & 0xff);
    bytes += h + chain + packed;
  }
  bytes += '\0';
  return bytes;
}

std::string sauce_record(size_t comments, char comment) {
  std::string block;
  if (comments > 0) block = "COMNT" + std::string(comments * 64, comment);
  std::string sauce = "SAUCE00" + std::string(35, 'T') + std::string(20, 'A') + std::string(20, 'G') +
                      "19930115";
  // The text fields end after 90 bytes; zeroes fill up to offset 104, where one byte holds the
  // comment count, so `comments` must not exceed 255.
  sauce.resize(104, '\0');
  sauce += static_cast<char>(comments);
  sauce.resize(128, '\0');
  return block + sauce;
}
