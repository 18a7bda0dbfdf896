// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/search_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/dos_find.h"
#include "support/image_authoring.h"
#include "support/memory_volume.h"
#include "support/search_report.h"
#include "support/test_dir.h"

namespace {

// The whole text of `path` as ctx opens it, or "absent" / "failed".
std::string text_at(search_context& ctx, const std::string& path) {
  failure why;
  std::unique_ptr<byte_source> in = ctx.open(path, &why);
  if (!in) return why.what() == failure::kind::absent ? "absent" : "failed";
  std::string text;
  char buf[64];
  for (long n; (n = in->read(buf, sizeof buf, &why)) > 0;) text.append(buf, static_cast<size_t>(n));
  return text;
}

// A path goes to the volume mounted where it begins, by whole
// components; every other path to the tree, even one that begins with the
// same letters.
TEST(search_context, paths_reach_the_volume_they_lie_on) {
  test_dir t;
  t.write("disc/FILE.TXT", "tree under the mount");
  t.write("disc2/FILE.TXT", "tree beside it");
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("FILE.TXT", "memory root", packed_date(1995, 1, 1));
  disc->add_file("SUB/FILE.TXT", "memory sub", packed_date(1995, 1, 1));
  search_context ctx;
  ctx.mount(t.at("disc"), std::move(disc));

  const struct {
    std::string path;
    const char* want;
  } cases[] = {
      {t.at("disc/FILE.TXT"), "memory root"},
      {t.at("disc/file.txt"), "memory root"},
      {t.at("disc/SUB/FILE.TXT"), "memory sub"},
      {t.at("disc/SUB/NONE.TXT"), "absent"},
      {t.at("disc/NOSUCH/FILE.TXT"), "absent"},
      {t.at("disc2/FILE.TXT"), "tree beside it"},
      {t.at("disc2/file.txt"), "tree beside it"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_at(ctx, c.path), c.want) << c.path;

  EXPECT_EQ(search(ctx, t.at("disc/*.*"), FA_DIREC), "FILE.TXT=20 SUB=10");
  EXPECT_EQ(search(ctx, t.at("disc2/*.*"), FA_DIREC), "FILE.TXT=20");
}

// The DOS search on a volume that is no tree: what the attributes let
// through, the directory's order, a literal name's own spelling first.
// One context runs the searches in turn, each on the state the one before
// it left.
TEST(search_context, dos_search_on_a_volume_in_memory) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("README.TXT", "", packed_date(1995, 1, 1));
  disc->add_file("readme.txt", "", packed_date(1995, 1, 1));
  disc->add_file(".HIDDEN", "", packed_date(1995, 1, 1), FA_ARCH | FA_HIDDEN);
  disc->add_file("RO.TXT", "", packed_date(1995, 1, 1), FA_RDONLY);
  disc->add_dir("GAMES");
  disc->add_file("GAMES/DOOM.ZIP", "", packed_date(1995, 1, 1));
  search_context ctx;
  ctx.mount("/disc", std::move(disc));

  const struct {
    const char* path;
    int attrib;
    int required;
    const char* want;
  } cases[] = {
      {"/disc/*.*", FA_DIREC, FA_DIREC, "GAMES=10"},
      {"/disc/*.*", 0, 0, "README.TXT=20 readme.txt=20 RO.TXT=01"},
      {"/disc/*.*", FA_HIDDEN | FA_DIREC, 0,
       "README.TXT=20 readme.txt=20 .HIDDEN=22 RO.TXT=01 GAMES=10"},
      {"/disc/readme.txt", 0, 0, "readme.txt=20 README.TXT=20"},
      {"/disc/README.TXT", 0, 0, "README.TXT=20 readme.txt=20"},
      {"/disc/Readme.Txt", 0, 0, "README.TXT=20 readme.txt=20"},
      {"/disc/games", 0, 0, ""},
      {"/disc/games", FA_DIREC, 0, "GAMES=10"},
      {"/disc/GAMES/*.ZIP", 0, 0, "DOOM.ZIP=20"},
      {"/disc/r?.*", 0, 0, "RO.TXT=01"},
  };
  for (const auto& c : cases) {
    int end = 0;
    EXPECT_EQ(search(ctx, c.path, c.attrib, &end, c.required), c.want) << c.path;
    EXPECT_EQ(end, ENMFILE) << c.path;
  }
}

// A list's lines are all looked up in the directory its dir_files found
// at the first of them, whatever other directories are searched between
// them (a DESCRIPT.ION line naming a directory, an archive opened).
TEST(search_context, a_list_keeps_its_directory_for_every_line) {
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("FOO.ZIP", "foo", packed_date(1993, 1, 15));
  disc->add_file("BAR.ZIP", "bar!", packed_date(2001, 3, 2));
  disc->add_file("SUB/FOO.ZIP", "not this one", packed_date(1999, 9, 9));
  memory_volume& seen = *disc;
  search_context ctx;
  ctx.mount("/disc", std::move(disc));

  dir_files files(ctx, "/disc/");
  found_file f;
  ASSERT_TRUE(files.find("foo.zip", &f));
  EXPECT_EQ(f.name, "FOO.ZIP");
  EXPECT_EQ(f.size, 3);
  EXPECT_EQ(f.fdate, packed_date(1993, 1, 15));
  EXPECT_EQ(search(ctx, "/disc/SUB/*.*", 0), "FOO.ZIP=20");
  ASSERT_TRUE(files.find("FOO.ZIP", &f));
  EXPECT_EQ(f.size, 3) << "looked up in SUB, the directory searched last";
  ASSERT_TRUE(files.find("bar.zip", &f));
  EXPECT_EQ(f.fdate, packed_date(2001, 3, 2));
  EXPECT_FALSE(files.find("SUB", &f)) << "a directory is no file";
  EXPECT_FALSE(files.find("GONE.ZIP", &f));
  EXPECT_EQ(seen.dirs_found(), 2) << "the list's directory once, SUB once";
}

// The image a run is given is opened once, at the start: put another
// image in its place while the run goes on, and the run still reads the
// one it opened.
TEST(search_context, the_disc_is_opened_once) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir t;
  t.write("first/FILES.BBS", "first disc");
  t.write("second/FILES.BBS", "second disc");
  author_image(t.at("first"), t.at("disc.iso"), {});
  author_image(t.at("second"), t.at("other.iso"), {});
  search_context ctx;
  ctx.open_disc(t.at("disc.iso") + "/");
  ASSERT_EQ(std::rename(t.at("other.iso").c_str(), t.at("disc.iso").c_str()), 0);
  EXPECT_EQ(text_at(ctx, t.at("disc.iso/FILES.BBS")), "first disc");
  EXPECT_EQ(search(ctx, t.at("disc.iso/*.*"), 0), "FILES.BBS=01");
}

}  // namespace
