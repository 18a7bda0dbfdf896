// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a small disc onto each board.  Each board's listing is read
// back by a re-creation of that board's importer, its area definitions by
// the board's rules for them; the names and sizes a board would misread
// are named, not written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/area_readers.h"
#include "support/image_authoring.h"
#include "support/board_importers.h"
#include "support/listing_text.h"
#include "support/run_program.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

// The disc: one directory, a title for it, and a DESCRIPT.ION with a file of a
// size wider than the size column, a name with an "&", one of 13
// characters and a file the disc lacks.
void make_disc(const test_dir& td, bool odd_files = true) {
  const std::string cpm = "CPM";
  struct file {
    const char* name;
    long long size;
    int year, month, day;
  } files[] = {
      {"FOO.ZIP", 1234, 1993, 1, 15},
      {"BIG.ISO", 123456789, 2005, 3, 2},
      {"ASM&DOS1.DOC", 10, 1994, 6, 30},
      {"LONGNAME.TEXT", 5, 1996, 12, 31},
  };
  for (const file& f : files) {
    if (!odd_files && (f.size > 99'999'999 || std::string(f.name).size() > 12)) continue;
    std::string rel = "cd/" + cpm + "/" + f.name;
    td.write(rel, "");
    ASSERT_EQ(truncate(td.at(rel).c_str(), f.size), 0);
    td.touch_utc(rel, f.year, f.month, f.day, 12, 0, 0);
  }
  std::string list = "FOO.ZIP Test archive with a description long enough to wrap onto a second row\r\n";
  if (odd_files) list += "BIG.ISO A big one\r\n";
  list += "ASM&DOS1.DOC An ampersand\r\nGONE.ZIP Not on the disc\r\n";
  if (odd_files) list += "LONGNAME.TEXT Long name\r\n";
  td.write("cd/" + cpm + "/DESCRIPT.ION", list);
  td.write("cd/DIRS.TXT", "CPM   <DIR>   CP/M software\r\n");
}

const std::string dir_head =
    "Filename       Size      Date    Description of File Contents\r\n"
    "============ ========  ========  ============================================";

const imported_entry foo{"FOO.ZIP", "Test archive with a description long enough\nto wrap onto a second row"};
const imported_entry big{"BIG.ISO", "A big one"};
const imported_entry amp{"ASM&DOS1.DOC", "An ampersand"};
const imported_entry gone{"GONE.ZIP", "Not on the disc"};
const imported_entry long_name{"LONGNAME.TEXT", "Long name"};

struct board_case {
  const char* board;
  std::string listing;  // below the listing prefix
  std::string bytes;
  std::vector<imported_entry> (*import)(const std::string&, std::vector<std::string>*);
  std::vector<imported_entry> entries;  // as the importer takes them
  std::vector<std::string> refused;     // the names the run says it left out
};

const board_case board_cases[] = {
    {"icyboard", "CPM",
     dir_head +
         "\r\nFOO.ZIP          1234  01-15-93  Test archive with a description long enough"
         "\r\n                               | to wrap onto a second row"
         "\r\nBIG.ISO     123456789  03-02-05  A big one"
         "\r\nASM&DOS1.DOC       10  06-30-94  An ampersand"
         "\r\nGONE.ZIP            0  OFF-LINE  Not on the disc",
     icbfile_import, {foo, big, amp, gone}, {"LONGNAME.TEXT"}},
    {"synchronet", "CPM",
     "FOO.ZIP          1234  01-15-93  Test archive with a description long enough"
     "\r\n                               | to wrap onto a second row"
     "\r\nBIG.ISO     123456789  03-02-05  A big one"
     "\r\nGONE.ZIP            0  OFF-LINE  Not on the disc"
     "\r\nLONGNAME.TEXT       5  12-31-96  Long name\r\n",
     addfiles_import, {foo, big, gone, long_name}, {"ASM&DOS1.DOC"}},
    {"maximus", "CPM",
     "FOO.ZIP          1234  01-15-93  Test archive with a description long enough"
     "\r\n                               | to wrap onto a second row"
     "\r\nBIG.ISO      123456789  03-02-05  A big one"
     "\r\nASM&DOS1.DOC       10  06-30-94  An ampersand"
     "\r\nGONE.ZIP            0  Not on the disc\r\n",
     fb_import, {foo, big, amp, gone}, {"LONGNAME.TEXT"}},
    {"enigma", "CPM/DESCRIPT.ION",
     "FOO.ZIP Test archive with a description long enough\\nto wrap onto a second row\x04\xC2\r\n"
     "BIG.ISO A big one\x04\xC2\r\n"
     "ASM&DOS1.DOC An ampersand\x04\xC2\r\n"
     "GONE.ZIP Not on the disc\x04\xC2\r\n"
     "LONGNAME.TEXT Long name\x04\xC2\r\n",
     enigma_import, {foo, big, amp, gone, long_name}, {}},
};

