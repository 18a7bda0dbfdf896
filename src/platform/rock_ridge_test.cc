// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rock_ridge.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/crafted_image.h"

namespace {

using namespace std::string_literals;

std::string entry(const char* sig, const std::string& data) { return susp_entry(sig, data); }
std::string nm(uint8_t flags, const std::string& part) { return rr_nm(flags, part); }
std::string ce(uint32_t lsn, uint32_t offset, uint32_t size) { return susp_ce(lsn, offset, size); }
const std::string px = entry("PX", std::string(32, '\x07'));

// A record named `name` whose System Use area is `su`.
std::string record(const std::string& name, const std::string& su) {
  std::string r(33, '\0');
  r += name;
  if (r.size() % 2) r += '\0';
  r += su;
  if (r.size() % 2) r += '\0';
  r[0] = static_cast<char>(r.size());
  r[32] = static_cast<char>(name.size());
  return r;
}

// Blocks of a small disc, each put at its place; any other is unreadable.
struct blocks {
  std::map<uint32_t, std::string> at;
  unsigned reads = 0;
  void put(uint32_t lsn, size_t offset, const std::string& bytes) {
    std::string& b = at[lsn];
    b.resize(2048);
    b.replace(offset, bytes.size(), bytes);
  }
  fetch_block fetch() {
    return [this](uint32_t lsn, char* buf) {
      ++reads;
      auto it = at.find(lsn);
      if (it == at.end()) return false;
      it->second.copy(buf, 2048);
      return true;
    };
  }
};

TEST(rock_ridge, sp_gives_the_skip) {
  EXPECT_EQ(susp_skip(entry("SP", "\xbe\xef\x00"s) + px), 0);
  EXPECT_EQ(susp_skip(entry("SP", "\xbe\xef\x0e")), 14);
  EXPECT_EQ(susp_skip(entry("SP", "\xbe\xee\x00"s)), std::nullopt);
  EXPECT_EQ(susp_skip(px + entry("SP", "\xbe\xef\x00"s)), std::nullopt);  // SP comes first
  EXPECT_EQ(susp_skip("SP\x07\x01\xbe\xef"), std::nullopt);              // cut short
  EXPECT_EQ(susp_skip(""), std::nullopt);
}

// Names in the record's own area and in continuation areas, and the names
// refused: each falls back to the primary name, so false is all it says.
TEST(rock_ridge, names_in_areas_and_continuations) {
  const std::string a150(150, 'a');
  struct {
    const char* name;
    std::string su;
    std::vector<std::pair<uint32_t, std::string>> areas;  // at byte 100 of each block
    const char* want;  // nullptr: no name
    uint8_t skip = 0;
  } cases[] = {
      {"one NM", px + nm(0, "00-index.txt"), {}, "00-index.txt"},
      {"NM in parts", nm(1, "long-file-") + px + nm(0, "name.txt"), {}, "long-file-name.txt"},
      {"passed-over bytes first", std::string(14, 'N') + nm(0, "x-y"), {}, "x-y", 14},
      {"no NM", px, {}, nullptr},
      {"NM never ending", nm(1, "half"), {}, nullptr},
      {"NM with a slash", nm(0, "a/b"), {}, nullptr},
      {"NM with a NUL", nm(0, std::string("a\0b", 3)), {}, nullptr},
      {"NM spelling ..", nm(0, ".."), {}, nullptr},
      {"NM flagged as the parent", nm(4, ""), {}, nullptr},
      {"NM flagged as the directory itself", nm(2, ""), {}, nullptr},
      {"an entry shorter than its header ends the area", "NM\x02\x01" + nm(0, "x"), {}, nullptr},
      {"an entry longer than the area ends it", "NM\x7f\x01\x00name"s, {}, nullptr},
      {"ST ends the area", entry("ST", "") + nm(0, "x"), {}, nullptr},
      {"NM in a continuation", px + ce(20, 100, 40), {{20, nm(0, "in-ce.txt")}}, "in-ce.txt"},
      {"NM begun in the record, ended in a continuation", nm(1, "begun-") + ce(20, 100, 40),
       {{20, nm(0, "ended")}}, "begun-ended"},
      {"a name of 255 bytes", nm(1, a150) + ce(20, 100, 120),
       {{20, nm(0, std::string(105, 'b'))}}, nullptr},
      {"a name of 256 bytes", nm(1, a150) + ce(20, 100, 120),
       {{20, nm(0, std::string(106, 'b'))}}, nullptr},
      {"a continuation past the image", nm(1, "x") + ce(999, 0, 40), {}, nullptr},
      {"a continuation past its block", nm(1, "x") + ce(20, 2040, 40), {{20, nm(0, "y")}},
       nullptr},
  };
  // The 255-byte name is a name; its sibling one byte longer is not.
  std::string a255 = a150 + std::string(105, 'b');
  cases[15].want = a255.c_str();
  for (const auto& c : cases) {
    blocks disc;
    for (const auto& [lsn, area] : c.areas) disc.put(lsn, 100, area);
    rock_ridge_names names(c.skip, disc.fetch());
    names.begin(1);
    std::string got;
    bool found = names.name(record("NAME.TXT;1", c.su).data(), &got);
    EXPECT_EQ(found, c.want != nullptr) << c.name;
    if (c.want && found) {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

// Continuations that lead back to themselves or hop between two blocks
// end after a bounded number of areas, and a directory's records read at
// most a few continuation blocks for each block of their own.
TEST(rock_ridge, continuation_chains_are_bounded) {
  blocks disc;
  disc.put(20, 0, nm(1, "a") + ce(20, 0, 64));  // a loop within one block
  disc.put(21, 0, nm(1, "b") + ce(22, 0, 64));  // and one between two
  disc.put(22, 0, nm(1, "c") + ce(21, 0, 64));
  rock_ridge_names names(0, disc.fetch());
  names.begin(1);
  std::string got;
  EXPECT_FALSE(names.name(record("A;1", nm(1, "x") + ce(20, 0, 64)).data(), &got));
  EXPECT_EQ(disc.reads, 1u);  // the same block, kept
  EXPECT_FALSE(names.name(record("B;1", nm(1, "x") + ce(21, 0, 64)).data(), &got));
  EXPECT_LE(disc.reads, 1u + rock_ridge_names::max_continuations);
  // The directory's budget (20 reads for one block) is spent: a good
  // continuation in another block is no longer read.
  disc.put(23, 0, nm(0, "fine"));
  for (int i = 0; i < 3; ++i) names.name(record("B;1", nm(1, "x") + ce(21, 0, 64)).data(), &got);
  unsigned before = disc.reads;
  EXPECT_FALSE(names.name(record("C;1", nm(1, "x") + ce(23, 0, 64)).data(), &got));
  EXPECT_EQ(disc.reads, before);
  names.begin(1);  // a new directory
  EXPECT_TRUE(names.name(record("C;1", nm(1, "x-") + ce(23, 0, 64)).data(), &got));
  EXPECT_EQ(got, "x-fine");
}

// A directory's "." record at block `lsn`, `size` bytes long.
std::string dot_record(uint32_t lsn, uint32_t size, uint8_t flags = 0x02) {
  std::string r = record(std::string(1, '\0'), "");
  for (int i = 0; i < 4; ++i) {
    r[2 + i] = static_cast<char>(lsn >> (8 * i));
    r[10 + i] = static_cast<char>(size >> (8 * i));
  }
  r[18] = 95, r[19] = 6, r[20] = 15;
  r[25] = static_cast<char>(flags);
  return r;
}

std::string cl(uint32_t lsn) { return entry("CL", both_endian(lsn)); }
std::string sl(const std::string& components) { return entry("SL", '\0' + components); }

// What a record stands for: RE passes it over, SL makes it a link to its
// components joined, wherever it lies among its areas, and CL makes it
// the directory at the block it gives when that block starts with that
// directory's "." record; the name is read as before all the same.
TEST(rock_ridge, roles_of_records) {
  const std::string part240(240, 'p');
  std::string huge;  // five SL entries of 247 bytes each, in a continuation
  for (int i = 0; i < 5; ++i) huge += entry("SL", "\x01"s + '\0' + '\xf0' + part240);
  struct {
    const char* name;
    std::string su;
    record_role::kind want;
    uint32_t lsn = 0, size = 0;  // of a relocated one
    const char* got_name = "x-y";
    const char* link = "";
  } cases[] = {
      {"plain", nm(0, "x-y") + px, record_role::plain},
      {"relocated one's own record", nm(0, "x-y") + entry("RE", ""), record_role::passed_over},
      {"link after the name", px + nm(0, "x-y") + sl("\x00\x03" "etc"s), record_role::symlink, 0, 0,
       "x-y", "etc"},
      {"link in the continuation", nm(0, "x-y") + ce(30, 0, 64), record_role::symlink, 0, 0,
       "x-y", "a"},
      {"link of parts", nm(0, "x-y") + sl("\x04\0\x02\0\0\x01" "b"s), record_role::symlink, 0, 0,
       "x-y", ".././b"},
      {"link of a continued component", nm(0, "x-y") + sl("\x01\x03" "abc\x00\x03" "def"s),
       record_role::symlink, 0, 0, "x-y", "abcdef"},
      {"link over two entries", nm(0, "x-y") + entry("SL", "\x01\x00\x01" "a"s) + sl("\0\x01" "b"s),
       record_role::symlink, 0, 0, "x-y", "a/b"},
      {"link from the root", nm(0, "x-y") + sl("\x08\0\0\x03" "etc"s), record_role::symlink},
      {"link with a slash inside", nm(0, "x-y") + sl("\0\x03" "a/b"s), record_role::symlink},
      {"link cut short", nm(0, "x-y") + sl("\0\x09" "ab"s), record_role::symlink},
      {"link too long", nm(0, "x-y") + ce(31, 0, 5 * 247), record_role::symlink},
      {"child link", nm(0, "x-y") + cl(40), record_role::relocated, 40, 4096},
      {"child link past the disc", nm(0, "x-y") + cl(900000), record_role::passed_over},
      {"child link to a file's data", nm(0, "x-y") + cl(41), record_role::passed_over},
      {"child link to a directory elsewhere", nm(0, "x-y") + cl(42), record_role::passed_over},
      {"child link to no directory", nm(0, "x-y") + cl(43), record_role::passed_over},
      {"child link cut short", nm(0, "x-y") + entry("CL", "\x28\0\0"s), record_role::plain},
      {"no name, still a link", sl("\x00\x01" "a"s), record_role::symlink, 0, 0, nullptr, "a"},
  };
  blocks disc;
  disc.put(30, 0, sl("\x00\x01" "a"s));
  disc.put(31, 0, huge);
  disc.put(40, 0, dot_record(40, 4096));
  disc.put(41, 0, "just data");
  disc.put(42, 0, dot_record(7, 2048));   // "." of a directory at another block
  disc.put(43, 0, dot_record(43, 2048, 0));
  for (const auto& c : cases) {
    rock_ridge_names names(0, disc.fetch());
    names.begin(1);
    std::string got;
    bool named = names.name(record("X_Y.;1", c.su).data(), &got);
    EXPECT_EQ(named, c.got_name != nullptr) << c.name;
    if (c.got_name) {
      EXPECT_EQ(got, c.got_name) << c.name;
    }
    EXPECT_EQ(names.role.what, c.want) << c.name;
    EXPECT_EQ(names.role.lsn, c.lsn) << c.name;
    EXPECT_EQ(names.role.size, c.size) << c.name;
    EXPECT_EQ(names.role.link, c.link) << c.name;
  }
}

}  // namespace
