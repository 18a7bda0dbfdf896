// SPDX-License-Identifier: GPL-3.0-or-later
// icy_board's dir.toml for a small disc, read back by the board's rules,
// and the icbfile line of each area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "support/area_readers.h"
#include "support/disc_areas.h"

namespace {

// Checks the text byte for byte first, then reads it back, so that both the layout and the
// escaping are held to the reader's rules.
TEST(icyboard_areas, a_disc) {
  std::vector<board_area> areas = disc_areas();
  // The quotes must come out as \" inside the TOML string, and the byte 0x84 as C3 A4. The title
  // is converted from CP437, while paths are written as they are.
  areas[0].title = "CP/M \"software\" \x84";  // a quote and CP437's ä
  board_setup setup;
  ASSERT_EQ(area_writer_named("icyboard")(areas, disc_places(), &setup), std::vector<std::string>{});
  const std::string toml = file_of(setup, "dir.toml");
  EXPECT_EQ(toml,
            "# The file areas of a disc, for a conference's dir_file.  The files stay on\n"
            "# the disc; each area keeps its database beside its metadata_path.\n"
            "\n[[area]]\nname = \"CP/M \\\"software\\\" \xC3\xA4\"\npath = \"/media/cdrom/CPM\"\n"
            "metadata_path = \"/var/bbs/cd1/CPM\"\npassword = \"\"\nsort_order = \"NoSort\"\n"
            "sort_direction = \"Ascending\"\n"
            "\n[[area]]\nname = \"Utilities for CP/M\"\npath = \"/media/cdrom/CPM/UTILS\"\n"
            "metadata_path = \"/var/bbs/cd1/UTILS~1\"\npassword = \"\"\nsort_order = \"NoSort\"\n"
            "sort_direction = \"Ascending\"\n"
            "\n[[area]]\nname = \"cpm/games\"\npath = \"/media/cdrom/cpm/games\"\n"
            "metadata_path = \"/var/bbs/cd1/GAMES\"\npassword = \"\"\nsort_order = \"NoSort\"\n"
            "sort_direction = \"Ascending\"\n");
  std::vector<std::string> faults;
  auto read = read_dir_toml(toml, &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  // The entries are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]["name"], "CP/M \"software\" \xC3\xA4");
  EXPECT_EQ(read[2]["path"], "/media/cdrom/cpm/games");

  const std::string script = file_of(setup, "import.sh");
  // `--area` counts from 0 in the order of the [[area]] blocks, so 1 is the second area, UTILS~1.
  EXPECT_NE(script.find("\nicbfile import '/var/bbs/cd1/dir.toml' '/bbs/cd1/UTILS~1' --area 1\n"),
            std::string::npos);
  // The expected line is 65 characters with its newline; comparing the tail shows that nothing
  // follows the last area's import.
  EXPECT_EQ(script.substr(script.size() - 65), "icbfile import '/var/bbs/cd1/dir.toml' '/bbs/cd1/GAMES' --area 2\n");
}

// A path TOML cannot hold is named, and nothing is made.
TEST(icyboard_areas, a_path_not_in_utf8) {
  std::vector<board_area> areas = disc_areas();
  // 0xE4 announces two more bytes and the path ends there, so `is_utf8` refuses it.
  areas[1].rel = "CPM/\xE4";
  board_setup setup;
  // The area's metadata path is built from the listing's name, which is still ASCII, so only the
  // disc path is reported.
  EXPECT_EQ(area_writer_named("icyboard")(areas, disc_places(), &setup),
            std::vector<std::string>{"dir.toml: the path '/media/cdrom/CPM/\xE4' is not UTF-8, which TOML cannot hold"});
  // The first and third areas are valid, yet no file is set once there is a problem.
  EXPECT_TRUE(setup.files.empty());
}

}  // namespace
