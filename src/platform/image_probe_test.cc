// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/crafted_image.h"
#include "support/raw_image.h"

namespace {

// Runs the probe over files held in strings: probe() wraps one in a read callback, and the tables
// give the layout expected or none at all. Bad files are good images with one thing changed, so
// each case rests on a single check.
std::optional<track_layout> probe(const std::string& file) {
  auto read = [&file](uint64_t at, size_t len, char* buf) {
    // A short count stands for the file's end. Comparing first keeps the unsigned subtraction from
    // wrapping.
    size_t n = at < file.size() ? std::min(len, file.size() - static_cast<size_t>(at)) : 0;
    memcpy(buf, file.data() + at, n);
    return n;
  };
  return probe_track(read, file.size());
}

TEST(image_probe, finds_the_track_by_its_content) {
  const std::string iso = crafted_image(20).bytes;
  const struct {
    const char* name;
    std::string file;
    uint32_t sector, data_at;
    uint64_t start;
  } cases[] = {
      {"plain", iso, 2048, 0, 0},
      {"plain after Nero's pregap", std::string(307200, '\0') + iso, 2048, 0, 307200},
      {"raw MODE1", raw_sectors(iso, 1), 2352, 16, 0},
      {"raw MODE2 Form 1", raw_sectors(iso, 2), 2352, 24, 0},
      {"raw after a pregap", std::string(150 * 2352, '\0') + raw_sectors(iso, 1), 2352, 16, 352800},
      {"raw with subchannel, MODE1", raw_sectors_2448(iso, 1), 2448, 16, 0},
      {"raw with subchannel, MODE2", raw_sectors_2448(iso, 2), 2448, 24, 0},
      {"MODE2 without sync", mode2_sectors_2336(iso), 2336, 8, 0},
  };
  for (const auto& c : cases) {
    std::optional<track_layout> t = probe(c.file);
    // Fatal, because the lines below dereference `t`.
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->sector, c.sector) << c.name;
    EXPECT_EQ(t->data_at, c.data_at) << c.name;
    // The start counts bytes, so it grows with the sector size: 150 * 2048 = 307200, but 150 *
    // 2352 = 352800.
    EXPECT_EQ(t->start, c.start) << c.name;
    EXPECT_EQ(t->end, c.file.size()) << c.name;
  }
}

TEST(image_probe, finds_nothing_where_no_track_fits) {
  const std::string iso = crafted_image(20).bytes;
  std::string no_sync = raw_sectors(iso, 1);
  // Byte 5 falls among the sync's 0xff bytes. Sector 16 is the one to spoil, as the probe looks at
  // no other when the pregap is 0.
  no_sync[16 * 2352 + 5] = 0;
  std::string form2 = raw_sectors(iso, 2);
  form2[16 * 2352 + 18] |= 0x20;
  std::string mode0 = raw_sectors(iso, 1);
  // Byte 15 is the mode; with neither 1 nor 2 there, raw_data_at returns 0 and the layout is
  // dropped.
  mode0[16 * 2352 + 15] = 0;
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"cut before block 16", iso.substr(0, 16 * 2048 + 6)},
      {"zeros", std::string(400000, '\0')},
      {"raw sector without its sync", no_sync},
      {"raw MODE2 Form 2 sector", form2},
      {"raw MODE0 sector", mode0},
      {"a pregap of another length", std::string(100 * 2048, '\0') + iso},
  };
  // The cut file keeps 6 of the 7 descriptor bytes needed. A 100-sector pregap moves the
  // descriptor to block 116, while the probe tries 16 and 166.
  for (const auto& c : cases) EXPECT_FALSE(probe(c.file)) << c.name;
}

TEST(image_probe, names_formats_to_convert_first) {
  const struct {
    const char* name;
    std::string head;
    const char* reason;
  } cases[] = {
      {"gzip", "\x1f\x8b\x08\x00", "gzip-compressed data: gunzip it first"},
      {"xz",
       std::string("\xfd"
                   "7zXZ\0",
                   6),
       "xz-compressed data: unxz it first"},
      {"CHD", "MComprHD\0\0\0\x7c", "a CHD image: convert it with chdman extractcd first"},
      {"zip", "PK\x03\x04", "a zip archive: unpack the image from it first"},
      {"text", "FILE \"x.bin\"", ""},
      {"nothing", "", ""},
  };
  // Matching is by prefix, so bytes after the magic change nothing.
  for (const auto& c : cases) EXPECT_EQ(other_format(c.head), c.reason) << c.name;
}

}  // namespace
