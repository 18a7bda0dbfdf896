// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string header = "listing\tkind\tsource\tsize\tdevice\tinode\n";

disc_identity tree(std::string path, uint64_t dev, uint64_t ino) {
  return {disc_identity::kind::tree, std::move(path), 0, dev, ino};
}
disc_identity image(std::string volume, uint64_t size) {
  return {disc_identity::kind::image, std::move(volume), size, 0, 0};
}

// Lines come out sorted by name whatever order they were set in, each
// disc's fields as its kind has them, and a name or path holding a tab,
// a line end or a backslash escaped, so each line keeps its six fields.
TEST(listing_record, text_is_sorted_escaped_and_read_back) {
  listing_record record;
  record.set("UTILS", tree("/media/cd rom\t1", 2049, 17));
  record.set("GAMES", image("CDROM_01", 681574400));
  record.set("A\\B\nC", image("CD\x01", 2048));
  record.set("GAMES", image("CDROM_02", 4096));  // written again, from another disc
  const std::string text = header +
                           "A\\\\B\\nC\timage\tCD\\x01\t2048\t-\t-\n"
                           "GAMES\timage\tCDROM_02\t4096\t-\t-\n"
                           "UTILS\ttree\t/media/cd rom\\t1\t-\t2049\t17\n";
  EXPECT_EQ(record.text(), text);
  listing_record read;
  std::string why;
  ASSERT_TRUE(read.parse(text, &why)) << why;
  EXPECT_EQ(read.text(), text);
  ASSERT_NE(read.owner("UTILS"), nullptr);
  EXPECT_EQ(*read.owner("UTILS"), tree("/media/cd rom\t1", 2049, 17));
  EXPECT_EQ(*read.owner("A\\B\nC"), image("CD\x01", 2048));
  EXPECT_EQ(read.owner("KAYPRO"), nullptr);
  EXPECT_EQ(read.names_of(image("CDROM_02", 4096)), std::vector<std::string>{"GAMES"});
  read.erase("GAMES");
  EXPECT_EQ(read.names_of(image("CDROM_02", 4096)), std::vector<std::string>{});
  EXPECT_EQ(read.text(), header + "A\\\\B\\nC\timage\tCD\\x01\t2048\t-\t-\n"
                                  "UTILS\ttree\t/media/cd rom\\t1\t-\t2049\t17\n");
}

