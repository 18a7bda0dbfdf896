// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/toc_sheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds short TOC texts to parse_toc() from two tables, one of texts it must accept and one of
// texts it must refuse. Accepted rows are checked for the track's number, file name and byte
// layout, refused rows for the exact reason. Each row starts from a fresh sheet_track and names
// itself in a failing check. The parser sees only the text, so the files named in it need not
// exist.
constexpr uint64_t to_end = UINT64_MAX;

TEST(toc_sheet, finds_the_first_data_track) {
  const struct {
    const char* name;
    std::string text;
    // Audio tracks count too, so the data track after one audio track is number 2.
    unsigned number;
    const char* file;
    // Subchannel bytes add to the sector: MODE1 with RW_RAW is 2048 + 96 = 2144.
    uint32_t sector, data_at;
    // Byte positions in the file. A length of 00:10:00 is 750 sectors, times 2352 is 1764000;
    // without a length the end stays to_end. A PREGAP of 150 sectors moves block 0 and the silence
    // alike, so start stays 0.
    uint64_t start, end;
  } cases[] = {
      {"MODE1_RAW", "CD_ROM\n\nTRACK MODE1_RAW\nDATAFILE \"cd.bin\"\n", 1, "cd.bin", 2352, 16, 0,
       to_end},
      {"MODE2_RAW with length",
       "CD_ROM_XA\nTRACK MODE2_RAW\nDATAFILE \"cd.bin\" 00:10:00 // 1764000 bytes\n", 1, "cd.bin",
       2352, 24, 0, 1764000},
      {"MODE1 with subchannel", "TRACK MODE1 RW_RAW\nDATAFILE \"cd.img\"\n", 1, "cd.img", 2144, 0,
       0, to_end},
      {"MODE2", "TRACK MODE2\nDATAFILE \"m2.bin\"\n", 1, "m2.bin", 2336, 8, 0, to_end},
      {"MODE2_FORM1, lower case", "track mode2_form1\ndatafile \"f1.bin\"\n", 1, "f1.bin", 2048, 0,
       0, to_end},
      {"offset, START, escapes, comments and CD_TEXT",
       "// made by hand\nCD_ROM\nCD_TEXT { LANGUAGE_MAP { 0 : EN }\n"
       "  LANGUAGE 0 { TITLE \"a } \\\"b\\\" \\303\\251\" } }\n"
       "TRACK MODE1_RAW\nNO COPY\nISRC \"ABCDE1234567\"\nDATAFILE \"my \\\"disc\\\".bin\" #4704\n"
       "START 00:00:02\n",
       1, "my \"disc\".bin", 2352, 16, 4704 + 2 * 2352, to_end},
      {"data after audio, PREGAP",
       "CD_DA\nTRACK AUDIO\nFILE \"a.wav\" 0 02:00:00\n"
       "TRACK MODE1\nPREGAP 00:02:00\nDATAFILE \"d.iso\"\n",
       2, "d.iso", 2048, 0, 0, to_end},
      {"FILE with a start in a data track", "TRACK MODE1_RAW\nFILE \"all.bin\" 00:01:00 00:20:00\n",
       1, "all.bin", 2352, 16, 75 * 2352, 75 * 2352 + 1500 * 2352},
      {"ZERO then START", "TRACK MODE1\nZERO 00:02:00\nDATAFILE \"z.iso\"\nSTART 00:02:00\n", 1,
       "z.iso", 2048, 0, 0, to_end},
  };
  for (const auto& c : cases) {
    sheet_track t;
    std::string why;
    // Fatal, since the fields compared below mean nothing after a failed parse.
    ASSERT_TRUE(parse_toc(c.text, &t, &why)) << c.name << ": " << why;
    EXPECT_EQ(t.number, c.number) << c.name;
    EXPECT_EQ(t.file, c.file) << c.name;
    EXPECT_EQ(t.layout.sector, c.sector) << c.name;
    EXPECT_EQ(t.layout.data_at, c.data_at) << c.name;
    EXPECT_EQ(t.layout.start, c.start) << c.name;
    EXPECT_EQ(t.layout.end, c.end) << c.name;
  }
}

TEST(toc_sheet, refuses_what_no_disc_holds) {
  std::string tracks;
  // The 100th TRACK is refused as it is met, before the check at the end for a missing data track.
  for (int i = 0; i < 120; ++i) tracks += "TRACK AUDIO\nFILE \"a.wav\" 0\n";
  std::string big = "TRACK MODE1\nDATAFILE \"x\"\n";
  // One byte past 64 KiB; the padding is blanks after a valid track, so only the size can be
  // refused.
  big.resize(64 * 1024 + 1, ' ');
  const struct {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"120 tracks", tracks, "the TOC has more than 99 tracks"},
      {"audio only", "CD_DA\nTRACK AUDIO\nFILE \"a.wav\" 0\n", "the TOC names no data track"},
      {"no file", "TRACK MODE1\n", "the TOC's data track names no file"},
      {"unknown mode", "TRACK MODE9\n", "unknown track mode MODE9"},
      {"string left open", "TRACK MODE1\nDATAFILE \"x\n", "a string of the TOC is left open"},
      {"CD_TEXT left open", "CD_TEXT {\nTRACK MODE1\nDATAFILE \"x\"\n",
       "a CD_TEXT block of the TOC is left open"},
      {"huge time", "TRACK MODE1\nDATAFILE \"x\"\nPREGAP 4294967295:00:00\n",
       "PREGAP in the TOC needs a time"},
      {"huge offset", "TRACK MODE1\nDATAFILE \"x\" #99999999999999999999\n",
       "a bad #offset in the TOC"},
      {"begins in silence", "TRACK MODE1\nZERO 00:04:00\nDATAFILE \"x\"\nSTART 00:02:00\n",
       "the TOC's data track begins in silence"},
      {"FIFO statement", "TRACK MODE1\nFIFO \"/tmp/f\" 100\n",
       "the data track is read from a FIFO"},
      {"larger than 64 KiB", big, "the TOC is larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    sheet_track t;
    std::string why;
    EXPECT_FALSE(parse_toc(c.text, &t, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

}  // namespace
