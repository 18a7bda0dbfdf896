// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/block_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/crafted_image.h"
#include "support/raw_image.h"
#include "support/test_dir.h"

namespace {

// Every block of the track, one after another.
std::string all_blocks(const block_reader& r) {
  // The multiplication by a `size_t` widens the 32-bit block count first: 24 blocks make 49152
  // bytes.
  std::string out((r.end() - r.first()) * size_t{block_size}, '\0');
  // With `need` set to the whole buffer, a track cut inside its last block counts as a failure
  // here. The text returned then is far shorter than an image, so it can't compare equal to one.
  if (!r.read(r.first(), r.end() - r.first(), out.size(), out.data())) return "read failed";
  return out;
}

// A file to lay down before the open, its name relative to the test directory and free to hold
// slashes and spaces.
struct file {
  const char* name;
  std::string bytes;
};

// A sheet beside a .bin of another name is found by what it names, and it
// decides where the track lies: here after ten sectors of audio, where no
// probe of the content looks.
TEST(block_reader, reads_the_track_a_sheet_or_the_content_gives) {
  const std::string iso = crafted_image(24).bytes;
  // Ten sectors are 23520 bytes. The cue sheets reach that byte through INDEX 01 00:00:10, which
  // is frame 10 at 2352 bytes a frame; the TOC gives it outright as #23520.
  const std::string audio(10 * 2352, '\x11');
  // `open` picks the file handed to the reader: the .bin in the first and last case, so that the
  // sheet beside it has to be looked for, and the sheet in the others. The CloneCD and Alcohol
  // sheets carry no track layout here, so the sector form has to come from the image itself.
  const struct {
    const char* name;
    std::vector<file> files;
    const char* open;
  } cases[] = {
      {".bin named by a sheet of another name",
       {{"Game (USA) (Track 1).bin", audio + raw_sectors(iso, 1)},
        {"Game (USA).CUE",
         "FILE \"Game (USA) (Track 1).bin\" BINARY\nTRACK 01 AUDIO\n"
         "INDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 01 00:00:10\n"}},
       "Game (USA) (Track 1).bin"},
      {"the sheet itself",
       {{"s/d/a b.bin", audio + raw_sectors(iso, 2)},
        {"s/x.cue",
         "FILE \"d/a b.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "TRACK 02 MODE2/2352\nINDEX 01 00:00:10\n"}},
       "s/x.cue"},
      {"a sheet spelling its file in another case",
       {{"game.bin", raw_sectors(iso, 1)}, {"GAME.CUE", cue_sheet("GAME.BIN", "MODE1/2352")}},
       "GAME.CUE"},
      {"a sheet giving a Windows path",
       {{"w/cd.bin", raw_sectors(iso, 1)},
        {"w/cd.cue", cue_sheet("C:\\Discs\\CD.BIN", "MODE1/2352")}},
       "w/cd.cue"},
      {"a TOC",
       {{"t/cd.raw", audio + raw_sectors(iso, 1)},
        {"t/cd.toc", "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"cd.raw\" #23520\n"}},
       "t/cd.toc"},
      {"a CloneCD sheet", {{"c.img", raw_sectors(iso, 1)}, {"c.ccd", "[CloneCD]\n"}}, "c.ccd"},
      {"an Alcohol sheet",
       {{"m.MDF", raw_sectors_2448(iso, 2)}, {"m.MDS", "MEDIA DESCRIPTOR"}},
       "m.MDS"},
      {"a .bin whose sheet names another",
       {{"r.bin", raw_sectors(iso, 1)}, {"r.cue", cue_sheet("other.bin", "MODE1/2352")}},
       "r.bin"},
  };
  for (const auto& c : cases) {
    // A directory for each case keeps one case's sheets from lying beside another's .bin, where
    // the search for a sheet could meet them.
    test_dir td;
    for (const file& f : c.files) td.write(f.name, f.bytes);
    failure why;
    std::unique_ptr<block_reader> r = block_reader::open(td.at(c.open), &why);
    // Fatal, since the checks below dereference `r`.
    ASSERT_NE(r, nullptr) << c.name << ": " << why.why();
    EXPECT_EQ(r->end() - r->first(), 24u) << c.name;
    // Compared inside EXPECT_TRUE, so a mismatch prints the case name and not two 48 KiB binary
    // strings.
    EXPECT_TRUE(all_blocks(*r) == iso) << c.name;
    // One block past the end: from `end() - 1` only one block is left and two are asked for.
    // `need` is 0, so only the range can refuse the read, and it must do so before touching the
    // null buffer.
    EXPECT_FALSE(r->read(r->end() - 1, 2, 0, nullptr)) << c.name;
  }
}

// Each refusal says why, in words a sysop can act on; a file that is no
// image at all is told apart from a container that is refused.
TEST(block_reader, refusals_carry_their_reason) {
  const std::string iso = crafted_image(24).bytes;
  // All the cases share this directory, so each sheet has a name of its own, while cd.bin serves
  // several of them.
  test_dir td;
  td.write("cd.bin", raw_sectors(iso, 1));
  // Block 16 starts at byte 32768; its type byte and the five letters CD001 come before the
  // version, at byte 32774. Nothing else differs from a good image.
  std::string version_2 = iso;
  version_2[16 * 2048 + 6] = 2;  // the descriptor's version
  td.write("v2.bin", raw_sectors(version_2, 1));
  td.mkdir("dir.bin");
  // Opening a FIFO to read waits for a writer, and none ever comes: a reader that opened before
  // its stat would hang this test, not fail it.
  ASSERT_EQ(mkfifo(td.at("fifo.bin").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(td.at("fifo.cue").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", td.at("zero").c_str()), 0);
  std::string gz = "\x1f\x8b\x08";
  constexpr failure::kind no_image = failure::kind::other;
  // The two late tracks start at 01:00:00, which is 4500 frames or byte 10584000, far beyond the
  // 24 sectors of cd.bin. In g.cue that byte is the second track's first index, and so the end of
  // the first.
  const struct {
    const char* name;
    file sheet;
    std::string why;
    failure::kind kind = failure::kind::damaged;  // a container refused
  } cases[] = {
      {"data file a FIFO",
       {"a.cue", cue_sheet("fifo.bin", "MODE1/2352")},
       "the cue sheet names fifo.bin, which cannot be opened: it is a FIFO"},
      {"data file a directory",
       {"b.cue", cue_sheet("dir.bin", "MODE1/2352")},
       "the cue sheet names dir.bin, which cannot be opened: it is a directory"},
      {"data file a link to a device",
       {"c.cue", cue_sheet("zero", "MODE1/2352")},
       "the cue sheet names zero, a file outside the sheet's directory"},
      {"data file missing",
       {"d.cue", cue_sheet("gone.bin", "MODE1/2352")},
       "the cue sheet names gone.bin, which cannot be opened: No such file or directory"},
      {"data file the sheet",
       {"e.cue", cue_sheet("e.cue", "MODE1/2352")},
       "the cue sheet names e.cue, which cannot be opened: it is the sheet itself"},
      {"track past the end",
       {"f.cue", "FILE cd.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 01:00:00\n"},
       "track 1 of the cue sheet starts past the end of its file"},
      {"track ending past the end",
       {"g.cue",
        "FILE cd.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
        "TRACK 02 AUDIO\nINDEX 01 01:00:00\n"},
       "track 1 of the cue sheet ends past the end of its file"},
      {"wrong mode",
       {"h.cue", cue_sheet("cd.bin", "MODE2/2352")},
       "track 1 of the cue sheet holds no ISO 9660 volume"},
      {"a descriptor of another version",
       {"v2.cue", cue_sheet("v2.bin", "MODE1/2352")},
       "track 1 of the cue sheet holds no ISO 9660 volume"},
      {"TOC naming a FIFO",
       {"i.toc", toc_file("fifo.bin", "MODE1_RAW")},
       "the TOC names fifo.bin, which cannot be opened: it is a FIFO"},
      {"gzip", {"cd.iso.gz", gz + iso}, "gzip-compressed data: gunzip it first", no_image},
      {"no image", {"notes.txt", std::string(40000, 'x')}, "not a disc image zentraf reads",
       no_image},
      {"CloneCD sheet without its image",
       {"lone.ccd", "[CloneCD]\n"},
       "its image " + td.at("lone.img") + " cannot be opened: No such file or directory"},
  };
  for (const auto& c : cases) {
    td.write(c.sheet.name, c.sheet.bytes);
    failure why;
    EXPECT_EQ(block_reader::open(td.at(c.sheet.name), &why), nullptr) << c.name;
    EXPECT_EQ(why.what(), c.kind) << c.name;
    // The path is that of the file passed to open, even when the fault lies in the data file its
    // sheet names.
    EXPECT_EQ(why.path(), td.at(c.sheet.name)) << c.name;
    EXPECT_EQ(why.why(), c.why) << c.name;
  }
  // Kept out of the table because the loop writes each sheet first, and writing to a FIFO without
  // a reader would block.
  failure why;
  EXPECT_EQ(block_reader::open(td.at("fifo.cue"), &why), nullptr);
  EXPECT_EQ(why.why(), "it is a FIFO");
  // A FIFO opened directly is no image at all, whereas one named by a sheet, as in a.cue, makes
  // the sheet damaged.
  EXPECT_EQ(why.what(), no_image);
}

}  // namespace
