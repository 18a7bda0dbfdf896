// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archives.h"
#include "support/memory_source.h"

namespace {

// Builds ZIP archives in memory and runs zip_members over them through a memory_source and an
// archive_bytes. The first test is a table: each case gives an archive, whole or with bytes
// overwritten, and says whether it counts as a ZIP and which of the two description members are
// found. The second goes on to read_member, which takes the found member and the same
// archive_bytes, and compares the text.
const std::string diz = "Great Tool v1.0\r\n";
const std::string sdi = "From DESC.SDI\r\n";

// A ZIP of a FILE_ID.DIZ and a DESC.SDI, with `opt`.
std::string both(const zip_options& opt = {}) {
  return zip_archive({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", diz}, {"DESC.SDI", sdi}}, opt);
}

// `zip` with `to` written over its bytes from `at` (negative: from the end).
std::string patched(std::string zip, long at, const std::string& to) {
  // A negative `at` wraps when cast, and the unsigned sum wraps back: -18 in 100 bytes gives 82.
  // As many bytes go out as come in, so later offsets hold, provided `to` ends within the archive.
  return zip.replace(at < 0 ? zip.size() + static_cast<size_t>(at) : static_cast<size_t>(at), to.size(), to);
}

// A ZIP whose central directory holds `n` members, FILE_ID.DIZ the first.
std::string crowd(size_t n) {
  // A directory entry is 46 bytes and its name, so about 62 here: 20,000 members pass the 1 MiB
  // bound and 15,000 stay under it. Both stay below zip_entries_max, so the size alone decides.
  std::vector<member> members = {{"FILE_ID.DIZ", diz}};
  for (size_t i = 1; i < n; ++i) members.push_back({"MEMBER-" + std::to_string(i) + ".TXT", ""});
  return zip_archive(members, {.deflate = false});
}

TEST(zip_members, what_an_index_gives) {
  const std::string plain = both();
  // The name's first occurrence is in the local header, so patching there leaves the central
  // directory's copy as it was.
  const std::string local_diz = "FILE_ID.DIZ";
  // The length is given because the literal holds a zero byte, where a plain conversion would
  // stop.
  std::string lzma_header = std::string("\x09\x14\x05\x00\x5d\xff\xff\xff\xff", 9) + std::string(40, '\0');
  // Without a comment the end record is the last 22 bytes, so -18 is its disc number, -12 its
  // total of entries and -6 its directory offset.
  const struct {
    const char* name;
    std::string bytes;
    // `zip` can be true with both others false: an archive may be recognised and yield no member.
    bool zip, diz, sdi;
  } cases[] = {
      {"both members", plain, true, true, true},
      {"neither", zip_archive({{"README.TXT", "x"}}), true, false, false},
      {"the DIZ in a folder only", zip_archive({{"DOCS/FILE_ID.DIZ", diz}}), true, false, false},
      {"a program in front", both({.prefix = "MZ" + std::string(5000, 'p')}), true, true, true},
      {"a comment of 20 KiB in a ZIP", both({.comment = std::string(20000, 'c')}), true, true, true},
      {"the same behind bytes that are no program",
       both({.prefix = "XX", .comment = std::string(20000, 'c')}), false, false, false},
      {"20 KiB of bytes after the end record", plain + std::string(20000, '\0'), true, true, true},
      {"a Zip64 end record", both({.zip64 = true}), true, true, true},
      {"a Zip64 locator without its record", patched(both({.zip64 = true}), -98, "XXXX"), false, false, false},
      {"split over several discs", patched(plain, -18, "\x01"), false, false, false},
      {"a directory said to end past the end record", patched(plain, -6, "\xff\x7f"), false, false, false},
      {"an encrypted DIZ", zip_archive({{"FILE_ID.DIZ", diz}}, {.encrypt = true}), true, false, false},
      {"a DIZ of LZMA with a 4 GiB dictionary",
       zip_archive({{.name = "FILE_ID.DIZ", .data = lzma_header, .raw_method = 14, .size = 1u << 30},
                    {"DESC.SDI", sdi}}),
       true, false, true},
      {"a DIZ of XZ", zip_archive({{.name = "FILE_ID.DIZ", .data = "\xfd" "7zXZ", .raw_method = 95, .size = 5}}),
       true, false, false},
      {"a local header naming another member",
       patched(plain, static_cast<long>(plain.find(local_diz)), "FILE_ID.TXT"), true, false, true},
      {"more entries said than the directory holds", patched(plain, -12, "\x04\x00"), true, false, false},
      {"a directory of more than 1 MiB", crowd(20000), true, false, false},
      {"a directory just within it", crowd(15000), true, true, false},
      {"nothing of a ZIP", std::string(30000, 'z'), false, false, false},
      {"empty", "", false, false, false},
  };
  for (const auto& c : cases) {
    memory_source src(c.bytes, c.bytes.size());
    archive_bytes bytes(src, static_cast<int64_t>(c.bytes.size()));
    desc_members found;
    EXPECT_EQ(zip_members(bytes, &found), c.zip) << c.name;
    EXPECT_EQ(found.diz.has_value(), c.diz) << c.name;
    EXPECT_EQ(found.sdi.has_value(), c.sdi) << c.name;
  }
}

// The member's data where its local header says, and its text read.
TEST(zip_members, the_members_data_read) {
  for (bool deflate : {false, true}) {
    // The lower-case name shows that case does not matter in the match.
    std::string zip = zip_archive({{"README.TXT", "read me"}, {"file_id.diz", diz}}, {.deflate = deflate});
    memory_source src(zip, zip.size());
    archive_bytes bytes(src, static_cast<int64_t>(zip.size()));
    desc_members found;
    ASSERT_TRUE(zip_members(bytes, &found));
    ASSERT_TRUE(found.diz);
    // The unpacked size, 15 characters and the line break, also when the member is deflated.
    EXPECT_EQ(found.diz->size, 17u);
    std::string raw;
    EXPECT_TRUE(read_member(bytes, *found.diz, &raw)) << deflate;
    EXPECT_EQ(raw, diz) << deflate;
    // One read served the whole of a small archive.
    EXPECT_EQ(src.given(), zip.size()) << deflate;
  }
}

}  // namespace
