// SPDX-License-Identifier: GPL-3.0-or-later
// Raw disc images (BIN/CUE, cdrdao TOC, bare raw sectors) give what the
// ISO image they were made from gives: each is made here from an ISO
// authored with genisoimage, every 2048-byte block wrapped in the sector a
// CD-ROM records it in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "platform/iso_image.h"
#include "support/image_authoring.h"
#include "support/raw_image.h"
#include "support/search_report.h"
#include "support/test_dir.h"

namespace {

// The count and an FNV-1a hash of the bytes of `src`, "failed" after
// them when a read fails.
std::string digest(byte_source& src) {
  uint64_t hash = 14695981039346656037u, count = 0;
  char buf[4096];
  long n;
  failure why;
  while ((n = src.read(buf, sizeof buf, &why)) > 0) {
    for (long i = 0; i < n; ++i)
      hash = (hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211u;
    count += static_cast<uint64_t>(n);
  }
  return std::to_string(count) + " bytes, hash " + std::to_string(hash) + (n < 0 ? " failed" : "");
}

// Everything a search finds in the image `file`, depth first, one line an
// entry: path, attributes, packed date and time, size, first block, and for
// a file the digest of its bytes.
std::string everything(const std::string& file) {
  search_context ctx;
  failure why;
  std::shared_ptr<iso_image> image = iso_image::open(file, &why);
  if (!image) return "no image";
  std::string out;
  std::vector<std::string> todo = {""};
  while (!todo.empty()) {
    std::string dir = todo.back();
    todo.pop_back();
    ffblk blk;
    int done = findfirst(ctx, file + dir + "/*.*", &blk, FA_DIREC | FA_HIDDEN | FA_SYSTEM);
    for (; done == 0; done = findnext(&blk)) {
      if (blk.ff_name == "." || blk.ff_name == "..") continue;
      std::string path = dir + "/" + blk.ff_name;
      char line[200];
      snprintf(line, sizeof line, "%s %02x %04x %04x %lld %llu", path.c_str(), blk.ff_attrib,
               blk.ff_fdate, blk.ff_ftime, static_cast<long long>(blk.ff_fsize),
               static_cast<unsigned long long>(blk.ff_ino));
      out += line;
      if (blk.ff_attrib & FA_DIREC) {
        todo.push_back(path);
      } else if (std::unique_ptr<byte_source> src = image->open_file(path, &why)) {
        out += " " + digest(*src);
      }
      out += "\n";
    }
    if (blk.ff_failure.what() != failure::kind::no_more)
      out += dir + ": errno " + std::to_string(errno_of(blk.ff_failure)) + "\n";
  }
  return out;
}

class raw_disc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
    td.write("tree/utils/files.bbs", "FOO.ZIP  Archive\r\n");
    td.write("tree/utils/foo.zip", std::string(1234, 'z'));
    td.write("tree/utils/big.txt", std::string(70001, 'b') + "end");
    td.write("tree/utils/secret.txt", "s");
    td.write("tree/utils/deep/er/files.bbs", "X.TXT  x\r\n");
    td.write("tree/utils/deep/er/x.txt", "x");
    td.write("tree/games/maze.txt", "m");
    td.touch_utc("tree/utils/foo.zip", 1993, 1, 15, 3, 34, 56);
    td.touch_utc("tree/games/maze.txt", 2099, 12, 31, 15, 0, 0);
    author_image(td.at("tree"), td.at("cd.iso"), {"-R", "-hidden", "secret.txt"});
    iso = td.read("cd.iso");
    td.write("mode1.bin", raw_sectors(iso, 1));
    td.write("mode2.bin", raw_sectors(iso, 2));
    td.write("mode2.2336", mode2_sectors_2336(iso));
  }

  test_dir td;
  std::string iso;
};

