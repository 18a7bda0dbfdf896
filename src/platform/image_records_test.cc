// SPDX-License-Identifier: GPL-3.0-or-later
// Directory records a disc can hold but no authoring tool writes: names
// that are no plain entry, extents that cannot be a directory, a record
// pointing back at the root, files recorded in sections.  Each image is
// put together here, record by record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "platform/iso_image.h"
#include "support/crafted_image.h"
#include "support/search_report.h"
#include "support/test_dir.h"

namespace {

// The lines of the text file at `path`, each followed by "|"; "error N"
// when it does not open.
std::string text_of(const std::string& path) {
  search_context ctx;
  failure why;
  std::unique_ptr<text_in> in = text_in::open(ctx, path, &why);
  if (!in) return "error " + std::to_string(errno_of(why));
  std::string all, line;
  while (in->read_line(&line, 100)) all += line + "|";
  return in->failed() ? all + "failed" : all;
}

const int all_attribs = FA_DIREC | FA_HIDDEN | FA_SYSTEM;

// A root holding a good directory, the record under test and a file; the
// good directory's FILES.BBS is read through each image, so a record that
// broke the whole directory would show.  "." and ".." are reported as on a
// tree: hidden directories.
TEST(image_records, names_that_are_no_plain_entry_are_not_reported) {
  search_context ctx;
  using namespace std::string_literals;
  struct {
    const char* name;
    std::string recorded;
    uint8_t flags;
    const char* with_hidden;  // the record as a search for everything reports it
    const char* walked;       // as the walk's search for directories does
  } cases[] = {
      {"climbing out", "../X", is_dir, "", ""},
      {"climbing far", "../../../../ETC", is_dir, "", ""},
      {"three dots, shown as two", "...", is_dir, "", ""},
      {"two dots and a version", "..;1", 0, "", ""},
      {"one dot", ".", is_dir, "", ""},
      {"nothing but a version", ";1", 0, "", ""},
      {"slash inside", "A/B", is_dir, "", ""},
      {"backslash inside", "A\\B", is_dir, "", ""},
      {"NUL inside", "A\0B"s, 0, "", ""},
      {"a stray \"..\" record", "\1", is_dir, "", ""},
      {"dot name: hidden, as on a tree", ".X", is_dir, " .X=12", ""},
      {"dot file: hidden", ".PROFILE;1", 0, " .PROFILE=03", ""},
      {"hidden flag", "SECRET.TXT;1", is_hidden, " SECRET.TXT=03", ""},
      {"ordinary directory", "OTHER", is_dir, " OTHER=10", " OTHER=10"},
  };
  for (const auto& c : cases) {
    test_dir td;
    crafted_image img(24);
    img.directory(
        crafted_image::root_lsn, crafted_image::root_lsn,
        {{"GOOD", 19, block, is_dir}, {c.recorded, 20, block, c.flags}, {"README.TXT;1", 21, 5}});
    img.directory(19, crafted_image::root_lsn, {{"FILES.BBS;1", 22, 12}});
    img.directory(20, crafted_image::root_lsn, {});
    img.data(21, "hello");
    img.data(22, "A.ZIP  Desc\n");
    td.write("cd.iso", img.bytes);
    std::string iso = td.at("cd.iso");

    EXPECT_EQ(search(ctx, iso + "/*.*", all_attribs),
              ".=12 ..=12 GOOD=10" + std::string(c.with_hidden) + " README.TXT=01")
        << c.name;
    EXPECT_EQ(search(ctx, iso + "/*.*", FA_DIREC), "GOOD=10" + std::string(c.walked) + " README.TXT=01")
        << c.name;
    EXPECT_EQ(text_of(iso + "/GOOD/FILES.BBS"), "A.ZIP  Desc|") << c.name;
  }
}

// A directory that cannot be one, below the root: the root still lists
// it, and both the search in it and a file in it fail with EIO, a damaged
// disc, where a missing one fails with ENOENT.  BAD's record says where it
// is; `damage` then spoils what lies there.
TEST(image_records, damaged_directory_fails_with_eio) {
  search_context ctx;
  // The directories of one path hold 8 MiB of records together; the root
  // here takes one block of it.
  const uint32_t max_dir = 8 * 1024 * 1024 / block - 1;
  struct {
    const char* name;
    uint32_t lsn, size;
    uint8_t flags;
    std::function<void(crafted_image&)> damage;
    uint64_t image_size;  // the file made sparse to this size, or 0
    int want_errno;
  } cases[] = {
      {"sound", 20, block, is_dir, nullptr, 0, ENMFILE},
      {"4 GiB recorded", 20, 0xfffff800, is_dir, nullptr, 0, EIO},
      {"starting past the end", 5000, block, is_dir, nullptr, 0, EIO},
      {"running past the end", 24, 2 * block, is_dir, nullptr, 0, EIO},
      {"empty extent", 20, 0, is_dir, nullptr, 0, EIO},
      {"largest a path can hold", 24, max_dir * block, is_dir, nullptr,
       uint64_t{max_dir + 30} * block, ENMFILE},
      {"one block larger", 24, (max_dir + 1) * block, is_dir, nullptr,
       uint64_t{max_dir + 30} * block, EIO},
      {"record shorter than its fields", 20, block, is_dir,
       [](crafted_image& img) { img.at(20)[68] = 20; }, 0, EIO},
      {"name longer than its record", 20, block, is_dir,
       [](crafted_image& img) {
         img.at(20)[68] = 34;
         img.at(20)[68 + 32] = 10;
       },
       0, EIO},
      {"record across the block's end", 20, block, is_dir,
       [](crafted_image& img) {
         std::vector<record> files;
         for (int i = 0; i < 44; ++i)
           files.push_back({"F" + std::to_string(1000000 + i) + ";1", 21, 5});
         img.directory(20, crafted_image::root_lsn, files);
         img.at(20)[68 + 44 * 44] = 60;  // 2004 + 60 runs into the next block
       },
       0, EIO},
      {"no record at all", 20, block, is_dir,
       [](crafted_image& img) { memset(img.at(20), 0, block); }, 0, EIO},
      {"file sections never closed", 20, block, is_dir,
       [](crafted_image& img) {
         img.directory(20, crafted_image::root_lsn, {{"A.DAT;1", 21, block, more_sections}});
       },
       0, EIO},
      {"file sections under two names", 20, block, is_dir,
       [](crafted_image& img) {
         img.directory(20, crafted_image::root_lsn,
                       {{"A.DAT;1", 21, block, more_sections}, {"B.DAT;1", 22, 5}});
       },
       0, EIO},
      {"file sections repeated", 20, block, is_dir,
       [](crafted_image& img) {
         std::vector<record> sections(40, {"A.DAT;1", 21, 0xfffff800, more_sections});
         sections.back().flags = 0;
         img.directory(20, crafted_image::root_lsn, sections);
       },
       0, EIO},
      {"file sections overlapping", 20, block, is_dir,
       [](crafted_image& img) {
         img.directory(20, crafted_image::root_lsn,
                       {{"A.DAT;1", 21, 2 * block, more_sections}, {"A.DAT;1", 22, 5}});
       },
       0, EIO},
      {"directory in sections", 20, block, is_dir,
       [](crafted_image& img) {
         img.directory(20, crafted_image::root_lsn,
                       {{"SUB", 21, block, is_dir | more_sections}, {"SUB", 22, block, is_dir}});
       },
       0, EIO},
  };
  for (const auto& c : cases) {
    test_dir td;
    crafted_image img(25);
    img.directory(crafted_image::root_lsn, crafted_image::root_lsn,
                  {{"BAD", c.lsn, c.size, c.flags}, {"README.TXT;1", 21, 5}});
    img.directory(20, crafted_image::root_lsn, {});
    img.directory(24, crafted_image::root_lsn, {});
    img.data(21, "hello");
    if (c.damage) c.damage(img);
    td.write("cd.iso", img.bytes);
    std::string iso = td.at("cd.iso");
    if (c.image_size) {
      ASSERT_EQ(truncate(iso.c_str(), static_cast<off_t>(c.image_size)), 0) << c.name;
    }

    EXPECT_EQ(search(ctx, iso + "/*.*", FA_DIREC), "BAD=10 README.TXT=01") << c.name;
    int err = 0;
    EXPECT_EQ(search(ctx, iso + "/BAD/*.*", FA_DIREC, &err), "") << c.name;
    EXPECT_EQ(err, c.want_errno) << c.name;
    EXPECT_EQ(text_of(iso + "/BAD/FILES.BBS"),
              "error " + std::to_string(c.want_errno == ENMFILE ? ENOENT : c.want_errno))
        << c.name;
    EXPECT_EQ(text_of(iso + "/README.TXT"), "hello|") << c.name;
  }
}

// Damage is told in words, with the block where it lies and the path of
// the directory in the image, the same to the search and to a file open.
TEST(image_records, damage_is_told_with_its_block) {
  search_context ctx;
  struct {
    const char* name;
    uint32_t lsn;
    std::function<void(crafted_image&)> damage;
    const char* why;
  } cases[] = {
      {"starting past the end", 5000, nullptr, "directory extent out of bounds at block 5000"},
      {"record shorter than its fields", 20, [](crafted_image& img) { img.at(20)[68] = 20; },
       "damaged directory record at block 20"},
      {"file sections never closed", 20,
       [](crafted_image& img) {
         img.directory(20, crafted_image::root_lsn, {{"A.DAT;1", 21, block, more_sections}});
       },
       "damaged directory record at block 20"},
  };
  for (const auto& c : cases) {
    test_dir td;
    crafted_image img(25);
    img.directory(crafted_image::root_lsn, crafted_image::root_lsn,
                  {{"BAD", c.lsn, block, is_dir}, {"README.TXT;1", 21, 5}});
    img.directory(20, crafted_image::root_lsn, {});
    if (c.damage) c.damage(img);
    td.write("cd.iso", img.bytes);
    std::string iso = td.at("cd.iso");
    ffblk blk;
    EXPECT_EQ(findfirst(ctx, iso + "/BAD/*.*", &blk, FA_DIREC), -1) << c.name;
    EXPECT_EQ(blk.ff_failure.what(), failure::kind::damaged) << c.name;
    EXPECT_EQ(blk.ff_failure.why(), c.why) << c.name;
    EXPECT_EQ(blk.ff_failure.op(), "read directory") << c.name;
    EXPECT_EQ(blk.ff_failure.path(), iso + "/BAD") << c.name;
    failure why;
    EXPECT_EQ(text_in::open(ctx, iso + "/BAD/FILES.BBS", &why), nullptr) << c.name;
    EXPECT_EQ(why.why(), c.why) << c.name;
  }
}

// What fails, and how it says so, where nothing is damaged or the image
// is no image at all.
TEST(image_records, errno_tells_missing_from_damaged_from_no_image) {
  search_context ctx;
  struct {
    const char* name;
    std::function<void(crafted_image&)> change;
    const char* path;
    int search_errno;
    int open_errno;
  } cases[] = {
      {"missing directory", nullptr, "/NOSUCH/FILES.BBS", ENOENT, ENOENT},
      {"missing file", nullptr, "/SUB/NOSUCH.TXT", ENMFILE, ENOENT},
      {"a file taken for a directory", nullptr, "/README.TXT/X", ENOENT, ENOENT},
      {"a directory taken for a file", nullptr, "/SUB", ENMFILE, ENOENT},
      {"root past the end", [](crafted_image& img) { img.root(900, block); }, "/SUB/X", EIO, EIO},
      {"root of 4 GiB", [](crafted_image& img) { img.root(18, 0xfffff800); }, "/SUB/X", EIO, EIO},
      {"no volume descriptor", [](crafted_image& img) { memset(img.at(16), 0, block); }, "/SUB/X",
       ENOTDIR, ENOTDIR},
      {"a volume descriptor of another kind", [](crafted_image& img) { img.at(16)[0] = 2; },
       "/SUB/X", ENOTDIR, ENOTDIR},
  };
  for (const auto& c : cases) {
    test_dir td;
    crafted_image img(24);
    img.directory(crafted_image::root_lsn, crafted_image::root_lsn,
                  {{"SUB", 19, block, is_dir}, {"README.TXT;1", 21, 5}});
    img.directory(19, crafted_image::root_lsn, {});
    img.data(21, "hello");
    if (c.change) c.change(img);
    td.write("cd.iso", img.bytes);
    std::string path = td.at("cd.iso") + c.path;
    ffblk blk;
    EXPECT_EQ(findfirst(ctx, path, &blk, 0), -1) << c.name;
    EXPECT_EQ(errno_of(blk.ff_failure), c.search_errno) << c.name;
    EXPECT_EQ(text_of(path), "error " + std::to_string(c.open_errno)) << c.name;
  }
}

// The whole content of the file at `inner` in the image `iso`, or
// "failed" after what was read when a read fails.
std::string bytes_of(const std::string& iso, const std::string& inner) {
  failure why;
  std::shared_ptr<iso_image> image = iso_image::open(iso, &why);
  if (!image) return "no image";
  std::unique_ptr<byte_source> src = image->open_file(inner, &why);
  if (!src) return "no file";
  std::string all;
  char buf[3000];  // not a multiple of a block
  long n;
  while ((n = src->read(buf, sizeof buf, &why)) > 0) all.append(buf, static_cast<size_t>(n));
  return n < 0 ? all + "failed" : all;
}

// A file recorded in sections, as a file over 4 GiB is: one entry, its
// size the sum of the sections', its bytes those of the sections in the
// order of their records, wherever they lie.
TEST(image_records, file_in_sections_is_one_entry) {
  search_context ctx;
  const std::string a(block, 'a'), b(block, 'b'), c = "the last part";
  struct {
    const char* name;
    std::vector<record> records;
    const char* want_found;
    int64_t want_size;
    std::string want_bytes;
  } cases[] = {
      {"one section", {{"DATA.BIN;1", 22, 5}}, "DATA.BIN=01", 5, a.substr(0, 5)},
      {"three sections out of disc order",
       {{"DATA.BIN;1", 22, block, more_sections},
        {"DATA.BIN;1", 20, block, more_sections},
        {"DATA.BIN;1", 21, 13}},
       "DATA.BIN=01",
       2 * block + 13,
       a + b + c},
      {"over 4 GiB, past the image's end",
       {{"DATA.BIN;1", 100, 0xfffff800, more_sections},
        {"DATA.BIN;1", 100 + 0xfffff800 / block, 0xfffff800}},
       "DATA.BIN=01",
       int64_t{2} * 0xfffff800,
       "failed"},
  };
  for (const auto& t : cases) {
    test_dir td;
    crafted_image img(24);
    std::vector<record> records = t.records;
    records.push_back({"NEXT.TXT;1", 21, 4});
    img.directory(crafted_image::root_lsn, crafted_image::root_lsn, records);
    img.data(22, a);
    img.data(20, b);
    img.data(21, c);
    td.write("cd.iso", img.bytes);
    std::string iso = td.at("cd.iso");

    EXPECT_EQ(search(ctx, iso + "/*.*", 0), std::string(t.want_found) + " NEXT.TXT=01") << t.name;
    ffblk blk;
    ASSERT_EQ(findfirst(ctx, iso + "/data.bin", &blk, 0), 0) << t.name;
    EXPECT_EQ(blk.ff_fsize, t.want_size) << t.name;
    EXPECT_EQ(blk.ff_fdate, (15 << 9) | (6 << 5) | 15) << t.name;
    EXPECT_EQ(blk.ff_ftime, (12 << 11) | (30 << 5) | 22) << t.name;
    EXPECT_EQ(bytes_of(iso, "DATA.BIN"), t.want_bytes) << t.name;
    EXPECT_EQ(bytes_of(iso, "NEXT.TXT"), "the ") << t.name;
  }
}

// The identity a search gives a directory: the same for every record that
// leads to it, so that a walk going down can pass over one it has been in.
// Here LOOP and SUB/UP lead back to the root, SUB/DEEP/BACK back to SUB.
TEST(image_records, records_leading_back_show_the_same_identity) {
  search_context ctx;
  test_dir td;
  crafted_image img(24);
  const uint32_t root = crafted_image::root_lsn;
  img.directory(
      root, root,
      {{"LOOP", root, block, is_dir}, {"SUB", 19, block, is_dir}, {"README.TXT;1", 21, 5}});
  img.directory(19, root, {{"UP", root, block, is_dir}, {"DEEP", 20, block, is_dir}});
  img.directory(20, 19, {{"BACK", 19, block, is_dir}});
  img.data(21, "hello");
  td.write("cd.iso", img.bytes);
  std::string iso = td.at("cd.iso");

  struct {
    const char* path;
    const char* same_as;
  } cases[] = {
      {"/LOOP", "/."},
      {"/SUB/UP", "/."},
      {"/SUB/..", "/."},
      {"/SUB/DEEP/BACK", "/SUB"},
      {"/LOOP/LOOP/SUB/DEEP/BACK", "/SUB/."},
  };
  for (const auto& c : cases) {
    EXPECT_NE(identity(ctx, iso + c.path), "none") << c.path;
    EXPECT_EQ(identity(ctx, iso + c.path), identity(ctx, iso + c.same_as)) << c.path;
  }
  EXPECT_NE(identity(ctx, iso + "/SUB"), identity(ctx, iso + "/.")) << "SUB";
  EXPECT_NE(identity(ctx, iso + "/SUB/DEEP"), identity(ctx, iso + "/SUB")) << "DEEP";

  // A walk down that passes over what it has seen ends, having been in
  // each directory once.
  std::set<std::string> seen = {identity(ctx, iso + "/.")};
  std::vector<std::string> todo = {""}, visited;
  while (!todo.empty()) {
    std::string dir = todo.back();
    todo.pop_back();
    visited.push_back(dir.empty() ? "/" : dir);
    ASSERT_LT(visited.size(), 10u) << "endless walk";
    std::vector<std::string> subs;
    ffblk blk;
    for (int done = findfirst(ctx, iso + dir + "/*.*", &blk, FA_DIREC); done == 0;
         done = findnext(&blk)) {
      std::string id = std::to_string(blk.ff_dev) + ":" + std::to_string(blk.ff_ino);
      if (blk.ff_attrib == FA_DIREC && seen.insert(id).second)
        subs.push_back(dir + "/" + blk.ff_name);
    }
    todo.insert(todo.end(), subs.rbegin(), subs.rend());
  }
  std::string order;
  for (const auto& v : visited) order += v + " ";
  EXPECT_EQ(order, "/ /SUB /SUB/DEEP ");
  // A path through the loop is only a longer name for the same place.
  EXPECT_EQ(text_of(iso + "/LOOP/LOOP/LOOP/SUB/UP/README.TXT"), "hello|");
}

// Names that fold alike: a literal lookup finds them all, its own spelling
// first and the others in disc order, wherever in the directory they
// stand; of thousands alike only the first 64, so that such a disc cannot
// make each lookup cost thousands.  A file's sections count as the one
// entry.  Only ASCII letters fold, in names of any length.
TEST(image_records, names_alike_found_own_spelling_first) {
  search_context ctx;
  test_dir td;
  crafted_image img(200);
  std::vector<record> records = {{"readme.txt;1", 21, 1}, {"README.TXT;1", 21, 2}};
  for (uint32_t i = 0; i < 3000; ++i) records.push_back({"A;1", 21, i});
  records.push_back({"ReadMe.Txt;1", 21, 3, more_sections});
  records.push_back({"ReadMe.Txt;1", 22, 4});
  records.push_back({"B;1", 21, 5});
  // Folded a word at a time: across a word's end, and only A to Z.
  records.push_back({"LONGNAMEZ.TXT;1", 21, 6});
  records.push_back({"@[\xC1.TXT;1", 21, 7});
  uint32_t size = img.directory(30, crafted_image::root_lsn, records);
  img.directory(crafted_image::root_lsn, crafted_image::root_lsn, {{"D", 30, size, is_dir}});
  td.write("cd.iso", img.bytes);
  std::string iso = td.at("cd.iso");
  struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"/D/README.TXT", "README.TXT=01 readme.txt=01 ReadMe.Txt=01"},
      {"/D/readme.txt", "readme.txt=01 README.TXT=01 ReadMe.Txt=01"},
      {"/D/ReadMe.Txt", "ReadMe.Txt=01 readme.txt=01 README.TXT=01"},
      {"/D/readme.TXT", "readme.txt=01 README.TXT=01 ReadMe.Txt=01"},
      {"/D/b", "B=01"},
      {"/D/C", ""},
      {"/D/longnamez.txt", "LONGNAMEZ.TXT=01"},
      {"/D/longnamez.tx", ""},
      {"/D/@[\xC1.txt", "@[\xC1.TXT=01"},
      {"/D/`[\xC1.TXT", ""},
      {"/D/@{\xC1.TXT", ""},
      {"/D/@[\xE1.TXT", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(search(ctx, iso + c.path, 0), c.want) << c.path;
  ffblk blk;
  std::string sizes;
  for (int done = findfirst(ctx, iso + "/D/a", &blk, 0); done == 0; done = findnext(&blk))
    sizes += std::to_string(blk.ff_fsize) + " ";
  std::string want;
  for (int i = 0; i < 64; ++i) want += std::to_string(i) + " ";
  EXPECT_EQ(sizes, want);
  ASSERT_EQ(findfirst(ctx, iso + "/D/readme.txt", &blk, 0), 0);
  ASSERT_EQ(findnext(&blk), 0);
  ASSERT_EQ(findnext(&blk), 0);
  EXPECT_EQ(blk.ff_name, "ReadMe.Txt");
  EXPECT_EQ(blk.ff_fsize, 7);
}

}  // namespace

