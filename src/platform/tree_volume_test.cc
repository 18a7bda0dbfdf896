// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tree_volume.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_rules.h"
#include "support/test_dir.h"

namespace {

// The first of `names` in the order the directory `rel` reports them.
std::string first_listed(const test_dir& td, const std::string& rel,
                         const std::vector<std::string>& names) {
  for (const std::string& n : td.readdir_order(rel))
    for (const std::string& want : names)
      if (n == want) return n;
  return "";
}

// What a FILES.BBS line's lookup gets of a tree file: the one name folding
// alike stat'ed where the directory lists it, or of several the own
// spelling first, then the first in directory order that is a file and
// not hidden; a link counts as what it leads to on the disc.
TEST(tree_volume, find_file_gives_the_file_a_search_reports) {
  test_dir td;
  td.write("cd/D/README.TXT", "12345");
  td.write("cd/D/notes.txt", "123456");
  td.mkdir("cd/D/Two.Txt");  // its own spelling a directory
  td.write("cd/D/two.txt", "1234567");
  td.write("cd/D/TWO.TXT", "12345678");
  td.write("cd/D/.hidden", "1");
  td.mkdir("cd/D/SUB");
  td.symlink("README.TXT", "cd/D/link.txt");
  td.symlink("../../outside.txt", "cd/D/away.txt");
  td.write("outside.txt", "far away");
  td.touch("cd/D/README.TXT", 1994, 6, 15, 12, 30, 44);
  const std::string some_two = first_listed(td, "cd/D", {"two.txt", "TWO.TXT"});

  tree_volume vol;
  vol.root().set(td.at("cd"));
  failure why;
  std::shared_ptr<volume_dir> dir = vol.dir(td.at("cd/D"), &why);
  ASSERT_TRUE(dir);
  const struct {
    const char* look_for;
    const char* name;  // "" for the one of two.txt and TWO.TXT listed first; nullptr: none
    int64_t size;
    bool link;
  } cases[] = {
      {"README.TXT", "README.TXT", 5, false},
      {"readme.txt", "README.TXT", 5, false},
      {"NOTES.TXT", "notes.txt", 6, false},
      {"TWO.TXT", "TWO.TXT", 8, false},
      {"two.txt", "two.txt", 7, false},
      {"Two.Txt", "", 0, false},
      {"LINK.TXT", "link.txt", 5, true},
      {".HIDDEN", nullptr, 0, false},
      {"SUB", nullptr, 0, false},
      {"NOSUCH.TXT", nullptr, 0, false},
      {"README.TX", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    file_facts f;
    ASSERT_EQ(dir->find_file(c.look_for, &f), c.name != nullptr) << c.look_for;
    if (!c.name) continue;
    std::string want = *c.name ? c.name : some_two;
    EXPECT_EQ(f.name, want) << c.look_for;
    EXPECT_EQ(f.size, *c.name ? c.size : (want == "two.txt" ? 7 : 8)) << c.look_for;
    EXPECT_EQ(f.link, c.link) << c.look_for;
    EXPECT_EQ(f.attrib & FA_DIREC, 0) << c.look_for;
  }
  file_facts f;
  ASSERT_TRUE(dir->find_file("README.TXT", &f));
  EXPECT_EQ(f.fdate, (14 << 9) | (6 << 5) | 15);
  EXPECT_EQ(f.ftime, (12 << 11) | (30 << 5) | 22);
  // A link off the disc is a system entry, which a lookup never reports.
  EXPECT_FALSE(dir->find_file("AWAY.TXT", &f));
}

// Only the 26 ASCII capitals fold: the bytes 0x20 away from them that are
// no letters (@ and `, [ and {, Z+1 and z+1), and letters past ASCII,
// stay apart, in the first eight bytes of a name and in the next eight.
TEST(tree_volume, find_file_folds_only_ascii_letters) {
  test_dir td;
  for (const char* name : {"a@[z.txt", "longname.a@z", "\xe1" "b.txt", "mixed_9.zip", "q", "ab", "x.c",
                           "abcd", "abc.def"})
    td.write(std::string("cd/D/") + name, "1");
  tree_volume vol;
  vol.root().set(td.at("cd"));
  failure why;
  std::shared_ptr<volume_dir> dir = vol.dir(td.at("cd/D"), &why);
  ASSERT_TRUE(dir);
  const struct {
    const char* look_for;
    const char* name;  // nullptr: none
  } cases[] = {
      {"A@[Z.TXT", "a@[z.txt"},
      {"a@[Z.tXT", "a@[z.txt"},
      {"A`[Z.TXT", nullptr},  // ` is @ + 0x20
      {"A@{Z.TXT", nullptr},  // { is [ + 0x20
      {"LONGNAME.A@Z", "longname.a@z"},
      {"LONGNAME.A`Z", nullptr},
      {"LONGNAME.A@", nullptr},
      {"LONGNAME.A@ZZ", nullptr},
      {"\xc1" "B.TXT", nullptr},  // 0xe1 less 0x20: no ASCII letter
      {"\xe1" "B.TXT", "\xe1" "b.txt"},
      {"MIXED_9.ZIP", "mixed_9.zip"},
      {"MIXED\x7f" "9.ZIP", nullptr},  // _ + 0x20 is DEL
      // Names shorter than eight bytes, of each length a word is made from.
      {"Q", "q"},
      {"R", nullptr},
      {"AB", "ab"},
      {"AC", nullptr},
      {"A", nullptr},
      {"X.C", "x.c"},
      {"X.D", nullptr},
      {"Y.C", nullptr},
      {"X_C", nullptr},
      {"ABCD", "abcd"},
      {"ABCE", nullptr},
      {"ABC.DEF", "abc.def"},
      {"ABC.DEG", nullptr},
      {"ABD.DEF", nullptr},
  };
  for (const auto& c : cases) {
    file_facts f;
    ASSERT_EQ(dir->find_file(c.look_for, &f), c.name != nullptr) << c.look_for;
    if (c.name) {
      EXPECT_EQ(f.name, c.name) << c.look_for;
    }
  }
}

// A name gone since the directory was read, or spelt anew, is looked for
// in the directory as it is now.
TEST(tree_volume, find_file_follows_a_changed_directory) {
  test_dir td;
  td.write("cd/D/moved.txt", "1");
  td.write("cd/D/gone.txt", "22");
  tree_volume vol;
  vol.root().set(td.at("cd"));
  failure why;
  std::shared_ptr<volume_dir> dir = vol.dir(td.at("cd/D"), &why);
  ASSERT_TRUE(dir);
  file_facts f;
  ASSERT_TRUE(dir->find_file("MOVED.TXT", &f));
  ASSERT_TRUE(dir->find_file("GONE.TXT", &f));
  ASSERT_EQ(unlink(td.at("cd/D/moved.txt").c_str()), 0);
  ASSERT_EQ(unlink(td.at("cd/D/gone.txt").c_str()), 0);
  td.write("cd/D/MOVED.TXT", "333");
  ASSERT_TRUE(dir->find_file("moved.txt", &f));
  EXPECT_EQ(f.name, "MOVED.TXT");
  EXPECT_EQ(f.size, 3);
  EXPECT_FALSE(dir->find_file("GONE.TXT", &f));
}

// A list is read where its directory is on the disc, by a path with or
// without a link on the way, and refused where the path leads off the
// disc, whether by a directory that is a link or by one further up.
TEST(tree_volume, open_reads_only_what_lies_on_the_disc) {
  test_dir td;
  td.write("cd/SUB/FILES.BBS", "sub");
  td.write("host/FILES.BBS", "host");
  td.write("host/DEEP/FILES.BBS", "deep");
  td.symlink("SUB", "cd/IN");
  td.symlink(td.at("host"), "cd/ETC");
  const struct {
    const char* dir;  // relative to td
    const char* text;  // read, or null when refused
  } cases[] = {
      {"cd/SUB", "sub"},
      {"cd/IN", "sub"},
      {"cd/ETC", nullptr},
      {"cd/ETC/DEEP", nullptr},
      {"cd/SUB/../ETC", nullptr},
      {"cd/SUB", "sub"},  // again, after a refusal
  };
  tree_volume vol;
  vol.root().set(td.at("cd"));
  for (const auto& c : cases) {
    failure why;
    std::unique_ptr<byte_source> file = vol.open(td.at(c.dir), "FILES.BBS", &why);
    if (!c.text) {
      EXPECT_FALSE(file) << c.dir;
      EXPECT_EQ(why.why(), "it lies outside the disc") << c.dir;
      continue;
    }
    ASSERT_TRUE(file) << c.dir << ": " << why.why();
    char buf[16];
    long n = file->read(buf, sizeof buf, &why);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max(n, 0L))), c.text) << c.dir;
  }
}

