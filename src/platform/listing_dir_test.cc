// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/listing_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/test_dir.h"

namespace {

// A file of the listing directory is read only when it is a regular file
// there, not a link, and not larger than asked.
TEST(listing_dir, small_file_read_only_when_plain_and_small) {
  test_dir td;
  td.write("RECORD", "12345678");
  td.write("elsewhere", "secret");
  td.symlink("elsewhere", "LINK");
  td.mkdir("DIR");
  ASSERT_EQ(mkfifo(td.at("FIFO").c_str(), 0644), 0);
  struct {
    const char* name;
    size_t max;
    const char* bytes;
    const char* why;  // "" for none
    failure::kind kind;
  } cases[] = {
      {"RECORD", 8, "12345678", "", failure::kind::none},
      {"RECORD", 7, "", "larger than 7 bytes", failure::kind::other},
      {"LINK", 100, "", "not an ordinary file", failure::kind::other},
      {"DIR", 100, "", "not an ordinary file", failure::kind::other},
      {"FIFO", 100, "", "not an ordinary file", failure::kind::other},
      {"MISSING", 100, "", "No such file or directory", failure::kind::absent},
  };
  for (const auto& c : cases) {
    std::string bytes = "left over";
    failure why = read_small_file(nullptr, td.at(c.name), c.max, &bytes);
    EXPECT_EQ(why.what(), c.kind) << c.name;
    EXPECT_EQ(why.why(), c.why) << c.name;
    if (!why) {
      EXPECT_EQ(bytes, c.bytes) << c.name;
    }
  }
}

// Removing takes only a regular file; a link or a directory of the name
// stays, and so does what the link leads to.
TEST(listing_dir, only_a_regular_file_is_removed) {
  test_dir td;
  td.write("OLD", "listing");
  td.write("target", "keep");
  td.symlink("target", "LINK");
  td.mkdir("DIR");
  EXPECT_FALSE(remove_plain_file(nullptr, td.at("OLD")));
  for (const char* name : {"LINK", "DIR"}) {
    failure why = remove_plain_file(nullptr, td.at(name));
    EXPECT_EQ(why.what(), failure::kind::bad_name) << name;
    EXPECT_EQ(why.why(), "not an ordinary file") << name;
  }
  EXPECT_EQ(remove_plain_file(nullptr, td.at("OLD")).what(), failure::kind::absent);
  EXPECT_EQ(td.list(), "DIR LINK target");
  EXPECT_EQ(td.read("target"), "keep");
}

// A listing that is a list in a directory of its own goes with its
// directory, unless something else is in there; a link or a file of the
// directory's name, or a list that is no regular file, stays.
TEST(listing_dir, list_in_a_directory_of_its_own_is_removed_with_it) {
  test_dir td;
  td.write("ALONE/DESCRIPT.ION", "list");
  td.write("SHARED/DESCRIPT.ION", "list");
  td.write("SHARED/NOTES.TXT", "the sysop's");
  td.write("elsewhere/DESCRIPT.ION", "keep");
  td.symlink("elsewhere", "LINKED");
  td.mkdir("ODD/DESCRIPT.ION");
  td.write("PLAIN", "a file");
  EXPECT_FALSE(remove_file_and_dir(nullptr, td.at("ALONE"), "DESCRIPT.ION"));
  EXPECT_FALSE(remove_file_and_dir(nullptr, td.at("SHARED"), "DESCRIPT.ION"));
  for (const char* name : {"LINKED", "ODD", "PLAIN"}) {
    failure why = remove_file_and_dir(nullptr, td.at(name), "DESCRIPT.ION");
    EXPECT_EQ(why.what(), failure::kind::bad_name) << name;
    EXPECT_EQ(why.why(), "not an ordinary file") << name;
  }
  EXPECT_EQ(remove_file_and_dir(nullptr, td.at("MISSING"), "DESCRIPT.ION").what(), failure::kind::absent);
  EXPECT_EQ(td.list(), "LINKED ODD PLAIN SHARED elsewhere");
  EXPECT_EQ(td.list("SHARED"), "NOTES.TXT");
  EXPECT_EQ(td.read("elsewhere/DESCRIPT.ION"), "keep");
}

// A listing is read back through its link, in pieces that add up to it.
TEST(listing_dir, read_in_pieces_follows_links) {
  test_dir td;
  std::string big(200000, 'x');
  big[123456] = 'y';
  td.write("area/UTILS", big);
  td.symlink("area/UTILS", "UTILS");
  std::string got;
  size_t pieces = 0;
  failure why = read_in_pieces(nullptr, td.at("UTILS"), [&](std::string_view piece) {
    got.append(piece);
    ++pieces;
  });
  EXPECT_FALSE(why) << why.why();
  EXPECT_EQ(got, big);
  EXPECT_GT(pieces, 1u);
  td.mkdir("DIR");
  EXPECT_EQ(read_in_pieces(nullptr, td.at("DIR"), [](std::string_view) {}).why(), "not an ordinary file");
}

}  // namespace
