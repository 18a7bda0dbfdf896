// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disc_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "support/crafted_image.h"
#include "support/raw_image.h"
#include "support/test_dir.h"

namespace {

// A crafted image of `blocks` blocks whose volume id is `volume`, padded
// with blanks as a disc records it.
std::string image_of(const std::string& volume, uint32_t blocks) {
  crafted_image img(blocks);
  std::string field = volume;
  field.resize(32, ' ');
  memcpy(img.at(16) + 40, field.data(), 32);
  img.directory(crafted_image::root_lsn, crafted_image::root_lsn, {});
  return img.bytes;
}

// A tree is known by its root's real path, device and inode, however the
// path to it was written.
TEST(disc_identity, tree_by_its_real_path_device_and_inode) {
  test_dir td;
  td.mkdir("discs/cd1");
  td.symlink("discs/cd1", "cdrom");
  struct stat st;
  ASSERT_EQ(stat(td.at("discs/cd1").c_str(), &st), 0);
  for (std::string root : {td.at("discs/cd1"), td.at("cdrom"), td.at("cdrom") + "//"}) {
    disc_identity id;
    failure why;
    ASSERT_TRUE(find_disc_identity(root, &id, &why)) << root << ": " << why.why();
    EXPECT_EQ(id.what, disc_identity::kind::tree) << root;
    EXPECT_EQ(id.source, td.at("discs/cd1")) << root;
    EXPECT_EQ(id.device, st.st_dev) << root;
    EXPECT_EQ(id.inode, st.st_ino) << root;
  }
}

// An image is known by its volume, so one disc kept as a plain image and
// as raw sectors with a cue sheet is one disc.
TEST(disc_identity, image_by_its_volume_in_any_container) {
  test_dir td;
  std::string iso = image_of("CDROM_01", 24);
  td.write("cd1.iso", iso);
  td.write("cd1.bin", raw_sectors(iso, 1));
  td.write("cd1.cue", cue_sheet("cd1.bin", "MODE1/2352"));
  td.write("other.iso", image_of("CDROM_02", 24));
  td.write("bigger.iso", image_of("CDROM_01", 30));
  struct {
    const char* file;
    const char* volume;
    uint64_t size;
  } cases[] = {
      {"cd1.iso", "CDROM_01", 24 * 2048},
      {"cd1.cue", "CDROM_01", 24 * 2048},
      {"other.iso", "CDROM_02", 24 * 2048},
      {"bigger.iso", "CDROM_01", 30 * 2048},
  };
  for (const auto& c : cases) {
    disc_identity id;
    failure why;
    ASSERT_TRUE(find_disc_identity(td.at(c.file), &id, &why)) << c.file << ": " << why.why();
    EXPECT_EQ(id, (disc_identity{disc_identity::kind::image, c.volume, c.size, 0, 0})) << c.file;
  }
}

// What is no disc has no identity, and nothing is waited for.
TEST(disc_identity, none_for_what_is_no_disc) {
  test_dir td;
  td.write("notes.txt", std::string(40000, 'x'));
  ASSERT_EQ(mkfifo(td.at("fifo").c_str(), 0644), 0);
  std::string no_volume = image_of("CDROM_01", 24);
  no_volume[16 * 2048] = 2;  // a supplementary descriptor, not the primary one
  td.write("supplementary.iso", no_volume);
  for (const char* name : {"notes.txt", "fifo", "missing", "supplementary.iso"}) {
    disc_identity id;
    failure why;
    EXPECT_FALSE(find_disc_identity(td.at(name), &id, &why)) << name;
    EXPECT_TRUE(why) << name;
  }
}

}  // namespace