// The directory given out last is read again in place for the next one
// when nothing else holds it: each lookup answers for the directory asked,
// also after one that could not be read.
TEST(tree_volume, one_directory_after_another) {
  test_dir td;
  td.write("cd/A/ONE.TXT", "1");
  td.write("cd/B/TWO.TXT", "22");
  tree_volume vol;
  vol.root().set(td.at("cd"));
  const struct {
    const char* dir;
    const char* name;
    int64_t size;  // -1: not found; -2: the directory cannot be read
  } cases[] = {
      {"cd/A", "ONE.TXT", 1}, {"cd/B", "ONE.TXT", -1}, {"cd/B", "TWO.TXT", 2},
      {"cd/GONE", "ONE.TXT", -2}, {"cd/A", "TWO.TXT", -1}, {"cd/A", "one.txt", 1},
  };
  for (const auto& c : cases) {
    failure why;
    std::shared_ptr<volume_dir> dir = vol.dir(td.at(c.dir), &why);
    if (c.size == -2) {
      EXPECT_FALSE(dir) << c.dir;
      continue;
    }
    ASSERT_TRUE(dir) << c.dir;
    file_facts f;
    bool found = dir->find_file(c.name, &f);
    EXPECT_EQ(found ? f.size : -1, c.size) << c.dir << " " << c.name;
  }
}

}  // namespace

