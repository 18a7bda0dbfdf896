// SPDX-License-Identifier: GPL-3.0-or-later
// PCBoard's DIR.LST and DLPATH.LST for a small disc, read back by the
// board's rules, and each field that does not fit named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "support/area_readers.h"
#include "support/disc_areas.h"

namespace {

using namespace std::string_literals;

// Runs the writer looked up as "pcboard" on sample areas and checks what it leaves in a
// board_setup. The first test compares DIR.LST and DLPATH.LST byte for byte, then parses both and
// matches their directories in order. The second gives the writer one area at a time, at or just
// past a field's width or with a name DOS cannot open, and expects either files or problems, not
// both.
TEST(pcboard_areas, a_disc) {
  board_setup setup;
  ASSERT_EQ(area_writer_named("pcboard")(disc_areas(), disc_places(), &setup), std::vector<std::string>{});
  const std::string dir_lst = file_of(setup, "DIR.LST");
  // Each record is 96 bytes: 30 for the listing path, 30 for the directory, 35 for the title,
  // padded with spaces, then a NUL. The s suffix keeps the NULs in the string; a plain literal
  // compared with a std::string would end at the first one.
  EXPECT_EQ(dir_lst,
            "C:\\PCB\\DIR\\CD1\\CPM            G:\\CPM\\                       "
            "CP/M software                      \0"
            "C:\\PCB\\DIR\\CD1\\UTILS~1        G:\\CPM\\UTILS\\                 "
            "Utilities for CP/M                 \0"
            "C:\\PCB\\DIR\\CD1\\GAMES          G:\\CPM\\GAMES\\                 "
            "cpm/games                          \0"s);
  EXPECT_EQ(file_of(setup, "DLPATH.LST"), "G:\\CPM\\\r\nG:\\CPM\\UTILS\\\r\nG:\\CPM\\GAMES\\\r\n");

  // Both readers are given this one list, so the check after them covers both files.
  std::vector<std::string> faults;
  std::vector<dir_lst_record> records = read_dir_lst(dir_lst, &faults);
  std::vector<std::string> dl = read_dlpath_lst(file_of(setup, "DLPATH.LST"), &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].dir_path, "C:\\PCB\\DIR\\CD1\\UTILS~1");
  EXPECT_EQ(records[1].dir_desc, "Utilities for CP/M");
  EXPECT_EQ(records[1].sort_type, 0);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].dsk_path, dl[i]) << i;
  // The script counts directories from 1, so records[1] is DIR 2 there.
  EXPECT_NE(file_of(setup, "import.sh").find("# DIR 2: C:\\PCB\\DIR\\CD1\\UTILS~1 lists G:\\CPM\\UTILS\\\n"),
            std::string::npos);
}

// A field is filled to its last byte; one byte more is an error naming
// the path or title, and no file is made.
TEST(pcboard_areas, what_does_not_fit) {
  struct {
    const char* what;
    std::string prefix;
    board_area area;
    std::vector<std::string> problems;
  } cases[] = {
      {"a 30-character listing path", "C:\\PCB\\FILES\\CDROM\\DISC01\\",
       {"/l/UTIL", "UTIL", "UTIL", "Utilities"}, {}},
      {"a 31-character listing path", "C:\\PCB\\FILES\\CDROM\\DISC01\\",
       {"/l/UTILS", "UTILS", "UTILS", "Utilities"},
       {"DIR.LST: the listing 'C:\\PCB\\FILES\\CDROM\\DISC01\\UTILS' has 31 characters, its field 30"}},
      {"a 30-character directory", "C:\\L\\",
       {"/l/X", "X", "EMULATOR/UNIX/Z80PACK/CPMS", "t"}, {}},
      {"a 31-character directory", "C:\\L\\",
       {"/l/X", "X", "EMULATOR/UNIX/Z80PACK/CPMSI", "t"},
       {"DIR.LST: the directory 'G:\\EMULATOR\\UNIX\\Z80PACK\\CPMSI\\' has 31 characters, its field 30"}},
      {"a 35-character title", "C:\\L\\", {"/l/X", "X", "X", std::string(35, 't')}, {}},
      {"a 36-character title", "C:\\L\\", {"/l/X", "X", "X", std::string(36, 't')},
       {"DIR.LST: the title '" + std::string(36, 't') + "' has 36 characters, its field 35"}},
      {"a long name on the disc", "C:\\L\\", {"/l/X", "X", "cpm/utilities", "t"},
       {"DIR.LST: the directory 'cpm/utilities' holds a name DOS cannot open"}},
      {"a listing name DOS cannot open", "C:\\L\\", {"/l/utilities", "utilities", "UT", "t"},
       {"DIR.LST: the listing 'C:\\L\\utilities' is no name DOS can open"}},
  };
  for (const auto& c : cases) {
    board_places at = disc_places();
    at.dos_prefix = c.prefix;
    // New for each case, or the files of a case that fits would still be there when the next one,
    // which must make none, is checked.
    board_setup setup;
    EXPECT_EQ(area_writer_named("pcboard")({c.area}, at, &setup), c.problems) << c.what;
    EXPECT_EQ(setup.files.empty(), !c.problems.empty()) << c.what;
  }
}

}  // namespace
