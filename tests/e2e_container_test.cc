// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: disc images in the containers archives ship them in, each
// made here from one ISO, give exactly that ISO's listings; hostile sheets
// end at once with the run's error and status 2.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/image_authoring.h"
#include "support/raw_image.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// Wraps one ISO image in a range of disc containers and checks what zentraf makes of them. The
// fixture authors a small tree into an ISO, converts that plain ISO once and keeps the result in
// "want" as the reference. One test repacks the same ISO bytes, runs the converter on each package
// and compares the output directory with "want"; the other feeds in sheets and images that must be
// refused with an exact message. Both go through convert(), which needs the ISO and the temporary
// directory that SetUp() has filled.
struct file {
  std::string name;
  std::string bytes;
};

// Every file in the listing directory `dir` with its bytes.
std::map<std::string, std::string> listings(const test_dir& td, const std::string& dir) {
  std::map<std::string, std::string> all;
  // Nothing is filtered out, so the .zentraf-listings record is compared along with the listings.
  // Keying by name makes a missing or extra file fail the comparison as surely as a changed byte.
  for (const auto& name : td.readdir_order(dir)) all[name] = td.read(dir + "/" + name);
  return all;
}

// A Nero footer: a chunk list (a DAO chunk, the end chunk) and the
// "NER5" mark with the list's offset.
std::string nero_footer(uint64_t at) {
  // The explicit lengths keep the NUL bytes, since a plain literal would end at the first one. The
  // size field after DAOX is big-endian 0x10, which matches the 16 zero bytes that follow; END!
  // has size 0.
  std::string chunks = std::string("DAOX\0\0\0\x10", 8) + std::string(16, '\0') +
                       std::string("END!\0\0\0\0", 8) + "NER5";
  // Appends the offset as eight bytes, highest first: 307200 is 0x4B000 and becomes 00 00 00 00 00
  // 04 B0 00. The cast keeps the low byte of each shift.
  for (int i = 7; i >= 0; --i) chunks += static_cast<char>(at >> (8 * i));
  return chunks;
}

class containers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running, so neither test meets an empty iso.
    if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
    // Listings are named after the last path component, so UTILS/DEEP lands beside UTILS as DEEP.
    for (const char* dir : {"UTILS", "GAMES", "UTILS/DEEP"}) {
      std::string d = std::string("tree/") + dir;
      td.write(d + "/FOO.ZIP", std::string(1234, 'z'));
      // Noon UTC is still 15 January in zones from UTC-12 to just short of UTC+12, so the listed
      // date does not hang on the machine's time zone.
      td.touch_utc(d + "/FOO.ZIP", 1993, 1, 15, 12, 0, 0);
      // Both descriptions start at offset 17 (7 + 10 and 8 + 9 characters), the column passed to
      // every run here. The directory name in the text makes the three lists differ, so listings
      // swapped between directories would be noticed. GONE.ZIP is never written, which covers
      // entries without a file.
      td.write(d + "/FILES.BBS", "FOO.ZIP          A file of " + std::string(dir) +
                                     "\r\nGONE.ZIP         Not on the disc\r\n");
    }
    author_image(td.at("tree"), td.at("cd.iso"), {"-R"});
    iso = td.read("cd.iso");
    td.mkdir("want");
    run_result r = zentraf({"-r", td.at("cd.iso"), td.at("want") + "/", "17"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Guards the reference itself: if "want" were empty, a container that also gave nothing would
    // compare equal.
    ASSERT_EQ(td.list("want"), ".zentraf-listings DEEP GAMES UTILS");
  }

  // Writes `files` into a directory of the case's own and converts `open`
  // there with -r.
  run_result convert(const std::string& name, const std::vector<file>& files,
                     const std::string& open, const std::string& out) {
    // A file's name may hold subdirectories, as in "sheets/data/cd3.bin", so a case can place its
    // sheet and data apart.
    for (const file& f : files) td.write(name + "/" + f.name, f.bytes);
    td.mkdir(out);
    run_options opt;
    opt.timeout_ms = 10000;  // a hang fails the case instead of the suite
    return zentraf({"-r", td.at(name + "/" + open), td.at(out) + "/", "17"}, opt);
  }

  test_dir td;
  std::string iso;
};