// Maximus joins a row to its entry with a blank.
std::vector<imported_entry> joined_rows(std::vector<imported_entry> entries) {
  for (imported_entry& e : entries)
    for (char& c : e.desc)
      if (c == '\n') c = ' ';
  return entries;
}

TEST(boards, each_board_reads_its_listing) {
  for (const board_case& c : board_cases) {
    test_dir td;
    make_disc(td);
    td.mkdir("out");
    td.mkdir("board");
    run_result r = zentraf({"--board", c.board, "--board-dir", td.at("board"), "--mount", "/media/cdrom",
                            "--lists=DESCRIPT.ION", td.at("cd"), td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << c.board << r.out;
    const std::string listing = td.read("out/" + c.listing);
    EXPECT_EQ(listing, c.bytes) << c.board;
    std::vector<std::string> faults;
    std::vector<imported_entry> entries = c.import(listing, &faults);
    EXPECT_EQ(faults, std::vector<std::string>{}) << c.board;
    EXPECT_EQ(entries, std::string(c.board) == "maximus" ? joined_rows(c.entries) : c.entries) << c.board;
    for (const std::string& name : c.refused)
      EXPECT_NE(r.out.find("zentraf: " + td.at("cd") + "/CPM/" + name + ": not listed: "), std::string::npos)
          << c.board << r.out;
    EXPECT_TRUE(td.exists("board/import.sh")) << c.board;
  }
}

// Each board's area definitions of the same disc, read by the board's
// rules, and the import line that takes the listing in.
TEST(boards, each_board_gets_its_areas) {
  test_dir td;
  make_disc(td, false);
  for (const char* board : {"pcboard", "icyboard", "synchronet", "maximus", "enigma"}) {
    td.mkdir(std::string("out-") + board);
    td.mkdir(std::string("board-") + board);
    run_result r = zentraf({"-q", "--board", board, "--board-dir", td.at(std::string("board-") + board),
                            "--dos-drive", "g:", "--dos-prefix", "C:\\PCB\\DIR\\CD1\\", "--mount", "/media/cdrom",
                            "--lists=DESCRIPT.ION", td.at("cd"), td.at(std::string("out-") + board) + "/", "17"});
    EXPECT_EQ(r.status, 0) << board << r.out;
  }
  const std::string listing_dir = td.at("out-");
  std::vector<std::string> faults;

  auto records = read_dir_lst(td.read("board-pcboard/DIR.LST"), &faults);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].dir_path, "C:\\PCB\\DIR\\CD1\\CPM");
  EXPECT_EQ(records[0].dsk_path, "G:\\CPM\\");
  EXPECT_EQ(records[0].dir_desc, "CP/M software");
  EXPECT_EQ(read_dlpath_lst(td.read("board-pcboard/DLPATH.LST"), &faults), std::vector<std::string>{"G:\\CPM\\"});

  auto toml = read_dir_toml(td.read("board-icyboard/dir.toml"), &faults);
  ASSERT_EQ(toml.size(), 1u);
  EXPECT_EQ(toml[0]["name"], "CP/M software");
  EXPECT_EQ(toml[0]["path"], "/media/cdrom/CPM");
  EXPECT_EQ(toml[0]["metadata_path"], td.at("board-icyboard") + "/CPM");
  EXPECT_NE(td.read("board-icyboard/import.sh")
                .find("\nicbfile import '" + td.at("board-icyboard") + "/dir.toml' '" + listing_dir +
                      "icyboard/CPM' --area 0\n"),
            std::string::npos);

  auto ini = read_dirs_ini(td.read("board-synchronet/dirs.ini"), &faults);
  ASSERT_EQ(ini.size(), 1u);
  EXPECT_EQ(ini[0].code, "CPM");
  EXPECT_EQ(ini[0].path, "CPM/");
  EXPECT_NE(td.read("board-synchronet/import.sh")
                .find("\njsexec addfiles.js \"$prefix\"'CPM' '" + listing_dir + "synchronet/CPM' 33\n"),
            std::string::npos);

  auto ctl = read_filearea_ctl(td.read("board-maximus/FILEAREA.CTL"), &faults);
  ASSERT_EQ(ctl.size(), 1u);
  EXPECT_EQ(ctl[0]["download"], "/media/cdrom/CPM/");
  EXPECT_EQ(ctl[0]["filelist"], listing_dir + "maximus/CPM");
  EXPECT_EQ(ctl[0]["type"], "CD DateList");

  auto na = read_filebone_na(td.read("board-enigma/FILEBONE.NA"), &faults);
  ASSERT_EQ(na.size(), 1u);
  EXPECT_EQ(na[0].dir, "/media/cdrom/CPM");
  EXPECT_EQ(na[0].title, "CP/M software");
  EXPECT_NE(td.read("board-enigma/import.sh")
                .find("\n./oputil.js fb scan 'cpm_software' --desc-file '" + listing_dir +
                      "enigma/CPM/DESCRIPT.ION'\n"),
            std::string::npos);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// The default writes what it always wrote, and no definitions; a tree's
// own path is where a Linux board finds it unless --mount says otherwise.
TEST(boards, the_default_and_the_mount) {
  test_dir td;
  make_disc(td);
  td.mkdir("out");
  td.mkdir("board");
  // A size wider than its field reaches into the blanks before it; a name
  // of 13 characters is named, not written.
  run_result r = zentraf({"--lists=DESCRIPT.ION", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0);
  const std::string plain = td.read("out/CPM");
  EXPECT_EQ(plain, dir_head +
                       "\r\nFOO.ZIP          1234  01-15-93  Test archive with a description long enough"
                       "\r\n                               | to wrap onto a second row"
                       "\r\nBIG.ISO     123456789  03-02-05  A big one"
                       "\r\nASM&DOS1.DOC       10  06-30-94  An ampersand"
                       "\r\nGONE.ZIP            0  OFF-LINE  Not on the disc");
  EXPECT_TRUE(r.out.ends_with("zentraf: " + td.at("cd") + "/CPM/LONGNAME.TEXT: not listed: the board's DIR listing "
                              "holds a name of at most 12 characters; --iso-names gives the disc's DOS names\r\n"))
      << r.out;

  r = zentraf({"-q", "--board", "pcboard", "--board-dir", td.at("board"), "--dos-drive", "G:", "--dos-prefix",
               "C:\\PCB\\", "--lists=DESCRIPT.ION", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(td.read("out/CPM"), plain);

  r = zentraf({"-q", "--board", "maximus", "--board-dir", td.at("board"), "--lists=DESCRIPT.ION", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(td.read("board/FILEAREA.CTL").find("        Download " + td.at("cd") + "/CPM/\n"), std::string::npos);
}

// icy_board looks names up in upper case: a mount in lower case gets one
// warning, with -q too, and the run still succeeds.
TEST(boards, icyboard_warns_of_a_lower_case_mount) {
  test_dir td;
  td.write("cd/cpm/foo.zip", "x");
  td.write("cd/cpm/files.bbs", "FOO.ZIP          Test\r\n");
  td.write("cd/msdos/bar.zip", "x");
  td.write("cd/msdos/files.bbs", "BAR.ZIP          Test\r\n");
  td.mkdir("out");
  run_result r = zentraf({"-q", "--board", "icyboard", "--lists", "files.bbs", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 0);
  const std::string warning = "icyboard looks names up in upper case, and misses those the mount shows in lower case;";
  size_t at = r.out.find(warning);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(warning, at + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("map=off"), std::string::npos);
  r = zentraf({"-q", "--board", "synchronet", "--lists", "files.bbs", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.out, "");
}

// What the command line gets wrong about the board, before anything is
// converted.
TEST(boards, options) {
  test_dir td;
  make_disc(td);
  td.mkdir("out");
  td.write("not-a-dir", "");
  const std::string cd = td.at("cd"), out = td.at("out") + "/";  // no list: nothing would be written
  struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {"no such board", {"--board", "wildcat", cd, out, "17"}, 1,
       refusal("--board takes the name of a board: pcboard, icyboard, synchronet, maximus, enigma, not 'wildcat'")},
      {"no board given", {"--board"}, 1,
       refusal("--board takes the name of a board: pcboard, icyboard, synchronet, maximus, enigma, and none was given")},
      {"a drive without its colon", {"--dos-drive", "G", cd, out, "17"}, 1,
       refusal("--dos-drive takes the disc's drive on the board, such as G:, not 'G'")},
      {"pcboard's areas without DOS paths", {"--board-dir", td.at("out"), cd, out, "17"}, 1,
       refusal("the pcboard area definitions need --dos-drive and --dos-prefix")},
      {"a board directory that is a file", {"-q", "--board", "icyboard", "--board-dir", td.at("not-a-dir"), cd, out, "17"}, 2,
       "Error: cannot use board directory " + td.at("not-a-dir") + ": Not a directory\n"},
  };
  for (const auto& c : cases) {
    run_result r = zentraf(c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.said) << c.what;
    EXPECT_FALSE(td.exists("out/CPM")) << c.what;
  }
}

// A title too wide for DIR.LST is an error naming it; the listings are
// written all the same, and no definition is.
TEST(boards, a_title_too_wide_for_pcboard) {
  test_dir td;
  make_disc(td, false);
  td.write("cd/DIRS.TXT", "CPM   <DIR>   CP/M software for every machine that ever ran it\r\n");
  td.mkdir("out");
  td.mkdir("board");
  run_result r = zentraf({"-q", "--board-dir", td.at("board"), "--dos-drive", "G:", "--dos-prefix", "C:\\PCB\\",
                          "--lists=DESCRIPT.ION", td.at("cd"), td.at("out") + "/", "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: DIR.LST: the title 'CP/M software for every machine that ever ran it' has 48 "
                   "characters, its field 35\n");
  EXPECT_TRUE(td.exists("out/CPM"));
  EXPECT_FALSE(td.exists("board/DIR.LST"));
}

}  // namespace

namespace {

// An image has no path a board could find its files at: a Linux board's
// definitions need --mount; PCBoard's, on its DOS drive, do not.
TEST(boards, an_image_and_its_mount) {
  if (genisoimage_path().empty()) GTEST_SKIP() << no_genisoimage;
  test_dir td;
  make_disc(td, false);
  author_image(td.at("cd"), td.at("cd.iso"), {});
  td.mkdir("out");
  td.mkdir("board");
  const std::string iso = td.at("cd.iso"), out = td.at("out") + "/", board = td.at("board");
  run_result r = zentraf({"-q", "--board", "icyboard", "--board-dir", board, "--lists=DESCRIPT.ION", iso, out, "17"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: " + iso + " is no directory: --mount says where the board finds the disc\n");
  EXPECT_EQ(td.list("out"), "");
  r = zentraf({"-q", "--board", "icyboard", "--board-dir", board, "--mount", "/media/cdrom/", "--lists=DESCRIPT.ION", iso, out, "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(td.read("board/dir.toml").find("\npath = \"/media/cdrom/CPM\"\n"), std::string::npos);
  r = zentraf({"-q", "--board-dir", board, "--dos-drive", "G:", "--dos-prefix", "C:\\PCB\\", "--lists=DESCRIPT.ION", iso, out, "17"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(td.exists("board/DIR.LST"));
}

}  // namespace

namespace {

// import.sh run by the shell, with the board's commands stood in for by
// scripts that write out their arguments: each path arrives whole, and
// nothing in a name runs.
TEST(boards, import_sh_passes_each_path_whole) {
  test_dir td;
  make_disc(td, false);
  const std::string odd = "it's $(touch RAN) `touch RAN` \"x\"";
  td.mkdir("out/" + odd);
  td.mkdir("board");
  td.mkdir("bin");
  for (const char* tool : {"icbfile", "jsexec"}) {
    td.write(std::string("bin/") + tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$ARGS\"\n");
    td.chmod(std::string("bin/") + tool, 0755);
  }
  const std::string prefix = td.at("out/" + odd) + "/";
  struct {
    const char* board;
    std::vector<std::string> args;  // as the tool gets them
  } cases[] = {
      {"icyboard", {"import", td.at("board") + "/dir.toml", prefix + "CPM", "--area", "0"}},
      {"synchronet", {"addfiles.js", "PRE_CPM", prefix + "CPM", "33"}},
  };
  for (const auto& c : cases) {
    run_result r = zentraf({"-q", "--board", c.board, "--board-dir", td.at("board"), "--lists=DESCRIPT.ION",
                            td.at("cd"), prefix, "17"});
    ASSERT_EQ(r.status, 0) << c.board << r.out;
    td.write("args", "");
    run_options opt;
    opt.argv0 = "sh";
    opt.cwd = td.at("out");
    std::string env = "PATH=" + td.at("bin") + ":/usr/bin:/bin ARGS=" + td.at("args");
    r = run_program("/usr/bin/env", {"sh", "-c", env + " sh " + td.at("board") + "/import.sh PRE_"}, opt);
    EXPECT_EQ(r.status, 0) << c.board << r.out << r.err;
    std::string want;
    for (const std::string& a : c.args) want += a + "\n";
    EXPECT_EQ(td.read("args"), want) << c.board;
    EXPECT_FALSE(td.exists("out/RAN")) << c.board;
  }
}

}  // namespace
