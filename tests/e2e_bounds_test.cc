// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: discs shaped to make the run follow them, in memory, time or
// place.  Every run here has 64 MiB of address space and a time bound; it
// must end by itself within both, leave the scratch tree as it was outside
// the listing directory, and leave no temporary file in it.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archives.h"
#include "support/crafted_image.h"
#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

constexpr long long address_space = 64LL << 20;

// Runs zentraf on `args` with the listing directory `out` (relative to
// `td`), under the bounds, and checks what every such run must hold.  The
// time bound is twice the 5 s a hostile image may take, more under the
// sanitizers, which run many times slower.
run_result bounded_run(const test_dir& td, const std::vector<std::string>& args,
                       const std::string& out = "out") {
  std::string before = td.snapshot(out);
  run_options opt;
  opt.as_limit = address_space;
  opt.timeout_ms = sanitized_build() ? 120000 : 10000;
  run_result r = zentraf(args, opt);
  EXPECT_FALSE(r.timed_out) << "still running after " << opt.timeout_ms << " ms";
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
  EXPECT_EQ(td.snapshot(out), before) << "changed outside the listing directory";
  for (const std::string& name : td.readdir_order(out))
    if (name != ".zentraf-listings") {
      EXPECT_NE(name[0], '.') << "left behind: " << name;
    }
  return r;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The block of `img` at `lsn` copied into the `n` blocks after it: a
// directory made large by records repeated, cheaply.  Records "." and ".."
// out of their place are dropped by any reader.
void repeat_block(crafted_image& img, uint32_t lsn, uint32_t n) {
  for (uint32_t i = 1; i <= n; ++i) memcpy(img.at(lsn + i), img.at(lsn), block);
}

// Directories of many records: each converts, or is refused, within 64 MiB.
// The largest accepted holds the shortest records there are, a quarter
// of a million of them; larger ones are refused before they are read.
TEST(bounds, image_directories_of_many_records) {
  const uint32_t dir_lsn = 40;
  struct {
    const char* name;
    uint32_t blocks;  // of the directory BIG
    bool accepted;
  } cases[] = {
      {"largest accepted", 8 * 1024 * 1024 / block - 1, true},
      {"one block more", 8 * 1024 * 1024 / block, false},
      {"600,000 records", 600000 / 60, false},
      {"99 MB", 445500 / 9, false},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.mkdir("out");
    crafted_image img(dir_lsn + c.blocks + 2);
    const uint32_t list_lsn = dir_lsn + c.blocks;
    img.data(list_lsn, "A                Any of them\r\nFILES.BBS        This list\r\n");
    // The first block: FILES.BBS and the shortest records, then the same
    // records in every other block, 60 to a block.
    std::vector<record> first = {{"FILES.BBS;1", list_lsn, 58}};
    while (first.size() < 56) first.push_back({std::string(1, static_cast<char>('A' + first.size() % 26)), list_lsn, 1});
    img.directory(dir_lsn, crafted_image::root_lsn, first);
    std::vector<record> filler;
    for (int i = 0; i < 58; ++i) filler.push_back({std::string(1, static_cast<char>('0' + i % 10)), list_lsn, 1});
    img.directory(dir_lsn + 1, dir_lsn, filler);
    repeat_block(img, dir_lsn + 1, c.blocks - 2);
    img.directory(crafted_image::root_lsn, crafted_image::root_lsn,
                  {{"BIG", dir_lsn, c.blocks * block, is_dir}});
    td.write("cd.iso", img.bytes);
    img.bytes.clear();

    run_result r = bounded_run(td, {"-q", td.at("cd.iso"), td.at("out") + "/", "17"});
    if (c.accepted) {
      EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
      EXPECT_EQ(td.read("out/BIG"),
                listing_head + "\r\nA                   1  06-15-95  Any of them"
                               "\r\nFILES.BBS          58  06-15-95  This list")
          << c.name;
    } else {
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(r.out, "Error: cannot read directory " + td.at("cd.iso") +
                           "/BIG/: directory too large at block " + std::to_string(dir_lsn) + "\n")
          << c.name;
      EXPECT_EQ(td.list("out"), "") << c.name;
    }
  }
}

// A list recorded as 40 sections over one sparse 4 GiB extent would be
// 160 GiB to read: its directory is refused as damaged, at once.
TEST(bounds, list_in_sections_over_one_extent) {
  test_dir td;
  td.mkdir("out");
  crafted_image img(24);
  std::vector<record> sections(40, {"FILES.BBS;1", 30, 0xfffff800, more_sections});
  sections.back().flags = 0;
  img.directory(20, crafted_image::root_lsn, sections);
  img.directory(22, crafted_image::root_lsn, {{"FILES.BBS;1", 23, 24}});
  img.data(23, "A.ZIP            A file\r\n");
  img.directory(crafted_image::root_lsn, crafted_image::root_lsn,
                {{"SPARSE", 20, block, is_dir}, {"GOOD", 22, block, is_dir}});
  td.write("cd.iso", img.bytes);
  ASSERT_EQ(truncate(td.at("cd.iso").c_str(), (30 + 0x200000LL) * block), 0);

  run_result r = bounded_run(td, {"-q", td.at("cd.iso"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: cannot read directory " + td.at("cd.iso") +
                       "/SPARSE/: damaged directory record at block 20\n");
  EXPECT_EQ(td.list("out"), ".zentraf-listings GOOD");
}

// 4,000 root records that alternate between two directories of 6 MiB
// whose blocks overlap: the walk would read 6 MiB again for each.  The
// first record of the pair is the directory; the second, which leads
// into its blocks, is refused as damage; every record leading to the
// first again finds it read.
TEST(bounds, records_alternating_between_overlapping_directories) {
  test_dir td;
  td.mkdir("out");
  const uint32_t a = 100, blocks = 6 * 1024 * 1024 / block;
  crafted_image img(a + blocks + 4);
  img.data(a + blocks + 2, "A.ZIP            A file\r\n");
  img.directory(a, crafted_image::root_lsn, {{"FILES.BBS;1", a + blocks + 2, 25}});
  img.directory(a + 1, crafted_image::root_lsn, {{"FILES.BBS;1", a + blocks + 2, 25}});
  std::vector<record> root;
  for (int i = 0; i < 4000; ++i) {
    char name[8];
    snprintf(name, sizeof name, "D%04d", i);
    root.push_back({name, i % 2 == 0 ? a : a + 1, blocks * block, is_dir});
  }
  img.root(crafted_image::root_lsn,
           img.directory(crafted_image::root_lsn, crafted_image::root_lsn, root));
  td.write("cd.iso", img.bytes);
  img.bytes.clear();

  run_result r = bounded_run(td, {"-q", td.at("cd.iso"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(count(r.out, "Error: cannot read directory "), 2000u);
  EXPECT_NE(r.out.find("Error: cannot read directory " + td.at("cd.iso") +
                       "/D0001/: directory sharing blocks with another at block " +
                       std::to_string(a + 1) + "\n"),
            std::string::npos);
  EXPECT_EQ(td.readdir_order("out").size(), 2001u);  // and the record
  EXPECT_EQ(td.read("out/D3998"), listing_head + "\r\nA.ZIP               0  OFF-LINE  A file");
}

// With -r every directory of the disc is known before the first is
// converted, since each listing's name depends on all the others: the
// 50,000 one-block directories a 100 MB image can hold must fit beside the
// libraries in 64 MiB, with the titles of --areas too.  A list in one
// directory of 50 keeps the run short.
TEST(bounds, recursive_walk_of_fifty_thousand_directories) {
  constexpr int dirs = 50000, per_list = 50;
  test_dir td;
  td.mkdir("out");
  const uint32_t first = 2000, list_lsn = first + dirs;  // past the root's 1,000 blocks
  crafted_image img(list_lsn + 1);
  img.data(list_lsn, "A.ZIP            A file\r\n");
  std::vector<record> root;
  for (int i = 0; i < dirs; ++i) {
    char name[8];
    snprintf(name, sizeof name, "D%05d", i);
    std::vector<record> inside;
    if (i % per_list == 0) inside.push_back({"FILES.BBS;1", list_lsn, 25});
    img.directory(first + i, crafted_image::root_lsn, inside);
    root.push_back({name, first + static_cast<uint32_t>(i), block, is_dir});
  }
  img.root(crafted_image::root_lsn, img.directory(crafted_image::root_lsn, crafted_image::root_lsn, root));
  td.write("cd.iso", img.bytes);
  img.bytes.clear();

  run_result r = bounded_run(td, {"-r", "-q", "--areas", td.at("out/AREAS"), td.at("cd.iso"),
                                  td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(td.readdir_order("out").size(), size_t{dirs / per_list + 2});  // and the record
  std::string areas = td.read("out/AREAS");
  EXPECT_EQ(count(areas, "\n"), size_t{dirs / per_list + 1});
  EXPECT_NE(areas.find("\n" + td.at("out/D49950") + "\t\\D49950\tD49950\tD49950\t1\t1\n"), std::string::npos);
  EXPECT_EQ(td.read("out/D49950"), listing_head + "\r\nA.ZIP               0  OFF-LINE  A file");
}

// With -r the walk stays on the disc: a link at the top level to a
// directory of the disc is converted from its own list but not walked
// into, one further down is passed over without a word, and a list that is
// a link out of its directory is not read.  A link off the disc is passed
// over as a broken one is, at any depth: here they lead to a tree beside
// the disc, full of lists.
TEST(bounds, recursive_walk_stays_on_the_disc) {
  test_dir td;
  td.mkdir("out");
  make_foo_dir(td, "cd/REAL");
  make_foo_dir(td, "cd/REAL/SUB");
  make_foo_dir(td, "host");
  make_foo_dir(td, "host/TMP");
  make_foo_dir(td, "host/TMP/DEEP");
  td.symlink(td.at("host"), "cd/HOST");
  td.symlink("REAL/SUB", "cd/TOSUB");
  td.symlink(td.at("host"), "cd/REAL/AWAY");
  td.symlink("../..", "cd/REAL/SUB/UP");
  td.mkdir("cd/LIST");
  td.symlink("../REAL/FILES.BBS", "cd/LIST/FILES.BBS");
  td.mkdir("cd/OFF");
  td.symlink(td.at("host/FILES.BBS"), "cd/OFF/FILES.BBS");
  td.write("cd/INSIDE/REAL.BBS", "FOO.ZIP          Through a link beside it\r\n");
  td.symlink("REAL.BBS", "cd/INSIDE/FILES.BBS");

  run_result r = bounded_run(td, {"-r", "-q", td.at("cd"), td.at("out") + "/", "17"});
  // A list that is there but may not be read fails the run, with -q too.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: cannot open input file " + td.at("cd/LIST/FILES.BBS") +
                       ": a symbolic link to outside its directory\nSkipping to next directory.\n");
  EXPECT_EQ(td.list("out"), ".zentraf-listings INSIDE REAL SUB TOSUB");
}

// A listing that cannot have its name (too long for the listing
// directory, or a directory's) is that directory's failure alone: it is
// named, and every other directory is still converted.
TEST(bounds, one_bad_listing_name_skips_one_directory) {
  test_dir td;
  const std::string long_name(248, 'L');  // its temporary file's name would be 256 bytes
  for (const std::string& d : {"GOOD1"s, "GOOD2"s, long_name, "ISDIR"s, "GOOD3"s, "GOOD4"s})
    make_foo_dir(td, "cd/" + d);
  td.write("out/ISDIR/KEEP", "kept");

  run_result r = bounded_run(td, {"-q", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  const struct {
    std::string dir;
    const char* reason;
  } refused[] = {{long_name, "File name too long"}, {"ISDIR", "Is a directory"}};
  for (const auto& d : refused) {
    EXPECT_EQ(count(r.out, "Error: cannot open output file " + td.at("out/" + d.dir) + ": " +
                               d.reason + "\n"),
              1u)
        << r.out;
  }
  EXPECT_EQ(count(r.out, "Error:"), 2u) << r.out;
  EXPECT_EQ(td.list("out"), ".zentraf-listings GOOD1 GOOD2 GOOD3 GOOD4 ISDIR");
  EXPECT_EQ(td.read("out/ISDIR/KEEP"), "kept");
  EXPECT_EQ(td.read("out/GOOD4"), listing_head + foo_entry + "Test archive");
}

// Archives made to cost what their fields say: 65,535 FILE_ID.DIZ that
// inflate to NUL bytes, a directory of 12.8 MB behind a Zip64 locator, an
// LZMA member that declares a 4 GiB dictionary.  Under 64 MiB of address space the run
// still reads every archive it can within its bounds, and ends by itself.
TEST(bounds, archives_within_the_runs_address_space) {
  test_dir td;
  const std::string nuls = deflated(std::string(65537, '\0'));
  std::vector<member> bomb(65535, member{.name = "FILE_ID.DIZ", .data = nuls, .raw_method = 8, .size = 65537});
  // 65,535 names of 150 bytes: a directory of 12.8 MB, given only by the
  // Zip64 record, the end record's own directory size 0.
  std::vector<member> crowd;
  for (int i = 0; i < 65535; ++i) crowd.push_back({"MEMBER-" + std::to_string(i) + std::string(140, '-'), ""});
  std::string zip64 = zip_archive(crowd, {.deflate = false, .zip64 = true});
  zip64.replace(zip64.size() - 10, 4, std::string(4, '\0'));
  std::string lzma = std::string("\x09\x14\x05\x00\x5d\xff\xff\xff\xff", 9) + std::string(100, '\0');
  const struct {
    const char* name;
    std::string bytes;
    const char* desc;
  } files[] = {
      {"ARC.LZH", lzh_archive({{"FILE_ID.DIZ", "From an LZH"}}, {.method = "-lh5-", .level = 2}), "From an LZH"},
      {"LZMA.ZIP",
       zip_archive({{.name = "FILE_ID.DIZ", .data = lzma, .raw_method = 14, .size = 40}, {"DESC.SDI", "A maze"}}),
       "A maze"},
      {"NULS1.ZIP", zip_archive(bomb), ""},  // four of them: four names of one disc
      {"NULS2.ZIP", zip_archive(bomb), ""},
      {"NULS3.ZIP", zip_archive(bomb), ""},
      {"NULS4.ZIP", zip_archive(bomb), ""},
      {"TOOL.ZIP", zip_archive({{"FILE_ID.DIZ", "Great Tool v1.0"}}), "Great Tool v1.0"},
      {"ZIP64.ZIP", zip64, ""},
  };
  std::string want = listing_head;
  for (const auto& f : files) {
    td.write("cd/AREA/"s + f.name, f.bytes);
    td.touch("cd/AREA/"s + f.name, 1993, 1, 15);
    std::string size = std::to_string(f.bytes.size());
    want += "\r\n"s + f.name + std::string(13 - strlen(f.name), ' ') + std::string(8 - size.size(), ' ') + size +
            "  01-15-93  " + f.desc;
  }
  td.mkdir("out");
  run_result r = bounded_run(td, {"-q", "-r", "--all-files", "--diz", td.at("cd"), td.at("out") + "/", "0"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(td.read("out/AREA"), want);
}

// An image of 11.6 MB whose 100 records all name one ZIP of 65,535
// FILE_ID.DIZ members inflating to NUL bytes, and one record a good ZIP:
// each record costs the archive's bound, and the run ends at once.
TEST(bounds, image_records_sharing_one_costly_archive) {
  test_dir td;
  td.mkdir("out");
  const std::string nuls = deflated(std::string(65537, '\0'));
  const std::string bomb =
      zip_archive(std::vector<member>(65535, {.name = "FILE_ID.DIZ", .data = nuls, .raw_method = 8, .size = 65537}));
  const std::string tool = zip_archive({{"FILE_ID.DIZ", "Great Tool v1.0"}});
  const uint32_t tool_lsn = 30, bomb_lsn = 31;
  crafted_image img(bomb_lsn + static_cast<uint32_t>(bomb.size() / block) + 2);
  std::vector<record> records;
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(1000 + i).substr(1);
    records.push_back({"F" + n + ".ZIP;1", bomb_lsn, static_cast<uint32_t>(bomb.size())});
  }
  records.push_back({"TOOL.ZIP;1", tool_lsn, static_cast<uint32_t>(tool.size())});
  uint32_t area = img.directory(20, crafted_image::root_lsn, records);
  img.directory(crafted_image::root_lsn, crafted_image::root_lsn, {{"AREA", 20, area, is_dir}});
  img.data(tool_lsn, tool);
  img.data(bomb_lsn, bomb);
  td.write("cd.iso", img.bytes);

  run_result r = bounded_run(td, {"-q", "-r", "--all-files", "--diz", td.at("cd.iso"), td.at("out") + "/", "0"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string listing = td.read("out/AREA");
  EXPECT_EQ(count(listing, ".ZIP "), 101u);
  EXPECT_NE(listing.find("TOOL.ZIP"), std::string::npos);
  EXPECT_TRUE(listing.ends_with("  06-15-95  Great Tool v1.0")) << listing.substr(listing.size() - 80);
}

}  // namespace