// A record is written in pieces that each end a line, so that its writer
// never holds the whole file: with pieces of one byte, a line each (the
// header goes with the first).
TEST(listing_record, text_in_pieces_ends_each_piece_with_a_line) {
  listing_record record;
  record.set("UTILS", tree("/cd", 1, 2));
  record.set("GAMES", image("CDROM_01", 4096));
  record.set("A", image("CDROM_01", 4096));
  const std::string a = "A\timage\tCDROM_01\t4096\t-\t-\n";
  const std::string games = "GAMES\timage\tCDROM_01\t4096\t-\t-\n";
  const std::string utils = "UTILS\ttree\t/cd\t-\t1\t2\n";
  struct {
    size_t piece;
    std::vector<std::string> want;
  } cases[] = {
      {1, {header + a, games, utils}},
      {header.size() + a.size() + 1, {header + a + games, utils}},
      {64 * 1024, {header + a + games + utils}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    record.text_in_pieces([&got](std::string_view s) { got.emplace_back(s); }, c.piece);
    EXPECT_EQ(got, c.want) << c.piece;
  }
  listing_record empty;
  std::vector<std::string> got;
  empty.text_in_pieces([&got](std::string_view s) { got.emplace_back(s); }, 1);
  EXPECT_EQ(got, std::vector<std::string>{header});
}

TEST(listing_record, empty_text_is_an_empty_record) {
  listing_record record;
  std::string why;
  ASSERT_TRUE(record.parse("", &why));
  EXPECT_EQ(record.text(), header);
  ASSERT_TRUE(record.parse(header, &why));
  EXPECT_EQ(record.owner("UTILS"), nullptr);
}

// A record from outside that is not what text() writes is refused whole,
// the line and the fault named.
TEST(listing_record, refuses_what_it_never_writes) {
  const std::string line = "UTILS\ttree\t/cd\t-\t1\t2\n";
  struct {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"another header", "listing\tdisc\n" + line, "line 1: not the record's header"},
      {"no line end at the end", header + line.substr(0, line.size() - 1),
       "the last line has no line end"},
      {"five fields", header + "UTILS\ttree\t/cd\t1\t2\n", "line 2: not six fields parted by tabs"},
      {"seven fields", header + "UTILS\ttree\t/cd\t-\t1\t2\tx\n", "line 2: not six fields parted by tabs"},
      {"a path in the name", header + line + "../etc/passwd\ttree\t/cd\t-\t1\t2\n",
       "line 3: no listing name of this directory"},
      {"the parent", header + "..\ttree\t/cd\t-\t1\t2\n", "line 2: no listing name of this directory"},
      {"the record itself", header + ".zentraf-listings\ttree\t/cd\t-\t1\t2\n",
       "line 2: no listing name of this directory"},
      {"an empty name", header + "\ttree\t/cd\t-\t1\t2\n", "line 2: no listing name of this directory"},
      {"an escaped slash", header + "\\x2f\ttree\t/cd\t-\t1\t2\n",
       "line 2: no listing name of this directory"},
      {"an unknown escape", header + "UT\\qILS\ttree\t/cd\t-\t1\t2\n",
       "line 2: no listing name of this directory"},
      {"a cut escape", header + "UTILS\ttree\t/cd\\x4\t-\t1\t2\n", "line 2: a bad escape in the source"},
      {"a raw control character", header + "UTILS\ttree\t/c\rd\t-\t1\t2\n",
       "line 2: a bad escape in the source"},
      {"another kind", header + "UTILS\tdisc\t/cd\t-\t1\t2\n", "line 2: a kind other than tree or image"},
      {"a tree with a size", header + "UTILS\ttree\t/cd\t5\t1\t2\n",
       "line 2: a tree needs its device and inode, and no size"},
      {"an image with an inode", header + "UTILS\timage\tCD\t5\t-\t2\n",
       "line 2: an image needs its size, and no device or inode"},
      {"a number past 64 bits", header + "UTILS\ttree\t/cd\t-\t18446744073709551616\t2\n",
       "line 2: a tree needs its device and inode, and no size"},
      {"a signed number", header + "UTILS\ttree\t/cd\t-\t+1\t2\n",
       "line 2: a tree needs its device and inode, and no size"},
      {"a name twice", header + line + line, "line 3: a listing named twice"},
      {"a field too long", header + "UTILS\ttree\t" + std::string(16385, 'a') + "\t-\t1\t2\n",
       "line 2: a field longer than 16384 bytes"},
      {"an empty line", header + "\n", "line 2: not six fields parted by tabs"},
  };
  for (const auto& c : cases) {
    listing_record record;
    std::string why;
    EXPECT_FALSE(record.parse(c.text, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_EQ(record.text(), header) << c.name;  // nothing of it kept
  }
}

// A record read back as text() writes it and left as it was needs no
// writing; any change to what it says, or bytes written otherwise
// (unsorted, an escape text() does not use), make it changed.
TEST(listing_record, changed_only_when_its_text_may_differ) {
  const std::string games = "GAMES\timage\tCDROM_01\t4096\t-\t-\n";
  const std::string utils = "UTILS\ttree\t/cd\t-\t1\t2\n";
  const struct {
    const char* name;
    std::string text;  // parsed
    void (*then)(listing_record&);
    bool changed;
  } cases[] = {
      {"nothing", "", [](listing_record&) {}, false},
      {"only the header", header, [](listing_record&) {}, false},
      {"as written", header + games + utils, [](listing_record&) {}, false},
      {"out of order", header + utils + games, [](listing_record&) {}, true},
      {"an escape of a plain byte", header + "GAME\\x53\timage\tCDROM_01\t4096\t-\t-\n",
       [](listing_record&) {}, true},
      {"the same listing set again", header + games,
       [](listing_record& r) { r.set("GAMES", image("CDROM_01", 4096)); }, false},
      {"a listing marked", header + games, [](listing_record& r) { r.mark("GAMES"); }, false},
      {"a listing from another disc", header + games,
       [](listing_record& r) { r.set("GAMES", image("CDROM_02", 4096)); }, true},
      {"a listing added", header + games,
       [](listing_record& r) { r.set("UTILS", tree("/cd", 1, 2)); }, true},
      {"a listing erased", header + games + utils, [](listing_record& r) { r.erase("UTILS"); }, true},
      {"a name erased that it lacks", header + games, [](listing_record& r) { r.erase("UTILS"); }, false},
      {"the first set on nothing", "", [](listing_record& r) { r.set("GAMES", image("CDROM_01", 4096)); },
       true},
  };
  for (const auto& c : cases) {
    listing_record record;
    std::string why;
    ASSERT_TRUE(record.parse(c.text, &why)) << c.name << ": " << why;
    c.then(record);
    EXPECT_EQ(record.changed(), c.changed) << c.name;
  }
}

// What a run neither wrote nor kept is what it may remove: set() and
// mark() take a listing out of unmarked_of(), erase() out of both lists,
// and a mark on a name the record lacks marks nothing a later set() adds
// beside it.
TEST(listing_record, unmarked_are_those_neither_written_nor_kept) {
  listing_record record;
  std::string why;
  ASSERT_TRUE(record.parse(header + "A\timage\tCD\t1\t-\t-\nB\timage\tCD\t1\t-\t-\n"
                                    "C\timage\tCD\t1\t-\t-\nD\timage\tCD\t1\t-\t-\n"
                                    "E\timage\tOTHER\t1\t-\t-\n",
                           &why))
      << why;
  record.set("B", image("CD", 1));
  record.mark("C");
  record.mark("Z");
  record.erase("D");
  record.set("F", image("CD", 1));
  EXPECT_EQ(record.names_of(image("CD", 1)), (std::vector<std::string>{"A", "B", "C", "F"}));
  EXPECT_EQ(record.unmarked_of(image("CD", 1)), std::vector<std::string>{"A"});
  EXPECT_EQ(record.unmarked_of(image("OTHER", 1)), std::vector<std::string>{"E"});
  record.set("D", image("CD", 1));  // back after its erase: written, so marked
  EXPECT_EQ(record.unmarked_of(image("CD", 1)), std::vector<std::string>{"A"});
}

// Thousands of listings are found, replaced and erased by name through
// the record's own hash as it grows.
TEST(listing_record, many_listings) {
  listing_record record;
  for (int i = 0; i < 5000; ++i) record.set("L" + std::to_string(i), image(i % 2 ? "ODD" : "EVEN", 1));
  for (int i = 0; i < 5000; i += 3) record.erase("L" + std::to_string(i));
  for (int i : {0, 1, 2, 3, 4998, 4999}) {
    const disc_identity* owner = record.owner("L" + std::to_string(i));
    if (i % 3 == 0) {
      EXPECT_EQ(owner, nullptr) << i;
    } else {
      ASSERT_NE(owner, nullptr) << i;
      EXPECT_EQ(owner->source, i % 2 ? "ODD" : "EVEN") << i;
    }
  }
  EXPECT_EQ(record.names_of(image("ODD", 1)).size(), 1667u);
  EXPECT_EQ(record.names_of(image("EVEN", 1)).size(), 1666u);
}

TEST(listing_record, the_largest_number_is_read) {
  listing_record record;
  std::string why;
  ASSERT_TRUE(record.parse(header + "UTILS\ttree\t/cd\t-\t18446744073709551615\t0\n", &why)) << why;
  EXPECT_EQ(record.owner("UTILS")->device, UINT64_MAX);
}

TEST(listing_record, names_it_may_hold) {
  struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"UTILS", true},       {"cd1UTILS~1", true},   {".hidden", true},
      {"", false},           {".", false},           {"..", false},
      {"a/b", false},        {std::string("a\0b", 3), false},
      {".zentraf-listings", false}, {std::string(255, 'a'), true}, {std::string(256, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(record_name_ok(c.name), c.ok) << c.name;
}

TEST(listing_record, disc_in_words) {
  EXPECT_EQ(disc_words(tree("/media/cd\n1", 2049, 17)), "the tree /media/cd\\n1 (device 2049, inode 17)");
  EXPECT_EQ(disc_words(image("CDROM_01", 681574400)), "the image of volume CDROM_01 (681574400 bytes)");
}

}  // namespace
