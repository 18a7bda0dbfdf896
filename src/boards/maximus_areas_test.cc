// SPDX-License-Identifier: GPL-3.0-or-later
// Maximus' FILEAREA.CTL for a small disc, read back as SILT reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "support/area_readers.h"
#include "support/disc_areas.h"

namespace {

// The area names come from the directories and not the titles, so changing the first title leaves
// its name CPM.
TEST(maximus_areas, a_disc) {
  std::vector<board_area> areas = disc_areas();
  // Each of the two characters turns into one blank beside the blank already there, which gives
  // the double blanks in "CP/M  100  public domain".
  areas[0].title = "CP/M; 100% public domain";  // SILT would end the line at both
  board_setup setup;
  ASSERT_EQ(area_writer_named("maximus")(areas, disc_places(), &setup), std::vector<std::string>{});
  const std::string ctl = file_of(setup, "FILEAREA.CTL");
  EXPECT_EQ(ctl,
            "% The file areas of a disc: add them to filearea.ctl.\n"
            "\nFileArea CPM\n        Desc CP/M  100  public domain\n        Download /media/cdrom/CPM/\n"
            "        FileList /bbs/cd1/CPM\n        Type CD DateList\nEnd FileArea\n"
            "\nFileArea CPM_UTILS\n        Desc Utilities for CP/M\n        Download /media/cdrom/CPM/UTILS/\n"
            "        FileList /bbs/cd1/UTILS~1\n        Type CD DateList\nEnd FileArea\n"
            "\nFileArea CPM_GAMES\n        Desc cpm/games\n        Download /media/cdrom/cpm/games/\n"
            "        FileList /bbs/cd1/GAMES\n        Type CD DateList\nEnd FileArea\n");
  std::vector<std::string> faults;
  auto read = read_filearea_ctl(ctl, &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]["desc"], "CP/M  100  public domain");
  EXPECT_EQ(read[1]["filelist"], "/bbs/cd1/UTILS~1");
  EXPECT_EQ(read[2]["type"], "CD DateList");
  const std::string script = file_of(setup, "import.sh");
  // `silt` compiles the areas before `fb` is run on each by name, so the order of these lines
  // matters.
  EXPECT_NE(script.find("\nsilt max\nfb 'CPM'\nfb 'CPM_UTILS'\nfb 'CPM_GAMES'\n"), std::string::npos);
}

// A path that SILT would cut is named, and nothing is made.
TEST(maximus_areas, a_path_it_would_cut) {
  std::vector<board_area> areas = disc_areas();
  // A "%" in a title may become a blank, but in a path that would name another directory, so the
  // writer reports it instead.
  areas[2].rel = "cpm/100%";
  board_setup setup;
  // The path in the message ends in "/" because the check runs on the finished Download value. It
  // stops at a path's first bad character, so each path is reported at most once.
  EXPECT_EQ(area_writer_named("maximus")(areas, disc_places(), &setup),
            std::vector<std::string>{"FILEAREA.CTL: the path '/media/cdrom/cpm/100%/' holds a character that ends a control line"});
  EXPECT_TRUE(setup.files.empty());
}

}  // namespace
