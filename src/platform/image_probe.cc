// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image_probe.h"

#include <cstring>

#include "platform/volume_descriptor.h"

namespace {

constexpr uint64_t pregap_sectors = 150;   // two seconds before a disc's data
// A raw sector's sync: a zero, ten 0xff, a zero (the string's own end).
constexpr char sync[12] = "\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff";

// True when the `len` bytes at `at` could be read whole into `buf`.
bool read_whole(const read_at& read, uint64_t size, uint64_t at, size_t len, char* buf) {
  return at <= size && len <= size - at && read(at, len, buf) == len;
}

// Where the data of the raw sector at `sector_at` begins: after sync and
// header for MODE1, after the subheader too for MODE2 Form 1; 0 when the
// sector is no raw data sector.
uint32_t raw_data_at(const read_at& read, uint64_t size, uint64_t sector_at) {
  char head[24];
  if (!read_whole(read, size, sector_at, sizeof head, head) || memcmp(head, sync, sizeof sync) != 0)
    return 0;
  if (head[15] == 1) return 16;
  if (head[15] == 2 && !(head[18] & 0x20)) return 24;  // the Form 2 bit clear
  return 0;
}

// The layout with `sector`-byte sectors from `start` when its block 16 is
// a volume descriptor.
std::optional<track_layout> try_layout(const read_at& read, uint64_t size, uint32_t sector,
                                       uint64_t start) {
  uint64_t at = start + uint64_t{descriptor_block} * sector;
  track_layout t{sector, 0, start, size};
  if (sector == 2352 || sector == 2448) {
    if (!(t.data_at = raw_data_at(read, size, at))) return std::nullopt;
  } else if (sector == 2336) {
    t.data_at = 8;  // the MODE2 subheader, twice over
  }
  char head[7];
  if (!read_whole(read, size, at + t.data_at, sizeof head, head) || !is_volume_descriptor(head, vd_primary))
    return std::nullopt;
  return t;
}

}  // namespace

// A plain image is tried first: its sectors hold no sync pattern that the
// others are recognised by.  The pregap Nero writes before the data of a
// disc-at-once image is 150 sectors of the track's size.
std::optional<track_layout> probe_track(const read_at& read, uint64_t size) {
  for (uint64_t pregap : {uint64_t{0}, pregap_sectors}) {
    for (uint32_t sector : {2048u, 2352u, 2448u, 2336u}) {
      if (auto t = try_layout(read, size, sector, pregap * sector)) return t;
    }
  }
  return std::nullopt;
}

std::string other_format(std::string_view head) {
  static const struct {
    std::string_view magic;
    const char* reason;
  } formats[] = {
      {"\x1f\x8b", "gzip-compressed data: gunzip it first"},
      {"\xfd\x37zXZ", "xz-compressed data: unxz it first"},
      {"BZh", "bzip2-compressed data: bunzip2 it first"},
      {"\x28\xb5\x2f\xfd", "zstd-compressed data: unzstd it first"},
      {"MComprHD", "a CHD image: convert it with chdman extractcd first"},
      {"PK\x03\x04", "a zip archive: unpack the image from it first"},
      {"7z\xbc\xaf\x27\x1c", "a 7-Zip archive: unpack the image from it first"},
      {"Rar!\x1a\x07", "a RAR archive: unpack the image from it first"},
  };
  for (const auto& f : formats)
    if (head.starts_with(f.magic)) return f.reason;
  return "";
}
