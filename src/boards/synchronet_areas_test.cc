// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronet's dirs.ini for a small disc, read back as SCFG imports it:
// each section's code by SCFG's own rule, all of them different.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/board_areas.h"
#include "support/area_readers.h"
#include "support/disc_areas.h"

namespace {

// Runs the writer looked up as "synchronet" and checks the dirs.ini and import.sh it leaves in a
// board_setup. One test compares dirs.ini as a whole, parses it again and looks for the matching
// import commands; another reads back only the section codes, for paths that could share one. The
// last compares the problems reported for areas at and just past the field widths.
TEST(synchronet_areas, a_disc) {
  std::vector<board_area> areas = disc_areas();
  // This title has 52 characters: within the 60 of a description but over the 25 of a name. So the
  // description keeps it and the name falls back to the last part of MSDOS/UTILS, which is UTILS
  // and not the listing's UTILS~2.
  areas.push_back({"/bbs/cd1/UTILS~2", "UTILS~2", "MSDOS/UTILS", "Utilities for MS-DOS, the long and the short of them"});
  board_setup setup;
  ASSERT_EQ(area_writer_named("synchronet")(areas, disc_places(), &setup), std::vector<std::string>{});
  const std::string ini = file_of(setup, "dirs.ini");
  EXPECT_EQ(ini,
            "; The file areas of a disc, for SCFG's import of a \"Synchronet *dirs.ini\".\n"
            "; Give the disc's mount point, /media/cdrom/, as the parent directory.\n"
            "\n[CPM]\ndescription=CP/M software\nname=CP/M software\npath=CPM/\n"
            "\n[CPM_UTILS]\ndescription=Utilities for CP/M\nname=Utilities for CP/M\npath=CPM/UTILS/\n"
            "\n[CPM_GAMES]\ndescription=cpm/games\nname=cpm/games\npath=cpm/games/\n"
            "\n[MSDOS_UTILS]\ndescription=Utilities for MS-DOS, the long and the short of them\n"
            "name=UTILS\npath=MSDOS/UTILS/\n");
  std::vector<std::string> faults;
  std::vector<ini_dir> dirs = read_dirs_ini(ini, &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  ASSERT_EQ(dirs.size(), 4u);
  EXPECT_EQ(dirs[1].code, "CPM_UTILS");
  const std::string script = file_of(setup, "import.sh");
  // No space stands between "$prefix" and the quoted code, so the shell joins them into one
  // argument. ${1-} makes the prefix empty when the script is run without one, even under set -u.
  EXPECT_NE(script.find("\nprefix=${1-}\njsexec addfiles.js \"$prefix\"'CPM' '/bbs/cd1/CPM' 33\n"), std::string::npos);
  EXPECT_NE(script.find("\njsexec addfiles.js \"$prefix\"'MSDOS_UTILS' '/bbs/cd1/UTILS~2' 33\n"), std::string::npos);
}

// Paths whose codes SCFG would make alike get codes of their own.
TEST(synchronet_areas, codes_kept_apart) {
  // The first two differ only in case, so the second gets a number. The other two end in the same
  // name, and with all their parts joined they would pass 16 characters (EMULATORS_UNIX_Z80PACK
  // has 22), so the codes expected keep the last two parts.
  std::vector<board_area> areas = {
      {"/l/A", "A", "UTILS", "a"},
      {"/l/B", "B", "utils", "b"},
      {"/l/C", "C", "EMULATORS/UNIX/Z80PACK", "c"},
      {"/l/D", "D", "EMULATORS/DOS/Z80PACK", "d"},
  };
  board_setup setup;
  ASSERT_EQ(area_writer_named("synchronet")(areas, disc_places(), &setup), std::vector<std::string>{});
  std::vector<std::string> faults;
  std::vector<ini_dir> dirs = read_dirs_ini(file_of(setup, "dirs.ini"), &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  std::vector<std::string> codes;
  for (const ini_dir& d : dirs) codes.push_back(d.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"UTILS", "UTILS_2", "UNIX_Z80PACK", "DOS_Z80PACK"}));
}

TEST(synchronet_areas, what_does_not_fit) {
  // Each case breaks one limit at most. A title over 25 characters hands the name over to the last
  // part of the path, so the 61-character title is reported once, its name being "A". The long
  // paths have a short title, which serves as the name, and their closing slash counts: 99
  // characters and the slash make 100.
  struct {
    const char* what;
    board_area area;
    std::vector<std::string> problems;
  } cases[] = {
      {"a 60-character title", {"/l/A", "A", "A", std::string(60, 't')}, {}},
      {"a 61-character title", {"/l/A", "A", "A", std::string(61, 't')},
       {"dirs.ini: the title '" + std::string(61, 't') + "' has 61 characters, its field 60"}},
      {"a long title and a long name", {"/l/A", "A", std::string(26, 'n'), std::string(30, 't')},
       {"dirs.ini: the name '" + std::string(26, 'n') + "' has 26 characters, its field 25"}},
      {"a 100-character path", {"/l/A", "A", std::string(99, 'p'), "t"}, {}},
      {"a 101-character path", {"/l/A", "A", std::string(100, 'p'), "t"},
       {"dirs.ini: the path '" + std::string(100, 'p') + "/' has 101 characters, its field 100"}},
  };
  for (const auto& c : cases) {
    board_setup setup;
    EXPECT_EQ(area_writer_named("synchronet")({c.area}, disc_places(), &setup), c.problems) << c.what;
  }
}

}  // namespace
