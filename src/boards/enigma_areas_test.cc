// SPDX-License-Identifier: GPL-3.0-or-later
// ENiGMA's FILEBONE.NA for a small disc, read back as its import reads
// it, and the scan of each area under the tag the import gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "support/area_readers.h"
#include "support/disc_areas.h"

namespace {

// Two areas are added to the disc's three so that one run covers a CP437 letter, two titles with
// one tag, and a title that leaves no tag.
TEST(enigma_areas, a_disc) {
  std::vector<board_area> areas = disc_areas();
  // "Utilities for CP/M" loses its slash in the tag, so both titles come to utilities_for_cpm
  // though they differ as text. The later area gets the number: "Utilities for CPM 2".
  areas.push_back({"/bbs/cd1/UTILS~2/DESCRIPT.ION", "UTILS~2", "MSDOS/UTILS", "Utilities for CPM"});
  // Each asterisk is dropped from the tag, which leaves it empty, so the area's path "X" takes the
  // title's place.
  areas.push_back({"/bbs/cd1/X/DESCRIPT.ION", "X", "X", "***"});
  areas[0].title = "Caf\x82 programs";  // CP437's é
  board_setup setup;
  ASSERT_EQ(area_writer_named("enigma")(areas, disc_places(), &setup), std::vector<std::string>{});
  const std::string na = file_of(setup, "FILEBONE.NA");
  // The directories come from the mount and the area's path on the disc, not from the listing's
  // name: UTILS~2 appears nowhere here.
  EXPECT_EQ(na,
            "Area /media/cdrom/CPM 0 ! Cafe programs\r\n"
            "Area /media/cdrom/CPM/UTILS 0 ! Utilities for CP/M\r\n"
            "Area /media/cdrom/cpm/games 0 ! cpm/games\r\n"
            "Area /media/cdrom/MSDOS/UTILS 0 ! Utilities for CPM 2\r\n"
            "Area /media/cdrom/X 0 ! X\r\n");
  std::vector<std::string> faults;
  auto read = read_filebone_na(na, &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(read.size(), 5u);
  const std::string script = file_of(setup, "import.sh");
  // The import has to come before the scans, which name areas by the tags it makes. The tag of
  // "cpm/games" is cpmgames, since the slash is dropped and parts no words.
  EXPECT_NE(script.find("\n./oputil.js fb import-areas '/var/bbs/cd1/FILEBONE.NA' --type na\n"
                        "./oputil.js fb scan 'cafe_programs' --desc-file '/bbs/cd1/CPM'\n"
                        "./oputil.js fb scan 'utilities_for_cpm' --desc-file '/bbs/cd1/UTILS~1'\n"
                        "./oputil.js fb scan 'cpmgames' --desc-file '/bbs/cd1/GAMES'\n"
                        "./oputil.js fb scan 'utilities_for_cpm_2' --desc-file '/bbs/cd1/UTILS~2/DESCRIPT.ION'\n"
                        "./oputil.js fb scan 'x' --desc-file '/bbs/cd1/X/DESCRIPT.ION'\n"),
            std::string::npos)
      << script;
}

// Areas of one title are numbered on, each number once.
TEST(enigma_areas, many_areas_of_one_title) {
  std::vector<board_area> areas;
  for (const char* rel : {"A", "B", "C", "D"}) areas.push_back({std::string("/l/") + rel, rel, rel, "Files"});
  // "Files 2" is already taken by the second area when this one is reached. It is a base title of
  // its own, whose numbers start at 2, hence "Files 2 2" and not "Files 5".
  areas.push_back({"/l/E", "E", "E", "Files 2"});
  board_setup setup;
  ASSERT_EQ(area_writer_named("enigma")(areas, disc_places(), &setup), std::vector<std::string>{});
  EXPECT_EQ(file_of(setup, "FILEBONE.NA"),
            "Area /media/cdrom/A 0 ! Files\r\nArea /media/cdrom/B 0 ! Files 2\r\nArea /media/cdrom/C 0 ! Files 3\r\n"
            "Area /media/cdrom/D 0 ! Files 4\r\nArea /media/cdrom/E 0 ! Files 2 2\r\n");
}

// The import takes a directory for one word: a blank in it is named.
TEST(enigma_areas, a_directory_with_a_blank) {
  std::vector<board_area> areas = disc_areas();
  // Only the second area is spoilt; the other two would pass by themselves.
  areas[1].rel = "CPM/MY UTILS";
  board_setup setup;
  EXPECT_EQ(area_writer_named("enigma")(areas, disc_places(), &setup),
            std::vector<std::string>{"FILEBONE.NA: the directory '/media/cdrom/CPM/MY UTILS' holds a blank "
                                     "or is not UTF-8, which the import cannot read"});
  // One refused area is enough to leave the setup without files, so a partial FILEBONE.NA is never
  // handed over.
  EXPECT_TRUE(setup.files.empty());
}

}  // namespace
