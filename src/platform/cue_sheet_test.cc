// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs parse_cue over sheets written out as strings and compares the outcome with values worked
// out by hand. Two tests walk a table of cases: one holds sheets that must parse and checks the
// data track's number, file, sector layout and byte range; the other holds sheets that must be
// refused and checks the message. A third test checks the list of files. As an expected end,
// UINT64_MAX stands for a track that runs to the end of its file.
constexpr uint64_t to_end = UINT64_MAX;

TEST(cue_sheet, finds_the_first_data_track) {
  const struct {
    const char* name;
    std::string text;
    unsigned number;
    const char* file;
    // `data_at` is where the data begins inside a sector: 16 for MODE1/2352, 24 for MODE2/2352, 8
    // for MODE2/2336 and 0 for MODE1/2048.
    uint32_t sector, data_at;
    // Byte offsets in the file, not frames: INDEX 01 at 00:02:00 is 150 frames, and 150 * 2336
    // gives the start 350400.
    uint64_t start, end;
  } cases[] = {
      {"quoted name with spaces",
       "FILE \"Game (USA) (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
       "    INDEX 01 00:00:00\n",
       1, "Game (USA) (Track 1).bin", 2352, 16, 0, to_end},
      {"bare name with spaces, lower case, CR alone",
       "file Game Disc.bin binary\rtrack 1 mode2/2352\rindex 01 00:00:00\r", 1, "Game Disc.bin",
       2352, 24, 0, to_end},
      {"bare name without a type", "FILE cd.bin\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00", 1,
       "cd.bin", 2048, 0, 0, to_end},
      {"byte-order mark, CR LF, lines passed over",
       "\xef\xbb\xbfREM GENRE Misc\r\nCATALOG 0000000000000\r\nPERFORMER \"Someone\"\r\n"
       "TITLE \"Disc \"One\"\r\nSONGWRITER x\r\nCDTEXTFILE \"text.cdt\"\r\n"
       "FILE \"a.iso\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    FLAGS DCP\r\n    ISRC "
       "ABCDE1234567\r\n"
       "    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n    POSTGAP 00:02:00\r\n",
       1, "a.iso", 2048, 0, 0, to_end},
      // Audio of 300 sectors of 2352 bytes, then data of 150 of 2048.
      {"data between audio tracks of one file",
       "FILE \"mixed.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
       " Track 02 Mode1/2048\n  Index 01 00:04:00\n TRACK 03 AUDIO\n  INDEX 00 00:06:00\n"
       "  INDEX 01 00:08:00\n",
       2, "mixed.bin", 2048, 0, 705600, 1012800},
      {"pregap inside the data track's file, audio in files of their own",
       "FILE \"t1.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
       "FILE \"t2.bin\" BINARY\n TRACK 02 MODE2/2336\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n"
       "FILE \"t3.bin\" BINARY\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n",
       2, "t2.bin", 2336, 8, 350400, to_end},
      // Each pregap at the end of the file before: INDEX 01 in the next file.
      {"pregaps appended to the file before",
       "FILE \"01.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 MODE1/2352\n"
       "  INDEX 00 00:20:00\nFILE \"02.bin\" BINARY\n  INDEX 01 00:00:00\n TRACK 03 AUDIO\n"
       "  INDEX 00 00:30:00\nFILE \"03.bin\" BINARY\n  INDEX 01 00:00:00\n",
       2, "02.bin", 2352, 16, 0, 2250 * 2352},
  };
  for (const auto& c : cases) {
    parsed_cue sheet;
    std::string why;
    // An ASSERT, so a sheet that fails to parse ends the test here: the fields compared below
    // would mean nothing.
    ASSERT_TRUE(parse_cue(c.text, &sheet, &why)) << c.name << ": " << why;
    EXPECT_EQ(sheet.data.number, c.number) << c.name;
    // The file is the one INDEX 01 stands in: 02.bin in the last case, though its TRACK line
    // follows 01.bin.
    EXPECT_EQ(sheet.data.file, c.file) << c.name;
    EXPECT_EQ(sheet.data.layout.sector, c.sector) << c.name;
    EXPECT_EQ(sheet.data.layout.data_at, c.data_at) << c.name;
    EXPECT_EQ(sheet.data.layout.start, c.start) << c.name;
    // The next track begins at its INDEX 00 if it has one: in mixed.bin at 00:06:00, not 00:08:00.
    // That is 150 frames after the data's start, so the end is 705600 + 150 * 2048 = 1012800.
    EXPECT_EQ(sheet.data.layout.end, c.end) << c.name;
  }
}