namespace {

// A directory held is given out again as it was read, not read again,
// once another was given out in between; one held without room, or not
// held, is read again.  Either way a search sees the directory as it is.
TEST(tree_volume, gives_a_held_directory_out_again) {
  test_dir td;
  td.write("cd/A/ONE.TXT", "1");
  td.write("cd/B/TWO.TXT", "22");
  const struct {
    const char* name;
    size_t room;
    bool hold;
    bool same;  // the directory object given out first is given again
  } cases[] = {
      {"held", 1 << 20, true, true},
      {"not held", 1 << 20, false, false},
      {"no room to hold it", 100, true, false},
  };
  for (const auto& c : cases) {
    tree_volume vol(c.room, 8);
    vol.root().set(td.at("cd"));
    failure why;
    std::shared_ptr<volume_dir> a = vol.dir(td.at("cd/A"), &why);
    ASSERT_TRUE(a) << c.name;
    if (c.hold) {
      EXPECT_EQ(vol.hold(td.at("cd/A")), c.same) << c.name;
    }
    // Only the directory given out last can be held.
    EXPECT_FALSE(vol.hold(td.at("cd/B"))) << c.name;
    ASSERT_TRUE(vol.dir(td.at("cd/B"), &why)) << c.name;
    td.write("cd/A/NEW.TXT", "333");
    std::shared_ptr<volume_dir> again = vol.dir(td.at("cd/A"), &why);
    ASSERT_TRUE(again) << c.name;
    EXPECT_EQ(again == a, c.same) << c.name;
    file_facts f;
    EXPECT_TRUE(again->find_file("ONE.TXT", &f)) << c.name;
    ASSERT_TRUE(again->find_file("NEW.TXT", &f)) << c.name;
    EXPECT_EQ(f.size, 3) << c.name;
    ASSERT_EQ(unlink(td.at("cd/A/NEW.TXT").c_str()), 0);
  }
}

}  // namespace

namespace {

// A search says which directories have none below them, where the file
// system's link counts tell: a directory with files alone, not one with a
// subdirectory, nor a link to a directory, whose count is the link's.
TEST(tree_volume, search_tells_directories_without_subdirectories) {
  test_dir td;
  td.write("cd/LEAF/A.TXT", "1");
  td.mkdir("cd/MID/BELOW");
  td.mkdir("cd/EMPTY");
  td.symlink("LEAF", "cd/LINK");
  struct statfs fs;
  ASSERT_EQ(statfs(td.at("cd").c_str(), &fs), 0);
  // tmpfs, ext2 to ext4, XFS: where a directory's links count its subdirectories.
  if (fs.f_type != 0x01021994 && fs.f_type != 0xEF53 && fs.f_type != 0x58465342)
    GTEST_SKIP() << "the test directory's file system does not count subdirectories";
  tree_volume vol;
  vol.root().set(td.at("cd"));
  failure why;
  std::shared_ptr<volume_dir> dir = vol.dir(td.at("cd"), &why);
  ASSERT_TRUE(dir);
  dir_cursor c;
  c.query = {"*.*", true, FA_DIREC, FA_DIREC};
  ASSERT_TRUE(dir->search(&c, &why));
  std::map<std::string, bool> seen;
  for (volume_entry e; dir->next(&c, &e, &why);) seen[e.name] = e.no_subdirs;
  const std::map<std::string, bool> want = {
      {"EMPTY", true}, {"LEAF", true}, {"LINK", false}, {"MID", false}};
  EXPECT_EQ(seen, want);
}

}  // namespace