// What a FILES.BBS line's lookup gets of a file: the first entry folding
// alike that is neither a directory nor hidden, own spelling first, then
// disc order, of the first 64 alike; its name as shown, the size of all its
// sections, the recorded date, read-only, and its first block.
TEST(image_records, find_file_gives_the_file_a_search_reports) {
  test_dir td;
  crafted_image img(200);
  std::vector<record> records = {
      {"README.TXT;1", 21, 5},
      {"NOTES.;1", 22, 6},
      {"BIG.DAT;1", 40, block, more_sections},
      {"BIG.DAT;1", 23, 7},
      {"SECRET.TXT;1", 24, 8, is_hidden},
      {".PROFILE;1", 25, 9},
      {"SUB", 26, block, is_dir},
      {"Two.Txt;1", 27, 10, is_dir},  // its own spelling a directory
      {"two.txt;1", 28, 11},
      {"TWO.TXT;1", 29, 12},
      {"HID.TXT;1", 30, 13, is_hidden},
      {"hid.txt;1", 31, 14},
      {"ALIKE.TXT;1", 32, 15, is_dir},
      {"alike.txt;1", 33, 16},
      // Names read a word at a time: one ending on a word's last byte once
      // its dot is dropped, and one of three words.
      {"ABCDEFGH.;1", 34, 17},
      {"ABCDEFGHIJKLMNOPQ.TXT;1", 35, 18},
  };
  for (uint32_t i = 0; i < 64; ++i) records.push_back({"MANY;1", 50, i, is_dir});
  records.push_back({"many;1", 51, 99});  // the 65th alike: never reported
  uint32_t size = img.directory(60, crafted_image::root_lsn, records);
  img.directory(crafted_image::root_lsn, crafted_image::root_lsn, {{"D", 60, size, is_dir}});
  td.write("cd.iso", img.bytes);
  failure why;
  std::shared_ptr<iso_image> image = iso_image::open(td.at("cd.iso"), &why);
  ASSERT_TRUE(image);
  std::shared_ptr<const iso_dir> dir = image->dir("D", &why);
  ASSERT_TRUE(dir);

  const uint16_t date = (15 << 9) | (6 << 5) | 15, time = (12 << 11) | (30 << 5) | 22;
  struct {
    const char* look_for;
    const char* name;  // nullptr: none found
    int64_t size;
    uint32_t lsn;
  } cases[] = {
      {"README.TXT", "README.TXT", 5, 21},
      {"readme.txt", "README.TXT", 5, 21},
      {"notes", "NOTES", 6, 22},
      {"big.dat", "BIG.DAT", block + 7, 40},
      {"SECRET.TXT", nullptr, 0, 0},
      {".PROFILE", nullptr, 0, 0},
      {"SUB", nullptr, 0, 0},
      {".", nullptr, 0, 0},
      {"..", nullptr, 0, 0},
      {"NOSUCH.TXT", nullptr, 0, 0},
      {"README.TX", nullptr, 0, 0},
      {"Two.Txt", "two.txt", 11, 28},
      {"TWO.TXT", "TWO.TXT", 12, 29},
      {"two.txt", "two.txt", 11, 28},
      {"HID.TXT", "hid.txt", 14, 31},
      {"Alike.Txt", "alike.txt", 16, 33},
      {"many", nullptr, 0, 0},
      {"abcdefgh", "ABCDEFGH", 17, 34},
      {"abcdefghijklmnopq.txt", "ABCDEFGHIJKLMNOPQ.TXT", 18, 35},
      {"abcdefghijklmnopq.tx", nullptr, 0, 0},
      {"abcdefghijklmnopq.txu", nullptr, 0, 0},
  };
  iso_file_facts none;
  EXPECT_FALSE(dir->find_file(std::string(300, 'A'), &none)) << "longer than any recorded name";
  for (const auto& c : cases) {
    iso_file_facts f;
    ASSERT_EQ(dir->find_file(c.look_for, &f), c.name != nullptr) << c.look_for;
    if (!c.name) continue;
    EXPECT_EQ(f.name, c.name) << c.look_for;
    EXPECT_EQ(f.size, c.size) << c.look_for;
    EXPECT_EQ(f.lsn, c.lsn) << c.look_for;
    EXPECT_EQ(f.attrib, FA_RDONLY) << c.look_for;
    EXPECT_EQ(f.fdate, date) << c.look_for;
    EXPECT_EQ(f.ftime, time) << c.look_for;
  }
}

