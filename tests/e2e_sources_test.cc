// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: discs that describe their files in other list files, or only
// inside their archives.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archives.h"
#include "support/image_authoring.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// Builds small discs in temporary directories, runs the zentraf program on them and compares exit
// status, screen output and listing files byte for byte. One group of tests puts list files of
// several forms beside the same two files. The other has no lists and takes descriptions from
// inside archives, read from a directory and, where genisoimage is found, from an image of it.
// Expected lines take archive sizes from the files just written, so a disc must be made before its
// expected text is built.
const std::string diz = "Great Tool v1.0\r\nDoes great things for every file of a disc, and more besides\r\n";
// The two DIZ lines are joined by one blank and then wrapped between words: the first row ends
// after 43 characters, and " file" would have made it 48.
const std::string diz_rows = "Great Tool v1.0 Does great things for every" + cont + "file of a disc, and more besides";

// TOOL.ZIP (with a DIZ) and PLAIN.TXT in `dir`, both dated 15 January 1993.
void make_files(const test_dir& td, const std::string& dir) {
  td.write(dir + "/TOOL.ZIP", zip_archive({{"FILE_ID.DIZ", diz}, {"TOOL.EXE", "MZ"}}));
  // The date is set after the write, since writing renews the modification time that the listing
  // shows.
  td.touch(dir + "/TOOL.ZIP", 1993, 1, 15);
  td.write(dir + "/PLAIN.TXT", "plain");
  td.touch(dir + "/PLAIN.TXT", 1993, 1, 15);
}

// Everything up to the description: the name filled to 13 columns, the size right-aligned in 8,
// then the date. The size is read back from the archive, so it need not be known here. It must
// have at most 8 digits, because the unsigned subtraction would wrap beyond that.
std::string tool_line(const test_dir& td, const std::string& dir) {
  std::string size = std::to_string(td.read(dir + "/TOOL.ZIP").size());
  return "\r\nTOOL.ZIP     " + std::string(8 - size.size(), ' ') + size + "  01-15-93  ";
}
const std::string plain_line = "\r\nPLAIN.TXT           5  01-15-93  ";

// Each list form, and the options that choose among them, on a disc of one
// directory D that holds TOOL.ZIP and PLAIN.TXT.
TEST(list_sources, each_form_of_list) {
  // In the auto case the list gives its own size, 379, but the listing is expected to show the
  // archive's real one.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lists;  // file in D, its text
    std::vector<std::string> options;
    // With --all-files the expected order is by name, so PLAIN.TXT comes before the "@".
    std::string want;  // the listing after its header, TOOL.ZIP's line as "@"
    // Counted from 0: "TOOL.ZIP" and five blanks fill columns 0 to 12, so "A tool" starts at 13.
    const char* col = "13";
  } cases[] = {
      {"00_INDEX.TXT read as FILES.BBS", {{"00_INDEX.TXT", "TOOL.ZIP     A tool\r\nPLAIN.TXT    Text\r\n"}},
       {"--lists", "00_INDEX.TXT"}, "@A tool" + plain_line + "Text"},
      {"00-index.txt, any case", {{"00-index.txt", "tool.zip     A tool\n"}},
       {"--lists", "FILES.BBS,00-INDEX.TXT"}, "@A tool"},
      {"00-INDEX.TXT with name, size, date, description, column auto",
       {{"00-INDEX.TXT", "tool.zip     379  01-15-93  A tool\r\nplain.txt      5  01-15-93  Text\r\n"}},
       {"--lists", "00-INDEX.TXT"}, "@A tool" + plain_line + "Text", "auto"},
      {"DESCRIPT.ION, column auto unused", {{"DESCRIPT.ION", "tool.zip A tool\r\n"}}, {"--lists", "DESCRIPT.ION"},
       "@A tool", "auto"},
      {"DESCRIPT.ION", {{"DESCRIPT.ION", "tool.zip A tool\r\n\"PLAIN.TXT\" Text\\nin two\x04\xc2\r\n"}},
       {"--lists", "descript.ion"}, "@A tool" + plain_line + "Text in two"},
      {"the first name held wins",
       {{"FILES.BBS", "TOOL.ZIP     From FILES.BBS\n"}, {"DESCRIPT.ION", "TOOL.ZIP From DESCRIPT.ION\n"}},
       {"--lists", "DESCRIPT.ION,FILES.BBS"}, "@From DESCRIPT.ION"},
      {"without --lists DESCRIPT.ION is not read",
       {{"FILES.BBS", "TOOL.ZIP     From FILES.BBS\n"}, {"DESCRIPT.ION", "TOOL.ZIP From DESCRIPT.ION\n"}},
       {}, "@From FILES.BBS"},
      {"--diz fills an empty or blank description", {{"FILES.BBS", "TOOL.ZIP            \nPLAIN.TXT\n"}}, {"--diz"},
       "@" + diz_rows + plain_line},
      {"--diz leaves a given one", {{"FILES.BBS", "TOOL.ZIP     Mine\n"}}, {"--diz"}, "@Mine"},
      {"--diz within --rows", {{"DESCRIPT.ION", "TOOL.ZIP\n"}}, {"--lists", "DESCRIPT.ION", "--diz", "--rows", "1"},
       "@Great Tool v1.0 Does great things for every"},
      {"--all-files without --diz", {}, {"--all-files"}, plain_line + "@"},
      {"--all-files with --diz", {}, {"--all-files", "--diz"}, plain_line + "@" + diz_rows},
      {"--all-files is for a directory without a list", {{"FILES.BBS", "TOOL.ZIP     Listed\n"}},
       {"--all-files"}, "@Listed"},
  };
  for (const auto& c : cases) {
    test_dir td;
    make_files(td, "cd/D");
    for (const auto& [name, text] : c.lists) td.write("cd/D/" + name, text);
    td.mkdir("out");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", td.at("cd"), td.at("out") + "/", c.col});
    run_result r = zentraf(args);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    std::string want = c.want;
    // Each pass searches from the start again; this ends because the text put in holds no "@"
    // itself.
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, tool_line(td, "cd/D"));
    EXPECT_EQ(td.read("out/D"), listing_head + want) << c.name;
  }
}

