// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

// Builds archives and SAUCE records as byte strings. zip_archive() drives libarchive, whose output
// reaches a string through append_cb(), and check() turns its failures into exceptions.
// lzh_archive() assembles each header itself with le() and lha_crc(). append_cb() returns the full
// size, which tells libarchive that nothing is left to write.
la_ssize_t append_cb(struct archive*, void* data, const void* buf, size_t size) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buf), size);
  return static_cast<la_ssize_t>(size);
}

void check(struct archive* a, int r, const char* what) {
  // Warnings pass, since libarchive can go on after them; ARCHIVE_FAILED and ARCHIVE_FATAL are
  // lower and throw.
  if (r < ARCHIVE_WARN)
    throw std::runtime_error(std::string("libarchive ") + what + ": " + archive_error_string(a));
}

// CRC-16 of LHA: the reflected polynomial 0xA001 from 0.
uint16_t lha_crc(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    // The low bit is tested first because the polynomial is reflected: the single byte 0x01 gives
    // 0xC0C1, and empty data leaves 0.
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

void le(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::string zip_archive(const std::vector<member>& members, const zip_options& opt) {
  std::string bytes;
  // Declared after `bytes` so that it is freed first: freeing an archive left open by an exception
  // may still write through append_cb().
  std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_write_new(), archive_write_free);
  check(a.get(), archive_write_set_format_zip(a.get()), "format");
  check(a.get(), archive_write_set_options(a.get(), opt.deflate ? "zip:compression=deflate"
                                                                  : "zip:compression=store"),
        "compression");
  if (opt.encrypt) {
    check(a.get(), archive_write_set_options(a.get(), "zip:encryption=zipcrypt"), "encryption");
    check(a.get(), archive_write_set_passphrase(a.get(), "secret"), "passphrase");
  }
  // Without this, libarchive pads the last block up to the full block size.
  check(a.get(), archive_write_set_bytes_in_last_block(a.get(), 1), "block");
  check(a.get(), archive_write_open(a.get(), &bytes, nullptr, append_cb, nullptr), "open");
  for (const member& m : members) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(e.get(), m.name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size() * m.repeat));
    archive_entry_set_mtime(e.get(), 727056000, 0);  // 15 January 1993
    check(a.get(), archive_write_header(a.get(), e.get()), "header");
    for (size_t i = 0; i < m.repeat; ++i)
      if (archive_write_data(a.get(), m.data.data(), m.data.size()) < 0) check(a.get(), ARCHIVE_FATAL, "data");
  }
  // Closing writes the central directory, so it must come before `bytes` is returned.
  check(a.get(), archive_write_close(a.get()), "close");
  return bytes;
}

// Level 0: the header's length and checksum, method, sizes, DOS time and
// date, attribute, level, the name, and the CRC of the data.
std::string lzh_archive(const std::vector<member>& members) {
  std::string bytes;
  for (const member& m : members) {
    std::string data;
    for (size_t i = 0; i < m.repeat; ++i) data += m.data;
    std::string h = "-lh0-";
    le(&h, static_cast<uint32_t>(data.size()), 4);
    le(&h, static_cast<uint32_t>(data.size()), 4);
    le(&h, 0x6000, 2);                              // 12:00:00
    // 13 << 9 is 6656, and 32 and 15 more make 6703, or 0x1A2F, stored as 2F 1A.
    le(&h, ((1993 - 1980) << 9) | (1 << 5) | 15, 2);  // 15 January 1993
    h += '\x20';                                     // archive attribute
    h += '\0';                                       // level 0
    h += static_cast<char>(m.name.size());
    h += m.name;
    le(&h, lha_crc(data), 2);
    // The sum covers the header from the method on, so it is taken once the CRC is in place. The
    // length leaves out itself and the sum: 22 bytes plus the name, 29 for FOO.ZIP, and it must
    // fit in one byte.
    unsigned sum = 0;
    for (unsigned char b : h) sum += b;
    bytes += static_cast<char>(h.size());
    bytes += static_cast<char>(sum & 0xff);
    bytes += h + data;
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