TEST_F(raw_disc, lists_and_reads_as_the_iso_does) {
  search_context ctx;
  failure why;
  std::string want = everything(td.at("cd.iso"));
  // Not empty by accident: the tree is there, down to its deepest file.
  ASSERT_NE(want.find("/utils/deep/er/x.txt 01 "), std::string::npos) << want;
  ASSERT_NE(want.find("/utils/secret.txt 03 "), std::string::npos) << want;
  ASSERT_EQ(want.find("errno"), std::string::npos) << want;

  struct {
    const char* name;
    const char* file;  // what is opened
    std::string bytes;
    const char* other;  // a file beside it
    std::string other_bytes;
  } cases[] = {
      {"BIN/CUE, MODE1", "m1.cue", cue_sheet("m1.bin", "MODE1/2352"), "m1.bin",
       raw_sectors(iso, 1)},
      {"BIN/CUE, MODE2 Form 1", "m2.cue", cue_sheet("m2.bin", "MODE2/2352"), "m2.bin",
       raw_sectors(iso, 2)},
      {".bin opened, its .cue beside it", "b1.bin", raw_sectors(iso, 1), "b1.cue",
       cue_sheet("b1.bin", "MODE1/2352")},
      {"BIN/CUE, cooked blocks", "c.cue", cue_sheet("c.bin", "MODE1/2048"), "c.bin", iso},
      {"cdrdao TOC, MODE1", "t1.toc", toc_file(td.at("mode1.bin"), "MODE1_RAW"), nullptr, ""},
      {"cdrdao TOC, MODE2 Form 1", "t2.toc", toc_file(td.at("mode2.bin"), "MODE2_RAW"), nullptr,
       ""},
      {"cdrdao TOC, MODE2", "t3.toc", toc_file(td.at("mode2.2336"), "MODE2"), nullptr, ""},
      {"cdrdao TOC, MODE2_FORM1", "t4.toc", toc_file(td.at("cd.iso"), "MODE2_FORM1"), nullptr, ""},
      {"raw sectors without a cue sheet", "lone.bin", raw_sectors(iso, 1), nullptr, ""},
      {"raw sectors under another name", "raw.img", raw_sectors(iso, 2), nullptr, ""},
  };
  for (const auto& c : cases) {
    td.write(c.file, c.bytes);
    if (c.other) td.write(c.other, c.other_bytes);
    EXPECT_EQ(everything(td.at(c.file)), want) << c.name;
    std::unique_ptr<text_in> in = text_in::open(ctx, td.at(c.file) + "/utils/deep/er/files.bbs", &why);
    std::string line;
    ASSERT_NE(in, nullptr) << c.name;
    EXPECT_TRUE(in->read_line(&line, 80)) << c.name;
    EXPECT_EQ(line, "X.TXT  x") << c.name;
  }
}

// Files that are no image zentraf reads fail as a file that is no
// directory does (ENOTDIR); containers it refuses fail as damaged images
// (EIO); both with their reason, and a FIFO never hangs the program.
TEST_F(raw_disc, unreadable_containers_are_refused_with_their_reason) {
  search_context ctx;
  ASSERT_EQ(mkfifo(td.at("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(td.at("piped.bin").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", td.at("zero").c_str()), 0);
  const std::string fifo = td.at("fifo");
  struct {
    const char* name;
    const char* file;
    std::string bytes;
    int err;
    std::string why;
  } cases[] = {
      {"cue sheet without its .bin", "alone.cue", cue_sheet("alone.bin", "MODE1/2352"), EIO,
       "the cue sheet names alone.bin, which cannot be opened: No such file or directory"},
      {"cue sheet whose .bin is a FIFO", "piped.cue", cue_sheet("piped.bin", "MODE1/2352"), EIO,
       "the cue sheet names piped.bin, which cannot be opened: it is a FIFO"},
      {"audio only", "mode1.cue", cue_sheet("mode1.bin", "AUDIO"), EIO,
       "the cue sheet names no MODE1 or MODE2 track"},
      {"TOC naming a FIFO", "f.toc", toc_file(fifo, "MODE1_RAW"), EIO,
       "the TOC names " + fifo + ", which cannot be opened: it is a FIFO"},
      {"TOC naming a FIFO unquoted", "g.toc", "CD_ROM\nTRACK MODE1_RAW\nDATAFILE " + fifo + "\n",
       EIO, "a file statement of the TOC names no file"},
      {"TOC naming a link to a device", "d.toc", toc_file("zero", "MODE1_RAW"), EIO,
       "the TOC names zero, a file outside the sheet's directory"},
      {"TOC whose mode is not the file's", "m.toc", toc_file(td.at("mode2.bin"), "MODE2"), EIO,
       "track 1 of the TOC holds no ISO 9660 volume"},
      {"raw sectors of audio", "audio.bin", std::string(40 * 2352, '\x55'), ENOTDIR,
       "not a disc image zentraf reads"},
  };
  for (const auto& c : cases) {
    td.write(c.file, c.bytes);
    ffblk blk;
    EXPECT_EQ(findfirst(ctx, td.at(c.file) + "/*.*", &blk, FA_DIREC), -1) << c.name;
    EXPECT_EQ(errno_of(blk.ff_failure), c.err) << c.name;
    EXPECT_EQ(blk.ff_failure.why(), c.why) << c.name;
  }
}

}  // namespace