TEST(list_sources, bad_list_names_get_the_usage_text) {
  test_dir td;
  make_files(td, "cd/D");
  td.mkdir("out");
  // In turn: no name at all, an empty name after the last comma, a path instead of a bare name,
  // and a wildcard.
  for (const char* names : {"", "FILES.BBS,", "../FILES.BBS", "*.BBS"}) {
    run_result r = zentraf({"--lists", names, td.at("cd"), td.at("out") + "/", "13"});
    EXPECT_EQ(r.status, 1) << names;
    EXPECT_EQ(r.out,
              refusal(std::string("--lists takes file names parted by commas, not '") + names + "'"))
        << names;
  }
}

// Without -r, a directory that holds none of the lists is named with the
// first of them; --all-files treats one without files alike.
TEST(list_sources, a_directory_without_any_list) {
  test_dir td;
  td.mkdir("cd/EMPTY");
  // A subdirectory makes EMPTY hold an entry but still no file, so --all-files has nothing to list
  // there either.
  td.mkdir("cd/EMPTY/SUB");
  td.mkdir("out");
  for (bool all_files : {false, true}) {
    // Without -q, which leaves this note out.
    std::vector<std::string> args = {"--lists", "00_index.txt,DESCRIPT.ION"};
    if (all_files) args.push_back("--all-files");
    args.insert(args.end(), {td.at("cd"), td.at("out") + "/", "13"});
    run_result r = zentraf(args);
    EXPECT_EQ(r.status, 2) << all_files;
    EXPECT_EQ(r.out, "Error: cannot open input file " + td.at("cd/EMPTY/00_index.txt") +
                         "\r\nSkipping to next directory.\r\nError: nothing to convert in " + td.at("cd") + "/\r\n")
        << all_files;
    // Not even .zentraf-listings, which a run that writes listings leaves, may appear.
    EXPECT_EQ(td.list("out"), "") << all_files;
  }
}

