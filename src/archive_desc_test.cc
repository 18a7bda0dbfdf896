// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_desc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archives.h"
#include "support/memory_source.h"
#include "support/test_dir.h"
#include "zip_archive.h"

namespace {

// 139 characters. The bomb case below shows the cut: 27 times "wide " is 135, and a last "wide"
// without its blank makes 139.
constexpr size_t keep = 3 * 46 + 1;  // what three rows show

// Each case goes straight to diz_text(), with no archive around it. The longest text wanted is 55
// characters, well under `keep`, so a difference here comes from the cleaning and not from the
// cut.
TEST(diz_text, cleaned_and_joined) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // A std::string and not a char pointer, because some cases hold NUL bytes; the `s` suffix
    // keeps the one inside a literal. Literals are split after some hex escapes, since "\x7fb"
    // would be read as one longer escape.
    std::string raw;
    std::string want;
  } cases[] = {
      {"lines joined, blanks trimmed", "  Tool 1.0  \r\n\r\n  does things\r\n", "Tool 1.0 does things"},
      {"LF alone", "one\ntwo", "one two"},
      {"rule lines add nothing", "Tool\n-=-=-=-=-\n=====\nmore", "Tool more"},
      {"tabs are spaces", "a\tb", "a b"},
      {"control characters removed", "a\x01\x07\x7f" "b\0" "c"s, "abc"},
      {"colours removed", "\x1b[1;33mYellow\x1b[0m text", "Yellow text"},
      {"a cursor move right is a blank", "left\x1b[5Cright", "left right"},
      {"other escapes: ESC and one byte", "a\x1b" "7b\x1b" "Dc", "abc"},
      {"an escape cut short at the end", "text\x1b[1;3", "text"},
      {"a lone ESC at the end", "text\x1b", "text"},
      {"CP437 art kept", "\xc9\xcd\xbb Box", "\xc9\xcd\xbb Box"},
      {"Ctrl-Z ends the text", "Tool\x1aJUNK", "Tool"},
      {"SAUCE after Ctrl-Z", "Tool\r\n\x1a" + sauce_record(0), "Tool"},
      {"SAUCE without Ctrl-Z", "Tool\r\n" + sauce_record(0), "Tool"},
      {"SAUCE with comments", "Tool\r\n" + sauce_record(2), "Tool"},
      {"SAUCE counting comments that are not there",
       "Tool " + std::string(50, 'x') + sauce_record(0).substr(0, 104) + "\x05" + std::string(23, '\0'),
       "Tool " + std::string(50, 'x')},
      {"no SAUCE: text that only looks alike kept", "SAUCE00 is a word", "SAUCE00 is a word"},
      {"nothing but blanks", " \r\n\t\r\n", ""},
  };
  // In the case counting absent comments the record claims 5 lines, a block of 5 + 5 * 64 = 325
  // bytes, while only 55 stand before it. So the record alone is cut off and the text stays whole.
  for (const auto& c : cases) EXPECT_EQ(diz_text(c.raw, keep), c.want) << c.name;
}

// Four words with their separators are exactly 20 characters, so the result ends in a blank: the
// cut is by length and does not trim. Reading stops at the line that fills `keep`, not at the
// hundredth.
TEST(diz_text, kept_to_what_the_rows_show) {
  std::string raw;
  for (int i = 0; i < 100; ++i) raw += "word\r\n";
  std::string got = diz_text(raw, 20);
  EXPECT_EQ(got, "word word word word ");
}

