// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_desc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archives.h"
#include "support/test_dir.h"

namespace {

// This is 139 characters, and the bomb case below ends exactly there: 28 words "wide" with 27
// spaces between them are 28 * 5 - 1 = 139.
constexpr size_t keep = 3 * 46 + 1;  // what three rows show

TEST(diz_text, cleaned_and_joined) {
  using namespace std::string_literals;
  // The count of comment lines in a SAUCE record is believed only when the block fits in front of
  // it. In the case that counts 5, the block would take 5 + 5 * 64 = 325 bytes but only 55 precede
  // the record, so the record alone is dropped and those 55 bytes stay.
  const struct {
    const char* name;
    // A std::string, since one case holds a NUL byte in its middle, at which a plain C string
    // would end.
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
  for (const auto& c : cases) EXPECT_EQ(diz_text(c.raw, keep), c.want) << c.name;
}

TEST(diz_text, kept_to_what_the_rows_show) {
  std::string raw;
  for (int i = 0; i < 100; ++i) raw += "word\r\n";
  std::string got = diz_text(raw, 20);
  // Four words and their spaces make 19 characters, still below 20, so a fifth line is joined.
  // Only its separating space fits, which is why the result ends in a blank.
  EXPECT_EQ(got, "word word word word ");
}

// Each shape of archive a disc holds, ZIP and LHA alike.
TEST(archive_desc, shapes_of_archives) {
  const std::string diz = "Great Tool v1.0\r\nDoes great things\r\n";
  const std::string said = "Great Tool v1.0 Does great things";
  const std::string sdi = "From DESC.SDI\r\n";
  // Colour sequences, a Ctrl-Z and a SAUCE record with a comment line together, so that one member
  // goes through each cleaning step of diz_text().
  const std::string art = "\x1b[1;36m\xdb\xdb Art Tool \xdb\xdb\x1b[0m\r\n\x1a" + sauce_record(1);
  std::string big;  // repeated into a member of 160 MiB
  while (big.size() < 65535) big += "wide ";
  // The division rounds down: 167772160 / 65535 gives 2560 repeats. As the description, such a
  // member is read for its first 65536 bytes only; in front of one, its data is never asked for.
  const size_t bomb = (size_t{160} << 20) / big.size();
  std::string damaged = zip_archive({{"FILE_ID.DIZ", diz}, {"PROG.EXE", std::string(5000, 'p')}});
  // A ZIP's central directory and end record stand at its end, so the cut takes away what the
  // seekable reader starts from.
  damaged.resize(damaged.size() / 2);
  std::vector<member> crowd = {{"FILE_ID.DIZ", diz}};  // a central directory of over 8 MiB
  // The description is the first member, so the limit of 65536 members could not hide it. The
  // empty result has to come from zip_index_fits(), before libarchive opens the archive.
  for (int i = 0; i < 90000; ++i) crowd.push_back({"MEMBER-WITH-A-LONG-NAME-" + std::to_string(i) + ".TXT", ""});
  std::string bad_lzh = lzh_archive({{"FILE_ID.DIZ", diz}});
  // XOR with a value other than zero changes the byte whatever it held, so the stored sum can no
  // longer match.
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
  search_context search;
  for (const auto& c : cases) {
    // The name has no extension, so the format is told from the bytes alone. One search context
    // serves all the cases, so a damaged archive must not spoil the ones after it.
    t.write("ARCHIVE", c.bytes);
    EXPECT_EQ(archive_desc(search, t.at("ARCHIVE"), keep), c.want) << c.name;
  }
}

TEST(archive_desc, a_file_that_is_not_there) {
  test_dir t;
  search_context search;
  // archive_desc() keeps the failure's reason to itself: to its caller a missing file looks the
  // same as an archive without a description.
  EXPECT_EQ(archive_desc(search, t.at("MISSING.ZIP"), keep), "");
  t.mkdir("DIR.ZIP");
  EXPECT_EQ(archive_desc(search, t.at("DIR.ZIP"), keep), "");
}

}  // namespace