TEST(cue_sheet, lists_every_file_it_names) {
  parsed_cue sheet;
  std::string why;
  ASSERT_TRUE(
      parse_cue("FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                "FILE b.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
                &sheet, &why))
      << why;
  // Audio files are listed too, and the type word after a bare name is not part of it.
  EXPECT_EQ(sheet.files, (std::vector<std::string>{"a.bin", "b.wav"}));
}

TEST(cue_sheet, refuses_what_no_disc_holds) {
  std::string tracks = "FILE \"x.bin\" BINARY\n";
  for (int i = 1; i <= 120; ++i) tracks += "TRACK " + std::to_string(i % 100) + " MODE1/2352\n";
  std::string big = "FILE x.bin\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
  // Line feeds pad a sheet that is otherwise valid to one byte over the limit, so only its size
  // can get it refused.
  big.resize(max_sheet_size + 1, '\n');
  const std::string head = "FILE \"x.bin\" BINARY\nTRACK 01 MODE1/2352\n";
  const struct {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"120 tracks", tracks, "line 101 of the cue sheet: more than 99 tracks"},
      {"huge INDEX", head + "INDEX 01 4294967295:00:00\n",
       "line 3 of the cue sheet: INDEX needs a number and a time mm:ss:ff"},
      {"60 seconds", head + "INDEX 01 00:60:00\n",
       "line 3 of the cue sheet: INDEX needs a number and a time mm:ss:ff"},
      {"75 frames", head + "INDEX 01 00:00:75\n",
       "line 3 of the cue sheet: INDEX needs a number and a time mm:ss:ff"},
      {"times backwards", head + "INDEX 00 00:10:00\nINDEX 01 00:09:00\n",
       "line 4 of the cue sheet: INDEX times run backwards"},
      {"track before any file", "TRACK 01 MODE1/2352\n",
       "line 1 of the cue sheet: a TRACK before any FILE"},
      {"track 0", "FILE x\nTRACK 00 MODE1/2352\n",
       "line 2 of the cue sheet: TRACK needs a number from 1 to 99 and a mode"},
      {"track 100", "FILE x\nTRACK 100 MODE1/2352\n",
       "line 2 of the cue sheet: TRACK needs a number from 1 to 99 and a mode"},
      {"unknown mode", "FILE x\nTRACK 01 MODE3/2352\n",
       "line 2 of the cue sheet: unknown track mode MODE3/2352"},
      {"empty name", "FILE \"\" BINARY\n", "line 1 of the cue sheet: FILE names no file"},
      {"index outside a track", "FILE x\nINDEX 01 00:00:00\n",
       "line 2 of the cue sheet: an INDEX outside a track"},
      {"audio only", "FILE x\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "the cue sheet names no MODE1 or MODE2 track"},
      {"data track without INDEX 01", head + "INDEX 00 00:00:00\n",
       "the cue sheet's data track 1 has no INDEX 01"},
      {"nothing", "", "the cue sheet names no MODE1 or MODE2 track"},
      {"larger than 64 KiB", big, "the cue sheet is larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    parsed_cue sheet;
    std::string why;
    EXPECT_FALSE(parse_cue(c.text, &sheet, &why)) << c.name;
    // Compares the whole text, which pins the line number as well as the reason; faults of the
    // sheet as a whole name no line.
    EXPECT_EQ(why, c.why) << c.name;
  }
}

}  // namespace