namespace {

// A disc with Rock Ridge names: SP in the root's ".", an NM in each record
// but those that make no name, which keep their primary ones: a name with
// "/", "..", the parent's flag, a continuation that loops, one past the
// image, and a name of 256 bytes; beside it one of 255 that is taken.  A
// list finds each entry by either name, and --iso-names shows the primary
// names alone.
TEST(image_records, rock_ridge_names_and_the_ones_refused) {
  test_dir td;
  crafted_image disc(24);
  const std::string a150(150, 'a');
  const std::string long_name = a150 + std::string(105, 'b');
  disc.directory(
      crafted_image::root_lsn, crafted_image::root_lsn,
      {{"00_INDEX.TXT;1", 21, 7, 0, rr_nm(0, "00-index.txt")},
       {"SLASH.TXT;1", 21, 7, 0, rr_nm(0, "a/b")},
       {"DOTDOT.TXT;1", 21, 7, 0, rr_nm(0, "..")},
       {"PARENT.TXT;1", 21, 7, 0, rr_nm(4, "")},
       {"LOOP.TXT;1", 21, 7, 0, rr_nm(1, "x") + susp_ce(20, 0, 64)},
       {"PAST.TXT;1", 21, 7, 0, rr_nm(1, "x") + susp_ce(500, 0, 64)},
       {"BIG.TXT;1", 21, 7, 0, rr_nm(1, a150) + susp_ce(20, 512, 200)},
       {"LONG.TXT;1", 21, 7, 0, rr_nm(1, a150) + susp_ce(20, 1024, 200)},
       {"SUB", 19, block, is_dir, rr_nm(0, "sub-dir")}},
      susp_sp());
  disc.directory(19, crafted_image::root_lsn, {{"X.TXT;1", 21, 7, 0, rr_nm(0, "x-file.txt")}});
  std::string ce = rr_nm(1, "y") + susp_ce(20, 0, 64);
  disc.data(20, ce);
  memcpy(disc.at(20) + 512, rr_nm(0, std::string(106, 'b')).data(), 111);
  memcpy(disc.at(20) + 1024, rr_nm(0, std::string(105, 'b')).data(), 110);
  disc.data(21, "hello\r\n");
  td.write("cd.iso", disc.bytes);
  std::string iso = td.at("cd.iso");

  search_context ctx;
  EXPECT_EQ(search(ctx, iso + "/*.*", FA_DIREC),
            "00-index.txt=01 SLASH.TXT=01 DOTDOT.TXT=01 PARENT.TXT=01 LOOP.TXT=01 PAST.TXT=01 "
            "BIG.TXT=01 " + long_name + "=01 sub-dir=10");
  struct {
    const char* path;
    const char* found;
  } lookups[] = {
      {"/00-INDEX.TXT", "00-index.txt=01"}, {"/00_index.txt", "00-index.txt=01"},
      {"/00?INDEX.TXT", "00-index.txt=01"}, {"/SUB/X.TXT", "x-file.txt=01"},
      {"/sub-dir/X-FILE.TXT", "x-file.txt=01"}, {"/SUB-DIR/X_FILE.TXT", ""},
      {"/a/b", ""}, {"/LONG.TXT", nullptr},
  };
  std::string by_long = long_name + "=01";
  lookups[7].found = by_long.c_str();
  for (const auto& l : lookups) EXPECT_EQ(search(ctx, iso + l.path, 0), l.found) << l.path;
  EXPECT_EQ(text_of(iso + "/sub-dir/x-file.txt"), "hello|");

  search_context dos;
  dos.show_names(image_names::primary);
  EXPECT_EQ(search(dos, iso + "/*.*", FA_DIREC),
            "00_INDEX.TXT=01 SLASH.TXT=01 DOTDOT.TXT=01 PARENT.TXT=01 LOOP.TXT=01 PAST.TXT=01 "
            "BIG.TXT=01 LONG.TXT=01 SUB=10");
  EXPECT_EQ(search(dos, iso + "/00-INDEX.TXT", 0), "");
  EXPECT_EQ(search(dos, iso + "/SUB/X.TXT", 0), "X.TXT=01");
}

// Links that make the image read its directories again and again, each
// to a file of a or b in turn, so that each one followed reads a
// directory of a block: a run reads at most four times the image's blocks
// and 1024 more through links, 4 * 80 + 1024 here.  Past that a link
// leads nowhere unless its directory is still at hand, read last: b, for
// l1343, the last link within the bound.
TEST(image_records, links_read_directories_within_a_bound) {
  test_dir td;
  crafted_image disc(80);
  std::vector<record> root;
  auto sl = [](const char* dir) {
    return susp_entry("SL", std::string("\0\0\x01", 3) + dir + std::string("\0\x01x", 3));
  };
  for (int i = 0; i < 1500; ++i) {
    std::string n = std::to_string(10000 + i).substr(1);
    root.push_back({"L" + n + ".;1", 0, 0, 0, rr_nm(0, "l" + n) + sl(i % 2 ? "b" : "a")});
  }
  root.push_back({"A", 70, block, is_dir, rr_nm(0, "a")});
  root.push_back({"B", 71, block, is_dir, rr_nm(0, "b")});
  uint32_t size = disc.directory(crafted_image::root_lsn, crafted_image::root_lsn, root, susp_sp());
  ASSERT_LE(crafted_image::root_lsn + size / block, 70u);
  disc.root(crafted_image::root_lsn, size);
  disc.directory(70, crafted_image::root_lsn, {{"X.;1", 72, 3, 0, rr_nm(0, "x")}});
  disc.directory(71, crafted_image::root_lsn, {{"X.;1", 72, 3, 0, rr_nm(0, "x")}});
  disc.data(72, "x\r\n");
  td.write("cd.iso", disc.bytes);
  std::string iso = td.at("cd.iso");

  search_context ctx;
  std::string files = search(ctx, iso + "/l*", 0);
  size_t found = 0;
  for (size_t at = 0; (at = files.find("=01", at)) != std::string::npos; at += 3) ++found;
  EXPECT_EQ(found, 1344u + (1500 - 1344) / 2);
  EXPECT_EQ(files.substr(0, 16), "l0000=01 l0001=0");
  EXPECT_NE(files.find(" l1342=01 l1343=01 l1345=01 l1347=01 "), std::string::npos);
  EXPECT_EQ(search(ctx, iso + "/l1344", all_attribs), "l1344=04");
  EXPECT_EQ(search(ctx, iso + "/l1498", all_attribs), "l1498=04");
  EXPECT_EQ(search(ctx, iso + "/l1499", all_attribs), "l1499=01");
}

// Directories relocated as a deep tree's are: the parent's record of
// DEEP is a file carrying CL, the block of DEEP's "." record in MOVED,
// where DEEP's own record carries RE.  The tree shows DEEP where it was,
// and MOVED without it; a CL leading back to the root is a loop the walk
// takes as any record that leads back; one past the image, or to a block
// that starts with no "." record, is passed over.  A symbolic link (SL)
// counts as what it leads to inside the image, a file or a directory; one
// that climbs above the root, goes round in a loop, leads to nothing or
// through more than 8 links is a system entry, as a broken link is on a
// tree.  --iso-names shows the records as they stand.
TEST(image_records, relocated_directories_and_links) {
  test_dir td;
  crafted_image disc(24);
  auto cl = [](uint32_t lsn) { return susp_entry("CL", both_endian(lsn)); };
  auto sl = [](const std::string& to) {  // components of one byte's length each
    std::string parts;
    for (size_t at = 0; at <= to.size();) {
      size_t slash = std::min(to.find('/', at), to.size());
      std::string part = to.substr(at, slash - at);
      parts += std::string(1, '\0') + static_cast<char>(part.size()) + part;
      at = slash + 1;
    }
    return susp_entry("SL", '\0' + parts);
  };
  std::vector<record> root = {
      {"RR_MOVED", 19, block, is_dir, rr_nm(0, "rr_moved")},
      {"DEEP.;1", 0, 0, 0, rr_nm(0, "deep") + cl(20)},
      {"LOOP.;1", 0, 0, 0, rr_nm(0, "loop") + cl(crafted_image::root_lsn)},
      {"PAST.;1", 0, 0, 0, rr_nm(0, "past") + cl(900000)},
      {"DATA.;1", 0, 0, 0, rr_nm(0, "data") + cl(21)},
      {"LINK.TXT;1", 0, 0, 0, rr_nm(0, "link.txt") + sl("deep/../readme.txt")},
      {"TODEEP.;1", 0, 0, 0, rr_nm(0, "todeep") + sl("./deep")},
      {"UP.TXT;1", 0, 0, 0, rr_nm(0, "up.txt") + sl("../etc")},
      {"SELF.TXT;1", 0, 0, 0, rr_nm(0, "self.txt") + sl("self.txt")},
      {"PING.;1", 0, 0, 0, rr_nm(0, "ping") + sl("pong")},
      {"PONG.;1", 0, 0, 0, rr_nm(0, "pong") + sl("ping")},
      {"NONE.;1", 0, 0, 0, rr_nm(0, "none") + sl("todeep/none")},
      {"README.TXT;1", 21, 7, 0, rr_nm(0, "readme.txt")}};
  // l0 -> l1 -> ... -> l8 -> readme.txt: nine links, one too many; l1
  // reaches it through eight.
  for (int i = 0; i <= 8; ++i)
    root.push_back({"L" + std::to_string(i) + ".;1", 0, 0, 0,
                    rr_nm(0, "l" + std::to_string(i)) +
                        sl(i == 8 ? "readme.txt" : "l" + std::to_string(i + 1))});
  disc.directory(crafted_image::root_lsn, crafted_image::root_lsn, root, susp_sp());
  disc.directory(19, crafted_image::root_lsn,
                 {{"DEEP", 20, block, is_dir, rr_nm(0, "deep") + susp_entry("RE", "")}});
  disc.directory(20, 19,
                 {{"FILES.BBS;1", 22, 12, 0, rr_nm(0, "FILES.BBS")},
                  {"UP.;1", 0, 0, 0, rr_nm(0, "up") + sl("../readme.txt")}});
  disc.data(21, "hello\r\n");
  disc.data(22, "A.ZIP  Desc\n");
  td.write("cd.iso", disc.bytes);
  std::string iso = td.at("cd.iso");

  const std::string shown =
      "rr_moved=10 deep=10 loop=10 link.txt=01 todeep=10 readme.txt=01 l1=01 l2=01 l3=01 l4=01 "
      "l5=01 l6=01 l7=01 l8=01";
  search_context ctx;
  struct {
    const char* path;
    int attrib;
    std::string found;
    int required = 0;
  } cases[] = {
      {"/*.*", FA_DIREC, shown},
      // Directories alone, as a list's check for its subdirectories asks:
      // a link leading to one counts, files and other links do not.
      {"/*.*", FA_DIREC, "rr_moved=10 deep=10 loop=10 todeep=10", FA_DIREC},
      {"/*.*", all_attribs, ".=12 ..=12 rr_moved=10 deep=10 loop=10 todeep=10", FA_DIREC},
      {"/loop/*.*", FA_DIREC | FA_HIDDEN, ".=12 ..=12 rr_moved=10 deep=10 loop=10 todeep=10",
       FA_DIREC},
      {"/*.txt", all_attribs, "", FA_DIREC},
      {"/deep/*.*", FA_DIREC, "", FA_DIREC},
      {"/*.*", all_attribs,
       ".=12 ..=12 rr_moved=10 deep=10 loop=10 link.txt=01 todeep=10 up.txt=04 self.txt=04 "
       "ping=04 pong=04 none=04 readme.txt=01 l0=04 l1=01 l2=01 l3=01 l4=01 l5=01 l6=01 l7=01 "
       "l8=01"},
      {"/*.*", 0, "link.txt=01 readme.txt=01 l1=01 l2=01 l3=01 l4=01 l5=01 l6=01 l7=01 l8=01"},
      {"/rr_moved/*.*", all_attribs, ".=12 ..=12"},
      {"/deep/*.*", all_attribs, ".=12 ..=12 FILES.BBS=01 up=01"},
      {"/loop/loop/deep/*.*", FA_DIREC, "FILES.BBS=01 up=01"},
      {"/loop/*.*", FA_DIREC, shown},
      {"/todeep/*.*", FA_DIREC, "FILES.BBS=01 up=01"},
      {"/link.txt", 0, "link.txt=01"},
      {"/up.txt", 0, ""},
      {"/up.txt", all_attribs, "up.txt=04"},
      {"/ping", all_attribs, "ping=04"},
      {"/past", all_attribs, ""},
      {"/data", all_attribs, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(search(ctx, iso + c.path, c.attrib, nullptr, c.required), c.found)
        << c.path << " " << c.attrib << " " << c.required;
  EXPECT_EQ(text_of(iso + "/deep/FILES.BBS"), "A.ZIP  Desc|");
  EXPECT_EQ(text_of(iso + "/loop/loop/deep/files.bbs"), "A.ZIP  Desc|");
  EXPECT_EQ(text_of(iso + "/todeep/FILES.BBS"), "A.ZIP  Desc|");
  // A link is read when what it leads to lies below its own directory:
  // every file of the image does below the root, deep/up's does not.
  EXPECT_EQ(text_of(iso + "/link.txt"), "hello|");
  EXPECT_EQ(text_of(iso + "/l1"), "hello|");
  EXPECT_EQ(text_of(iso + "/deep/up"), "error 20");  // as a tree refuses one
  EXPECT_EQ(text_of(iso + "/l0"), "error 2");

  search_context dos;
  dos.show_names(image_names::primary);
  EXPECT_EQ(search(dos, iso + "/*.*", FA_DIREC),
            "RR_MOVED=10 DEEP=01 LOOP=01 PAST=01 DATA=01 LINK.TXT=01 TODEEP=01 UP.TXT=01 "
            "SELF.TXT=01 PING=01 PONG=01 NONE=01 README.TXT=01 L0=01 L1=01 L2=01 L3=01 L4=01 "
            "L5=01 L6=01 L7=01 L8=01");
  EXPECT_EQ(search(dos, iso + "/*.*", FA_DIREC, nullptr, FA_DIREC), "RR_MOVED=10");
  EXPECT_EQ(search(dos, iso + "/RR_MOVED/*.*", FA_DIREC), "DEEP=10");
  EXPECT_EQ(search(dos, iso + "/RR_MOVED/DEEP/*.*", FA_DIREC), "FILES.BBS=01 UP=01");
  // A mount hides DEEP where it was moved to.
  EXPECT_EQ(text_of(iso + "/RR_MOVED/DEEP/FILES.BBS"), "error 2");
}

}  // namespace

namespace {

// UCS-2 big-endian of the ASCII `s`.
std::string ucs2(const std::string& s) {
  std::string out;
  for (char c : s) out += std::string(1, '\0') + c;
  return out;
}

// A supplementary descriptor of Joliet names in block `lsn` of `disc`
// whose root directory lies at `root`.
void joliet_descriptor(crafted_image& disc, uint32_t lsn, uint32_t root, char version = 1) {
  char* svd = disc.at(lsn);
  memset(svd, 0, block);
  memcpy(svd, disc.at(16), 190);  // the primary one's fields, its root replaced below
  svd[0] = 2;
  svd[6] = version;
  memcpy(svd + 88, "%/E", 3);
  std::string root_record = disc.bytes.substr(size_t{16} * block + 156, 34);
  for (int i = 0; i < 4; ++i)
    root_record[2 + i] = root_record[9 - i] = static_cast<char>(root >> (8 * i));
  memcpy(svd + 156, root_record.data(), root_record.size());
}

// A disc with Joliet names and no Rock Ridge: its Joliet tree is the one
// shown, each name in UTF-8, those that can be no name dropped; the
// primary tree is what --iso-names shows.  A Joliet descriptor after the
// set's terminator, or of another version, is none.
TEST(image_records, joliet_names_from_their_own_tree) {
  using namespace std::string_literals;
  test_dir td;
  crafted_image disc(32);
  disc.root(30, block);
  disc.directory(30, 30, {{"README.TXT;1", 25, 6}, {"SUB_DIR", 31, block, is_dir}});
  disc.directory(31, 30, {{"X.TXT;1", 26, 3}});
  disc.directory(20, 20,
                 {{ucs2("read-me.txt;1"), 25, 6},
                  {ucs2("a/b"), 25, 6},
                  {"\0c\0a\0f\0\xe9"s, 25, 6},
                  {"\xd8\x3d\xde\x00\0.\0t"s, 25, 6},
                  {ucs2(".."), 25, 6},
                  {ucs2("sub-dir"), 21, block, is_dir}});
  disc.directory(21, 20, {{ucs2("x-file.txt;1"), 26, 3}});
  disc.data(25, "hello\n");
  disc.data(26, "x\r\n");
  struct {
    const char* name;
    uint32_t svd_at;
    bool terminator_first;
    char version;
    const char* root;
  } cases[] = {
      {"Joliet", 17, false, 1,
       "read-me.txt=01 caf\xc3\xa9=01 \xf0\x9f\x98\x80.t=01 sub-dir=10"},
      {"after the terminator", 18, true, 1, "README.TXT=01 SUB_DIR=10"},
      {"of version 2", 17, false, 2, "README.TXT=01 SUB_DIR=10"},
  };
  for (const auto& c : cases) {
    crafted_image d = disc;
    if (!c.terminator_first) memset(d.at(17), 0, block);
    joliet_descriptor(d, c.svd_at, 20, c.version);
    std::string iso = td.at(std::string("cd") + std::to_string(&c - cases) + ".iso");
    td.write(iso.substr(td.path().size() + 1), d.bytes);
    search_context ctx;
    EXPECT_EQ(search(ctx, iso + "/*.*", FA_DIREC), c.root) << c.name;
    search_context dos;
    dos.show_names(image_names::primary);
    EXPECT_EQ(search(dos, iso + "/*.*", FA_DIREC), "README.TXT=01 SUB_DIR=10") << c.name;
  }
  std::string iso = td.at("cd0.iso");
  EXPECT_EQ(text_of(iso + "/SUB-DIR/X-FILE.TXT"), "x|");
  EXPECT_EQ(text_of(iso + "/read-me.txt"), "hello|");
  // A file is found by the name the primary tree gives it too, the record
  // of the same data there, when that name is no longer than the Joliet
  // one's bytes; a directory by its Joliet name alone.
  search_context ctx;
  struct {
    const char* path;
    const char* found;
  } lookups[] = {
      {"/README.TXT", "read-me.txt=01"},
      {"/sub-dir/X.TXT", "x-file.txt=01"},
      {"/SUB-DIR/x.txt", "x-file.txt=01"},
      {"/SUB_DIR/X.TXT", ""},
      {"/sub-dir/README.TXT", ""},
  };
  for (const auto& l : lookups) EXPECT_EQ(search(ctx, iso + l.path, 0), l.found) << l.path;
  EXPECT_EQ(search(ctx, iso + "/README.*", 0), "read-me.txt=01") << "a wildcard by either name";
}

}  // namespace