TEST_F(containers, each_gives_the_listings_of_its_iso) {
  const std::string m1 = raw_sectors(iso, 1), m2 = raw_sectors(iso, 2);
  // 300 sectors are four seconds at 75 sectors a second, so the INDEX 01 at 00:02:00 of audio
  // track 2, sector 150, falls inside its file.
  const std::string audio(300 * 2352, '\x33');
  td.mkdir("fifo");
  // Opening a FIFO for reading blocks until a writer comes, and none does here. A run that opened
  // it would hit the timeout in convert().
  ASSERT_EQ(mkfifo(td.at("fifo/text.cdt").c_str(), 0644), 0);
  const std::string track1 = "FILE \"Game (USA) (Track 1).bin\" BINARY\n  TRACK 01 ";
  const std::string index = "\n    INDEX 01 00:00:00\n";
  // `open` is relative to the case's directory and names the file handed to zentraf, which may be
  // the sheet or the data. In the Nero cases the footer's offset counts from the start of the
  // file, so it is the pregap plus the image: 150 blocks of 2048 bytes (307200) for cooked data,
  // 150 of 2352 for raw.
  const struct {
    const char* name;
    std::vector<file> files;
    const char* open;
  } cases[] = {
      {"sheet naming a .bin of another name, MODE1",
       {{"Game (USA) (Track 1).bin", m1}, {"Game (USA).cue", track1 + "MODE1/2352" + index}},
       "Game (USA).cue"},
      {"sheet naming a .bin of another name, MODE2",
       {{"Game (USA) (Track 1).bin", m2}, {"Game (USA).cue", track1 + "MODE2/2352" + index}},
       "Game (USA).cue"},
      {"that .bin opened itself",
       {{"Game (USA) (Track 1).bin", m1}, {"Game (USA).cue", track1 + "MODE1/2352" + index}},
       "Game (USA) (Track 1).bin"},
      {"upper-case .CUE",
       {{"cd2.bin", m1}, {"cd2.CUE", cue_sheet("cd2.bin", "MODE1/2352")}},
       "cd2.CUE"},
      {"sheet above its data",
       {{"sheets/data/cd3.bin", m2}, {"sheets/cd3.cue", cue_sheet("data/cd3.bin", "MODE2/2352")}},
       "sheets/cd3.cue"},
      {"a name going up and back into the sheet's directory",
       {{"up/in/cd4.bin", m2}, {"up/cd4.cue", cue_sheet("in/../in/cd4.bin", "MODE2/2352")}},
       "up/cd4.cue"},
      {"data track in one file, audio tracks in others",
       {{"m (Track 1).bin", m1},
        {"m (Track 2).bin", audio},
        {"m (Track 3).bin", audio},
        {"m.cue",
         "FILE \"m (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"m (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:02:00\nFILE \"m (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n"
         "    INDEX 01 00:00:00\n"}},
       "m.cue"},
      {"cooked blocks", {{"c.bin", iso}, {"c.cue", cue_sheet("c.bin", "MODE1/2048")}}, "c.cue"},
      {"MODE2/2336",
       {{"x.bin", mode2_sectors_2336(iso)}, {"x.cue", cue_sheet("x.bin", "MODE2/2336")}},
       "x.cue"},
      {"lines ending in CR alone",
       {{"mac.bin", m1},
        {"mac.cue", "FILE \"mac.bin\" BINARY\r  TRACK 01 MODE1/2352\r    INDEX 01 00:00:00\r"}},
       "mac.cue"},
      {"CDTEXTFILE naming a FIFO, never opened",
       {{"t.bin", m1},
        {"t.cue",
         "CDTEXTFILE \"" + td.at("fifo/text.cdt") + "\"\n" + cue_sheet("t.bin", "MODE1/2352")}},
       "t.cue"},
      {".toc run from another directory, MODE1_RAW",
       {{"disc/cd.bin", m1}, {"disc/cd.toc", "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"cd.bin\"\n"}},
       "disc/cd.toc"},
      {".toc run from another directory, MODE2_RAW",
       {{"disc/cd.bin", m2}, {"disc/cd.toc", "CD_ROM_XA\nTRACK MODE2_RAW\nDATAFILE \"cd.bin\"\n"}},
       "disc/cd.toc"},
      {"bare raw .bin, MODE1", {{"lone.bin", m1}}, "lone.bin"},
      {"bare raw .bin, MODE2", {{"lone.bin", m2}}, "lone.bin"},
      {"CloneCD .img",
       {{"clone.img", m1}, {"clone.ccd", "[CloneCD]\nVersion=3\n"}, {"clone.sub", ""}},
       "clone.img"},
      {"CloneCD .ccd given",
       {{"clone.img", m2}, {"clone.ccd", "[CloneCD]\nVersion=3\n"}},
       "clone.ccd"},
      {".mdf of 2448-byte sectors, MODE1",
       {{"a.mdf", raw_sectors_2448(iso, 1)}, {"a.mds", "MEDIA DESCRIPTOR"}},
       "a.mdf"},
      {".mdf of 2448-byte sectors, MODE2, .mds given",
       {{"a.mdf", raw_sectors_2448(iso, 2)}, {"a.mds", "MEDIA DESCRIPTOR"}},
       "a.mds"},
      {"Nero image with its pregap and its footer",
       {{"n.nrg", std::string(307200, '\0') + iso + nero_footer(307200 + iso.size())}},
       "n.nrg"},
      {"Nero image of raw sectors",
       {{"r.nrg", std::string(150 * 2352, '\0') + m2 + nero_footer(150 * 2352 + m2.size())}},
       "r.nrg"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The first initializer is complete before the second starts, so both names get the same
    // number. Separate directories matter because names such as lone.bin and clone.img recur with
    // other contents.
    std::string dir = "case" + std::to_string(++n), out = "out" + std::to_string(n);
    run_result r = convert(dir, c.files, c.open, out);
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(listings(td, out), listings(td, "want")) << c.name;
  }
}

TEST_F(containers, hostile_sheets_end_with_status_2) {
  const std::string m1 = raw_sectors(iso, 1);
  td.mkdir("fifo");
  ASSERT_EQ(mkfifo(td.at("fifo/f").c_str(), 0644), 0);
  td.mkdir("hostile/fifo");
  // This second FIFO lies below the sheets' own directory, so "fifo/f" is refused for being a FIFO
  // and not for lying outside. Its parent directory serves the case of a FILE that names a
  // directory.
  ASSERT_EQ(mkfifo(td.at("hostile/fifo/f").c_str(), 0644), 0);
  const std::string fifo = td.at("fifo/f");
  std::string tracks = "FILE \"cd.bin\" BINARY\n";
  for (int i = 1; i <= 120; ++i) {
    // The longest text is 44 characters and a NUL, since i % 100 and i % 60 stay within two
    // digits.
    char line[64];
    snprintf(line, sizeof line, "  TRACK %02d MODE1/2352\n    INDEX 01 00:%02d:00\n", i % 100,
             i % 60);
    tracks += line;
  }
  std::string toc_tracks;
  // These tracks carry no times, so the limit of 99 tracks is what stops the sheet.
  for (int i = 0; i < 120; ++i) toc_tracks += "TRACK MODE1_RAW\nDATAFILE \"cd.bin\"\n";
  // The sheet is valid up to the padding; 70000 newlines take it past 65536 bytes, leaving size as
  // its only fault.
  std::string big = cue_sheet("cd.bin", "MODE1/2352") + std::string(70000, '\n');
  // The footer's offset is 0, so the chunk list would start among the 0xff bytes, where a chunk's
  // size reads as 0xffffffff.
  std::string nero = std::string(64, '\xff') + "NER5" + std::string("\0\0\0\0\0\0\0\0", 8);
  const std::string no_track = "the cue sheet names no MODE1 or MODE2 track";
  const std::string bad_index = "line 3 of the cue sheet: INDEX needs a number and a time mm:ss:ff";
  const std::string no_image = "not a disc image zentraf reads";
  const struct {
    const char* name;
    file sheet;
    // Only the tail of the message; the loop puts the common start and the sheet's path before it.
    std::string reason;
  } cases[] = {
      {"120 tracks", {"a.cue", tracks}, "line 121 of the cue sheet: INDEX times run backwards"},
      {"lines ending in CR alone, huge INDEX",
       {"b.cue", "FILE \"cd.bin\" BINARY\r  TRACK 01 MODE1/2352\r    INDEX 01 4294967295:00:00\r"},
       bad_index},
      {"huge INDEX",
       {"c.cue", "FILE cd.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 4294967295:00:00\n"},
       bad_index},
      {"CDTEXTFILE naming a FIFO", {"d.cue", "CDTEXTFILE \"" + fifo + "\"\n"}, no_track},
      {"FILE naming a FIFO", {"e.cue", cue_sheet("fifo/f", "MODE1/2352")},
       "the cue sheet names fifo/f, which cannot be opened: it is a FIFO"},
      {"FILE naming the sheet itself", {"f.cue", cue_sheet("f.cue", "MODE1/2352")},
       "the cue sheet names f.cue, which cannot be opened: it is the sheet itself"},
      {"FILE naming a directory", {"g.cue", cue_sheet("fifo", "MODE1/2352")},
       "the cue sheet names fifo, which cannot be opened: it is a directory"},
      {"FILE naming a missing file", {"h.cue", cue_sheet("gone.bin", "MODE1/2352")},
       "the cue sheet names gone.bin, which cannot be opened: No such file or directory"},
      {"FILE naming a disc by an absolute path elsewhere",
       {"n.cue", cue_sheet(td.at("elsewhere/far.bin"), "MODE1/2352")},
       "the cue sheet names " + td.at("elsewhere/far.bin") +
           ", which cannot be opened: No such file or directory"},
      {"sheet larger than 64 KiB", {"i.cue", big}, "the cue sheet is larger than 64 KiB"},
      {"TOC naming a FIFO", {"j.toc", toc_file("fifo/f", "MODE1_RAW")},
       "the TOC names fifo/f, which cannot be opened: it is a FIFO"},
      // This machine's files, reached through the sheet's names or links
      // beside it, are never read: each of these leads to a good image.
      {"FILE going up out of the sheet's directory",
       {"o.cue", cue_sheet("../elsewhere/far.bin", "MODE1/2352")},
       "the cue sheet names ../elsewhere/far.bin, a file outside the sheet's directory"},
      {"FILE going up in another case",
       {"p.cue", cue_sheet("../elsewhere/FAR.BIN", "MODE1/2352")},
       "the cue sheet names ../elsewhere/FAR.BIN, which cannot be opened: No such file or directory"},
      {"FILE naming a link beside the sheet to outside",
       {"q.cue", cue_sheet("out.bin", "MODE1/2352")},
       "the cue sheet names out.bin, a file outside the sheet's directory"},
      {"FILE naming a link beside the sheet by another case",
       {"r.cue", cue_sheet("OUT.BIN", "MODE1/2352")},
       "the cue sheet names OUT.BIN, a file outside the sheet's directory"},
      {"FILE naming a Windows path going up",
       {"s.cue", cue_sheet("..\\elsewhere\\far.bin", "MODE1/2352")},
       "the cue sheet names ..\\elsewhere\\far.bin, which cannot be opened: No such file or directory"},
      {"DATAFILE going up out of the sheet's directory",
       {"t.toc", toc_file("../elsewhere/far.bin", "MODE1_RAW")},
       "the TOC names ../elsewhere/far.bin, a file outside the sheet's directory"},
      {"DATAFILE naming a link beside the sheet to outside",
       {"u.toc", toc_file("out.bin", "MODE1_RAW")},
       "the TOC names out.bin, a file outside the sheet's directory"},
      {"Alcohol sheet whose image is a link to outside", {"out.mds", "MEDIA DESCRIPTOR"},
       "its image " + td.at("hostile/out.mdf") +
           " cannot be opened: it lies outside the sheet's directory"},
      {"TOC of 120 tracks", {"k.toc", toc_tracks}, "the TOC has more than 99 tracks"},
      {"crafted Nero footer", {"l.nrg", nero}, no_image},
      {"crafted Nero footer named as a TOC", {"l.toc", nero}, "the TOC names no data track"},
      {"crafted Nero footer named as a cue sheet", {"l.cue", nero}, no_track},
      {"crafted Nero footer named as a .bin", {"l.bin", nero}, no_image},
      {"compressed image", {"m.iso.gz", "\x1f\x8b\x08" + iso}, "gzip-compressed data: gunzip it first"},
  };
  td.write("hostile/cd.bin", m1);
  // A good image that does exist, yet the case naming it by absolute path expects "No such file or
  // directory".
  td.write("elsewhere/far.bin", m1);
  // The target is resolved from the link's own directory, hostile, so it leads to
  // elsewhere/far.bin.
  td.symlink("../elsewhere/far.bin", "hostile/out.bin");
  td.symlink(td.at("elsewhere/far.bin"), "hostile/out.mdf");
  int n = 0;
  for (const auto& c : cases) {
    std::string out = "out" + std::to_string(++n);
    // The cases share one directory to reach cd.bin and the links, and their sheets stay there. A
    // new case needs a sheet name of its own; l.bin, for one, runs with the l.cue of the case
    // before beside it.
    run_result r = convert("hostile", {c.sheet}, c.sheet.name, out);
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.signal, 0) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
    // Comparing the whole output also proves that the error is given once and that nothing else is
    // printed.
    EXPECT_EQ(r.out, "Error: cannot read directory " + td.at("hostile/" + c.sheet.name) + "/: " +
                         c.reason + "\r\n")
        << c.name;
    EXPECT_EQ(td.list(out), "") << c.name;
  }
}

}  // namespace