// A disc made only of archives, in nested directories: every directory
// with files gets a listing of them, one with none (TOP) stays silent.
void make_archive_disc(const test_dir& td) {
  td.write("cd/TOP/UTILS/TOOL.ZIP", zip_archive({{"FILE_ID.DIZ", diz}}));
  td.write("cd/TOP/UTILS/ARC.LZH", lzh_archive({{"file_id.diz", "From an LZH"}}));
  td.write("cd/TOP/UTILS/NODIZ.ZIP", zip_archive({{"README.TXT", "no description"}}));
  // Five characters a turn, so the loop stops at exactly 65535 after 13107 turns.
  std::string big;
  while (big.size() < 65535) big += "bomb ";
  // The description comes after the large member, so it is only found by getting past BOMB.DAT.
  td.write("cd/TOP/UTILS/BOMB.ZIP", zip_archive({{"BOMB.DAT", big, 2048}, {"FILE_ID.DIZ", "Defused"}}));
  td.write("cd/GAMES/MAZE.ZIP", zip_archive({{"DESC.SDI", "A maze"}}, {.encrypt = false}));
  // Holds the same DIZ as TOOL.ZIP, but encrypted: the file is still listed, with an empty
  // description.
  td.write("cd/GAMES/LOCKED.ZIP", zip_archive({{"FILE_ID.DIZ", diz}}, {.encrypt = true}));
  for (const char* f : {"TOP/UTILS/TOOL.ZIP", "TOP/UTILS/ARC.LZH", "TOP/UTILS/NODIZ.ZIP", "TOP/UTILS/BOMB.ZIP",
                        "GAMES/MAZE.ZIP", "GAMES/LOCKED.ZIP"})
    td.touch(std::string("cd/") + f, 1993, 1, 15);
}

// Expected row for one file, given by its path under cd. Only the part after the last slash is
// shown, so "GAMES/MAZE.ZIP" gives "MAZE.ZIP" and five blanks. The name may have at most 13
// characters and the size 8 digits, or the unsigned padding lengths wrap.
std::string line(const test_dir& td, const std::string& file, const std::string& desc) {
  std::string name = file.substr(file.rfind('/') + 1);
  std::string size = std::to_string(td.read("cd/" + file).size());
  return "\r\n" + name + std::string(13 - name.size(), ' ') + std::string(8 - size.size(), ' ') + size +
         "  01-15-93  " + desc;
}

TEST(list_sources, a_disc_of_archives_only) {
  test_dir td;
  make_archive_disc(td);
  // Rows are expected by name, not in the order of creation: MAZE.ZIP was written before
  // LOCKED.ZIP.
  std::string games = listing_head + line(td, "GAMES/LOCKED.ZIP", "") + line(td, "GAMES/MAZE.ZIP", "A maze");
  std::string utils = listing_head + line(td, "TOP/UTILS/ARC.LZH", "From an LZH") +
                      line(td, "TOP/UTILS/BOMB.ZIP", "Defused") + line(td, "TOP/UTILS/NODIZ.ZIP", "") +
                      line(td, "TOP/UTILS/TOOL.ZIP", diz_rows);
  const bool have_iso = !genisoimage_path().empty();
  if (have_iso) author_image(td.at("cd"), td.at("cd.iso"), {});
  // The same expected text serves both roots, so an image must give the same names, sizes, dates
  // and descriptions as the directory it was made from.
  for (std::string root : {"cd", "cd.iso"}) {
    if (root == "cd.iso" && !have_iso) continue;
    td.mkdir("out-" + root);
    run_options opt;
    opt.timeout_ms = 20000;
    run_result r = zentraf({"-q", "-r", "--all-files", "--diz", td.at(root), td.at("out-" + root) + "/", "0"}, opt);
    EXPECT_EQ(r.status, 0) << root;
    EXPECT_EQ(r.out, "") << root;
    // Listings take the last part of the directory's path and lie side by side: TOP/UTILS becomes
    // UTILS, and TOP has none.
    EXPECT_EQ(td.list("out-" + root), ".zentraf-listings GAMES UTILS") << root;
    EXPECT_EQ(td.read("out-" + root + "/GAMES"), games) << root;
    EXPECT_EQ(td.read("out-" + root + "/UTILS"), utils) << root;
  }
  // Skipping leaves the test at once, so it waits until the plain directory has been checked.
  if (!have_iso) GTEST_SKIP() << no_genisoimage;
}

}  // namespace