// Each shape of archive a disc holds, ZIP and LHA alike.
TEST(archive_desc, shapes_of_archives) {
  const std::string diz = "Great Tool v1.0\r\nDoes great things\r\n";
  const std::string said = "Great Tool v1.0 Does great things";
  const std::string sdi = "From DESC.SDI\r\n";
  const std::string art = "\x1b[1;36m\xdb\xdb Art Tool \xdb\xdb\x1b[0m\r\n\x1a" + sauce_record(1);
  // The loop ends at exactly 65535 bytes, 13107 times "wide ", so the words run on unbroken from
  // one repeat to the next.
  std::string big;  // repeated into a member of 160 MiB
  while (big.size() < 65535) big += "wide ";
  // Rounds down to 2560 repeats.
  const size_t bomb = (size_t{160} << 20) / big.size();
  // The good DIZ comes first, but halving the file takes away the end record, through which a
  // ZIP's directory is found.
  std::string damaged = zip_archive({{"FILE_ID.DIZ", diz}, {"PROG.EXE", std::string(5000, 'p')}});
  damaged.resize(damaged.size() / 2);
  // The DIZ is the first entry and sound by itself; the case still wants no description, so an
  // index over the bound gives up the archive and not just its later entries.
  std::vector<member> crowd = {{"FILE_ID.DIZ", diz}};  // a central directory of over 8 MiB
  for (int i = 0; i < 90000; ++i) crowd.push_back({"MEMBER-WITH-A-LONG-NAME-" + std::to_string(i) + ".TXT", ""});
  std::string bad_lzh = lzh_archive({{"FILE_ID.DIZ", diz}});
  bad_lzh[1] ^= 0x55;  // the header's checksum
  const struct {
    const char* name;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"ZIP with a DIZ", zip_archive({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", diz}}), said},
      {"ZIP stored, name in lower case", zip_archive({{"file_id.diz", diz}}, {.deflate = false}), said},
      {"ZIP without one", zip_archive({{"PROG.EXE", "MZ"}, {"README.TXT", "read me"}}), ""},
      {"ZIP with DESC.SDI", zip_archive({{"desc.sdi", sdi}, {"PROG.EXE", "MZ"}}), "From DESC.SDI"},
      {"ZIP with both: the DIZ wins", zip_archive({{"DESC.SDI", sdi}, {"FILE_ID.DIZ", diz}}), said},
      {"ZIP with an empty DIZ: DESC.SDI", zip_archive({{"FILE_ID.DIZ", "\r\n"}, {"DESC.SDI", sdi}}), "From DESC.SDI"},
      {"ZIP with the DIZ in a folder only", zip_archive({{"DOCS/FILE_ID.DIZ", diz}}), ""},
      {"ZIP with ANSI and SAUCE", zip_archive({{"FILE_ID.DIZ", art}}), "\xdb\xdb Art Tool \xdb\xdb"},
      {"ZIP damaged", damaged, ""},
      {"ZIP encrypted", zip_archive({{"FILE_ID.DIZ", diz}}, {.encrypt = true}), ""},
      {"ZIP bomb as its DIZ", zip_archive({{"FILE_ID.DIZ", big, bomb}}),
       "wide wide wide wide wide wide wide wide wide wide wide wide wide wide wide wide wide wide "
       "wide wide wide wide wide wide wide wide wide wide"},
      {"ZIP bomb before its DIZ", zip_archive({{"BOMB.DAT", big, bomb}, {"FILE_ID.DIZ", diz}}), said},
      {"ZIP indexing more than memory allows", zip_archive(crowd, {.deflate = false}), ""},
      {"LZH with a DIZ", lzh_archive({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", diz}}), said},
      {"LZH, name in lower case", lzh_archive({{"file_id.diz", diz}}), said},
      {"LZH without one", lzh_archive({{"PROG.EXE", "MZ"}}), ""},
      {"LZH with DESC.SDI", lzh_archive({{"DESC.SDI", sdi}}), "From DESC.SDI"},
      {"LZH with ANSI and SAUCE", lzh_archive({{"FILE_ID.DIZ", art}}), "\xdb\xdb Art Tool \xdb\xdb"},
      {"LZH damaged", bad_lzh, ""},
      {"LZH cut short", lzh_archive({{"FILE_ID.DIZ", diz}}).substr(0, 30), ""},
      {"no archive at all", "FILE_ID.DIZ is not here\r\n", ""},
      {"empty file", "", ""},
  };
  test_dir t;
  // One context serves all the cases, so their costs add up in archive_work(). Their sum must stay
  // below archive_work_max, or the later cases would get empty text for that reason alone.
  search_context search;
  for (const auto& c : cases) {
    t.write("ARCHIVE", c.bytes);
    EXPECT_EQ(archive_desc(search, t.at("ARCHIVE"), keep), c.want) << c.name;
  }
}

// A run's archives together cost at most 4 GiB of bytes read and decoded:
// an image whose records all name one costly archive ends all the same.
TEST(archive_desc, a_run_bounded_by_what_its_archives_cost) {
  test_dir t;
  // Stored, so that the decoded count is simply the text's length: 15 characters and the CR LF
  // make the 17 expected below.
  const std::string zip = zip_archive({{"FILE_ID.DIZ", "Great Tool v1.0\r\n"}}, {.deflate = false});
  t.write("TOOL.ZIP", zip);
  search_context search;
  EXPECT_EQ(archive_desc(search, t.at("TOOL.ZIP"), keep), "Great Tool v1.0");
  EXPECT_EQ(search.archive_work(), zip.size() + 17);  // the file in one read, and the text
  // One byte below archive_work_max. The budget is compared before an archive is opened, not while
  // it is read, so the next call still runs and overshoots; the one after it is refused.
  search.archive_work() = 4294967295;
  EXPECT_EQ(archive_desc(search, t.at("TOOL.ZIP"), keep), "Great Tool v1.0");
  EXPECT_EQ(archive_desc(search, t.at("TOOL.ZIP"), keep), "");
}

// A failed open is no error to the caller: the reason is dropped and the description is just
// empty.
TEST(archive_desc, a_file_that_is_not_there) {
  test_dir t;
  search_context search;
  EXPECT_EQ(archive_desc(search, t.at("MISSING.ZIP"), keep), "");
  t.mkdir("DIR.ZIP");
  EXPECT_EQ(archive_desc(search, t.at("DIR.ZIP"), keep), "");
}

// What an archive costs, whatever its members, index or compression say:
// the description and the bytes read for it, counted.
TEST(archive_desc, each_archive_read_within_its_bound) {
  // One byte more than diz_max_bytes, so read_member() stops at the cap and skips the check of the
  // whole member. The NUL bytes are then dropped as control characters, which leaves a DIZ that is
  // read but has no text.
  const std::string nuls = deflated(std::string(65537, '\0'));
  const std::string sdi = "From DESC.SDI\r\n";
  auto nul_diz = [&nuls] { return member{.name = "FILE_ID.DIZ", .data = nuls, .raw_method = 8, .size = 65537}; };
  std::vector<member> bomb(65535, nul_diz());  // 11 MB, its directory 3.7 MB
  std::vector<member> bombs(15000, nul_diz());  // within the directory's bound
  bombs.push_back({"DESC.SDI", sdi});
  std::string zip64 = zip_archive(bomb, {.zip64 = true});
  // Without a comment the end record is 22 bytes, and the directory's size stands 12 bytes into
  // it, thus 10 from the end.
  zip64.replace(zip64.size() - 10, 4, std::string(4, '\0'));  // the end record's own size: 0
  // The length 9 is given because the literal holds a NUL, at which a plain C string would end.
  std::string lzma = std::string("\x09\x14\x05\x00\x5d\xff\xff\xff\xff", 9) + std::string(100, '\0');
  const struct {
    const char* name;
    std::string bytes;
    std::string want;
    // The most bytes the source may hand out. For the 15,000 that is a 16 KiB tail, directory
    // entries of 46 + 11 bytes, and twice member_input_max (100 KiB), once for the DIZ and once
    // for the DESC.SDI.
    size_t most_read;
  } cases[] = {
      {"65,535 FILE_ID.DIZ inflating to NUL bytes", zip_archive(bomb), "", 16 << 10},
      {"15,000 of them, then a DESC.SDI: one DIZ inflated", zip_archive(bombs), "From DESC.SDI",
       (16 << 10) + 15001 * 57 + 2 * 100 * 1024},
      {"the 65,535 behind a Zip64 locator", zip64, "", 16 << 10},
      {"the 65,535 with bytes after the end record", zip_archive(bomb) + std::string(30000, 'x'), "",
       (16 << 10) + 2 + 65557},
      {"a DIZ of LZMA declaring a 4 GiB dictionary",
       zip_archive({{.name = "FILE_ID.DIZ", .data = lzma, .raw_method = 14, .size = 40}, {"DESC.SDI", sdi}}),
       "From DESC.SDI", 1024},
      {"a DIZ deflated from 64 MiB", zip_archive({{"FILE_ID.DIZ", std::string(1 << 20, 'w'), 64}}),
       std::string(keep, 'w'), (16 + 100) * 1024 + 512},
  };
  for (const auto& c : cases) {
    memory_source src(c.bytes, c.bytes.size());
    // Calls the overload on a byte source, which takes no part in a run's budget, so each case is
    // measured alone.
    std::string got = archive_desc(src, keep);
    // Not EXPECT_EQ, so that a failure prints 40 characters at most.
    EXPECT_TRUE(got == c.want) << c.name << ": " << got.substr(0, 40);
    EXPECT_LE(src.given(), c.most_read) << c.name;
  }
}

// The cap of what is inflated: a member of 64 MiB gives 64 KiB of text,
// and no more is decoded or read.
TEST(archive_desc, a_member_read_to_its_cap) {
  std::string zip = zip_archive({{"FILE_ID.DIZ", std::string(1 << 20, 'a'), 64}});
  memory_source src(zip, zip.size());
  archive_bytes bytes(src, static_cast<int64_t>(zip.size()));
  desc_members found;
  // Asserted, since found.diz is dereferenced below.
  ASSERT_TRUE(zip_members(bytes, &found));
  ASSERT_TRUE(found.diz);
  std::string raw;
  uint64_t decoded = 0;
  // True although the member is cut: its CRC covers all 64 MiB and cannot be compared with the
  // first 64 KiB.
  EXPECT_TRUE(read_member(bytes, *found.diz, &raw, &decoded));
  EXPECT_EQ(raw.size(), 65536u);
  EXPECT_EQ(decoded, 65536u);
  EXPECT_TRUE(raw == std::string(65536, 'a'));
  // 16 KiB for the tail, 100 KiB for member_input_max, and 512 bytes to spare for the small ranges
  // besides.
  EXPECT_LE(bytes.bytes_read(), (16u + 100) * 1024 + 512);
}

}  // namespace
