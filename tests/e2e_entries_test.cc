// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: FILES.BBS lines as the listing shows them, byte for byte.

#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/foo_zip.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

// The disk side of every case: files whose name, size and date the listing
// must show, and entries that must never be looked up although they exist.
void make_disk(const test_dir& td) {
  // Each entry becomes a file under cd/FILES. A name with a slash, like SUB/X.ZIP, also gives the
  // disk the directory SUB, which one case then lists as if it were a file.
  struct {
    const char* name;
    // Wider than 32 bits because HUGE.DAT is 5368709120 bytes, more than the 4294967295 an
    // unsigned 32-bit number can hold.
    long long size;
    // Four-digit year first, the order td.touch takes. The listing turns it round and keeps two
    // digits of the year: 1994, 6, 30 for bar.zip is shown as 06-30-94.
    int year, month, day;
  } files[] = {
      {"FOO.ZIP", 1234, 1993, 1, 15},
      {"bar.zip", 200, 1994, 6, 30},
      {"NEW.TXT", 5, 2001, 3, 2},
      {"Y2107.TXT", 4, 2107, 12, 31},  // the last year a DOS date holds
      {"OLD.TXT", 7, 1975, 5, 5},  // before a DOS date can be
      {"Y1980.TXT", 9, 1980, 1, 1},
      {"BIG.DAT", 123456789, 1999, 12, 31},
      {"HUGE.DAT", 5368709120LL, 2010, 10, 10},  // past 32 bits
      {"AAAAAAAA.ZIP", 12, 1993, 1, 15},
      {"Q?.ZIP", 3, 1993, 1, 15},
      {"X\\Y.ZIP", 3, 1993, 1, 15},
      {".HIDDEN", 3, 1993, 1, 15},
      {"SUB/X.ZIP", 3, 1993, 1, 15},
  };
  for (const auto& f : files) {
    std::string rel = "cd/FILES/"s + f.name;
    // truncate() does not create a file, so an empty one has to be there before it can be given
    // its size.
    td.write(rel, "");
    // Sparse: the size is what counts, not the blocks.
    if (truncate(td.at(rel).c_str(), f.size) != 0)
      throw std::runtime_error("cannot size " + rel);
    // The date is set last, because changing the size would move the modification time to now.
    td.touch(rel, f.year, f.month, f.day);
  }
  // The program does not make the listing directory itself: a run whose output prefix points to a
  // missing one ends with status 2.
  td.mkdir("out");
}

// Entry lines of the disk's files, up to the description (FOO.ZIP's is
// foo_entry).
const std::string bar = "\r\nbar.zip           200  06-30-94  ";
// The line break stands before an entry, not after it, so a listing ends without one. The rest is
// 33 columns: name and size share the first 21 with the size flush right, then two blanks, eight
// for the date and two blanks more.
const std::string new_txt = "\r\nNEW.TXT             5  03-02-01  ";

// One full description row of a text without blanks. The case with 254 of them expects three such
// rows, 135 characters, and the other 119 dropped.
const std::string x45 = std::string(45, 'x');
const std::string y45 = std::string(45, 'y');

// One FILES.BBS and the exact output it must give. The last two members have defaults, so a case
// that sets the final one has to spell out the column before it as well.
struct entry_case {
  const char* name;
  std::string files_bbs;
  // Starts with a line break when there is at least one entry, and is empty when no line of the
  // list counts as one.
  std::string want;  // the listing after its header
  // A string because it goes to the program as an argument. It counts from 0: FOO.ZIP and ten
  // blanks fill columns 0 to 16, so the text starts at 17, and after the twelve characters of
  // AAAAAAAA.ZIP it starts at 12.
  const char* desc_col = "17";
  // What the screen shows after the listing: a warning, % for the list.
  std::string after = "";
};

// Has to stay below bar, new_txt, x45 and y45: objects at namespace scope are initialized in the
// order they are defined, and a case built from a later string would read it before it exists.
const entry_case cases[] = {
    {"entry columns", "FOO.ZIP          Test\r\n", foo_entry + "Test"},
    {"two lines, nothing written after the last",
     "FOO.ZIP          Test archive\r\nNEW.TXT          New file\r\n",
     foo_entry + "Test archive" + new_txt + "New file"},
    {"the directory's spelling of the name",
     "BAR.ZIP          Upper in the list\r\nfoo.zip          Lower in the list\r\n",
     bar + "Upper in the list" + foo_entry + "Lower in the list"},
    {"dates at and before 1980",
     "OLD.TXT          Before 1980\r\nY1980.TXT        First day\r\n",
     "\r\nOLD.TXT             7  01-01-80  Before 1980"
     "\r\nY1980.TXT           9  01-01-80  First day"},
    {"sizes wider than their field reach into the blanks before it, the date stays",
     "BIG.DAT          Nine digits\r\nHUGE.DAT         Over 4 GiB\r\n",
     "\r\nBIG.DAT     123456789  12-31-99  Nine digits"
     "\r\nHUGE.DAT   5368709120  10-10-10  Over 4 GiB"},
    {"a full name field and the description right after it",
     "AAAAAAAA.ZIPRight after\r\n",
     "\r\nAAAAAAAA.ZIP       12  01-15-93  Right after", "12"},
    {"a space cuts the name", "MY FILE.ZIP      Two words\r\n",
     "\r\nMY                  0  OFF-LINE  Two words", "17",
     "zentraf: column 17 cuts into the descriptions of % (1 of 1 lines); 'auto' reads them from 3\r\n"},
    {"lines ending at or before the description column",
     "FOO.ZIP          \r\nNEW.TXT         \r\nBAR.ZIP          Next\r\n",
     foo_entry + new_txt + bar + "Next"},
    {"200 characters in three rows",
     "FOO.ZIP          Archive of the monthly newsletter with every issue "
     "from the first year, an index of authors and topics, reader letters, "
     "errata for printed issues, and a short history of the board and its "
     "many callers\r\n",
     foo_entry + "Archive of the monthly newsletter with every" + cont +
         "issue from the first year, an index of" + cont +
         "authors and topics, reader letters, errata"},
    {"a row without a space is cut after 45",
     "FOO.ZIP          0123456789012345678901234567890123456789012345678901"
     "234567890123456789012345678901234567890123456789\r\n",
     foo_entry + "012345678901234567890123456789012345678901234" + cont +
         "567890123456789012345678901234567890123456789" + cont + "0123456789"},
    {"descriptions of 254 and 1000 characters leave the next line alone",
     "FOO.ZIP          " + std::string(254, 'x') + "\r\nBAR.ZIP          " +
         std::string(1000, 'y') + "\r\nNEW.TXT          After\r\n",
     foo_entry + x45 + cont + x45 + cont + x45 + bar + y45 + cont + y45 + cont +
         y45 + new_txt + "After"},
    {"files not on the disk are OFFLINE, spelled as listed; a directory is no entry",
     "NOSUCH.ZIP       Not on the disc\r\nSUB              A directory\r\n"
     "sub              <DIR>  The same\r\n      | continued\r\nnosuch.zip       As listed\r\n",
     "\r\nNOSUCH.ZIP          0  OFF-LINE  Not on the disc"
     "\r\nnosuch.zip          0  OFF-LINE  As listed"},
    {"an OFFLINE description wraps as usual",
     "GONE.ZIP         Archive of the monthly newsletter with every issue "
     "from the first year\r\n",
     "\r\nGONE.ZIP            0  OFF-LINE  Archive of the monthly newsletter "
     "with every" +
         cont + "issue from the first year"},
    {"names that could leave the directory or widen are no entries, though the files exist",
     "F*.ZIP           Wildcard\r\nQ?.ZIP           Exists\r\n"
     "X\\Y.ZIP          Exists\r\nSUB/X.ZIP        Exists\r\n"
     ".HIDDEN          Exists\r\n..\\FOO.ZIP       Parent\r\n",
     ""},
    {"lines with an empty name field are no entries",
     "\r\n                 Only spaces\r\n FOO.ZIP         Leading space\r\n"
     "FOO.ZIP          Kept\r\n\r\n",
     foo_entry + "Kept"},
    {"short lines do not eat the next one",
     "FOO.ZIP\r\nbar.zip  x\r\nA\r\nNEW.TXT          After\r\n",
     foo_entry + bar + "\r\nA                   0  OFF-LINE  " + new_txt + "After"},
    {"LF alone ends a line",
     "FOO.ZIP          Test\nNEW.TXT          New\n",
     foo_entry + "Test" + new_txt + "New"},
    {"lone CRs are dropped before columns count",
     "FOO.ZIP\r          Te\rst\r\r\nNEW.TXT          New\r\n",
     foo_entry + "Test" + new_txt + "New"},
    {"Ctrl-Z after the last line ends the text",
     "FOO.ZIP          Test\r\n\x1aNEW.TXT          Never\r\n", foo_entry + "Test"},
    {"Ctrl-Z inside a description keeps the text before it",
     "FOO.ZIP          Te\x1ast\r\nNEW.TXT          Never\r\n", foo_entry + "Te"},
    {"Ctrl-Z inside the name field keeps the name before it",
     "FOO.ZIP          Test\r\nNE\x1aW.TXT          Never\r\n",
     foo_entry + "Test" + "\r\nNE                  0  OFF-LINE  "},
    {"a last line without a line end",
     "FOO.ZIP          First\r\nNEW.TXT          No line end",
     foo_entry + "First" + new_txt + "No line end"},
    {"a last name without a line end", "FOO.ZIP          First\r\nNEW.TXT",
     foo_entry + "First" + new_txt},
    {"years in two digits", "NEW.TXT          2001\r\nY2107.TXT        2107\r\n",
     new_txt + "2001" + "\r\nY2107.TXT           4  12-31-07  2107"},
    {"continuation lines as real lists write them",
     "FOO.ZIP          Board form\r\n" + std::string(31, ' ') + "| with a bar\r\n"
     "NEW.TXT          Spaces\r\n" + std::string(33, ' ') + "then text\r\n"
     "BAR.ZIP          Tabs\r\n\t\t  and more\r\n",
     foo_entry + "Board form with a bar" + new_txt + "Spaces then text" + bar + "Tabs and more"},
    {"titles, rules and separators",
     "   CD-ROM area 7\r\n   Uploaded weekly\r\n\r\nFOO.ZIP          First\r\n \r\n"
     "------------\r\n   Indented after a rule\r\n\r\n   Section two\r\n"
     "NEW.TXT          Second\r\n   ==========\r\n",
     foo_entry + "First" + new_txt + "Second"},
    {"a tab between name and description, a tab inside it",
     "FOO.ZIP\t\t Tabbed\tinside\r\n", foo_entry + "Tabbed inside", "10"},
    {"an off-line entry carries its continuation lines",
     "GONE.ZIP         Not on\r\n" + std::string(31, ' ') + "| this disc\r\n",
     "\r\nGONE.ZIP            0  OFF-LINE  Not on this disc"},
    {"45 characters without a line end make one full row",
     "FOO.ZIP          Forty-five characters of text, no line end...",
     foo_entry + "Forty-five characters of text, no line end..."},
};

// The most rows of a description, from --rows, on 300 characters of words.
TEST(entries, rows_option) {
  test_dir td;
  make_disk(td);
  // Five characters at a time reach 300 exactly after 60 words, so the text ends in a blank. That
  // blank is the one the unlimited case expects to find at the end of its last row.
  std::string words;
  while (words.size() < 300) words += "abcd ";
  // Changes nothing while the word's length divides 300; it keeps the length exact if the word is
  // changed.
  words.resize(300);
  td.write("cd/FILES/FILES.BBS", "FOO.ZIP          " + words + "\r\n");
  // Rows of 44 characters (nine words and their spaces, the last dropped).
  const std::string row = "abcd abcd abcd abcd abcd abcd abcd abcd abcd";
  // Builds the expected entry with n rows: full ones first, then the given last one. Unlimited,
  // each full row uses up 45 characters, its dropped blank included, so six rows take 270 and the
  // seventh holds the remaining 30, six words.
  auto rows_of = [&](int n, const std::string& last) {
    // With n at 1 the first row is also the last, and the loop below adds nothing.
    std::string want = foo_entry + (n == 1 ? last : row);
    for (int i = 1; i < n; ++i) want += cont + (i == n - 1 ? last : row);
    return want;
  };
  // Hides the table of the same name above. A limit of 0 means no limit; with 1 and 5 the text is
  // cut off, so the last row shown is a full one.
  const struct {
    const char* rows;
    std::string want;
  } cases[] = {
      {"0", rows_of(7, "abcd abcd abcd abcd abcd abcd ")},  // the last space stays
      {"1", rows_of(1, row)},
      {"5", rows_of(5, row)},
  };
  for (const auto& c : cases) {
    // The slash matters: the program puts the directory's name straight after this argument, which
    // gives out/FILES.
    run_result r = zentraf({"--rows", c.rows, td.at("cd"), td.at("out") + "/", "17"});
    EXPECT_EQ(r.status, 0) << c.rows;
    EXPECT_EQ(r.out, screen_head + c.want) << c.rows;
    EXPECT_EQ(td.read("out/FILES"), listing_head + c.want) << c.rows;
  }
}

TEST(entries, listing_per_files_bbs) {
  test_dir td;
  make_disk(td);
  // All cases share one disk. Only the list and the listing are replaced from round to round, so
  // no case may change or depend on anything else there.
  for (const auto& c : cases) {
    td.write("cd/FILES/FILES.BBS", c.files_bbs);
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", c.desc_col});
    EXPECT_EQ(r.status, 0) << c.name;
    // Holds for the case with a warning too: the warning goes to standard output and leaves the
    // status at 0.
    EXPECT_EQ(r.err, "") << c.name;
    std::string after = c.after;
    // The path of the test directory is known only at run time, so the table holds a % in its
    // place. Only the first one is replaced, and an expected text may therefore hold no other.
    if (size_t at = after.find('%'); at != std::string::npos) after.replace(at, 1, td.at("cd/FILES/FILES.BBS"));
    EXPECT_EQ(r.out, screen_head + c.want + after) << c.name;
    // Compared without the text after the listing, so a warning that found its way into the file
    // would fail here.
    EXPECT_EQ(td.read("out/FILES"), listing_head + c.want) << c.name;
  }
}

// Bytes no FILES.BBS writer would produce: the program must still convert
// them and end normally.  What it makes of them is its own business, but
// the listing stays well formed: screen and file agree, every line ends in
// CR LF, and no line is longer than an entry or a row can be (33 columns
// and 45 characters), which a read past a line's end would break.
TEST(entries, random_bytes_convert_without_crash) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 gen(20240601);
  // The generator is captured by reference so that each call continues its sequence; a copy would
  // give every case the same opening bytes.
  auto bytes = [&gen](size_t n, bool line_ends) {
    std::string s(n, '\0');
    for (auto& ch : s) {
      // Draws again until the byte is allowed. Ctrl-Z is always refused, since it ends the text
      // and would leave most of the input unread. CR and LF are refused when the case wants one
      // unbroken line.
      do ch = static_cast<char>(gen() & 0xff);
      while (ch == '\x1a' || (!line_ends && (ch == '\n' || ch == '\r')));
    }
    return s;
  };
  struct {
    const char* name;
    std::string files_bbs;
    // An empty string fits any listing, because every string ends with the empty one. For the lone
    // CRs it is the header, so no entry may follow it.
    std::string tail;  // what the listing must end with, if anything
  } random_cases[] = {
      {"random bytes with NULs, lone CRs and LFs", bytes(200000, true), ""},
      {"a 1 MB line and no line end", bytes(1 << 20, false), ""},
      {"NULs only", std::string(5000, '\0'), ""},
      {"lone CRs only", std::string(5000, '\r'), listing_head},
      {"a name, then a 1 MB line",
       "FOO.ZIP          " + bytes(1 << 20, false) + "\r\nFOO.ZIP          After\r\n",
       foo_entry + "After"},
  };
  // One short name on the disk keeps every possible line within the bound.
  test_dir td;
  make_foo(td, "cd/FILES");
  td.mkdir("out");
  for (const auto& c : random_cases) {
    td.write("cd/FILES/FILES.BBS", c.files_bbs);
    run_result r = zentraf({td.at("cd"), td.at("out") + "/", "17"});
    // Checked apart from the status, so that a crash is told from a run that ended with an error.
    EXPECT_EQ(r.signal, 0) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    std::string listing = td.read("out/FILES");
    // The screen shows the listing, and perhaps the warning that column 17
    // cuts into what random lines hold.
    std::string warned = r.out.substr(std::min(r.out.size(), listing.size() + 2));
    // The screen has one line break ahead of the listing, hence the 2. If the output is too short,
    // substr returns what there is and the comparison fails without throwing.
    EXPECT_EQ(r.out.substr(0, listing.size() + 2), "\r\n" + listing) << c.name;
    EXPECT_TRUE(warned.empty() || warned.starts_with("zentraf: column 17 cuts into the descriptions of " +
                                                     td.at("cd/FILES/FILES.BBS") + " ("))
        << c.name;
    EXPECT_TRUE(listing.starts_with(listing_head)) << c.name;
    EXPECT_TRUE(listing.ends_with(c.tail)) << c.name;
    // Counted over the whole listing and checked once after the loop, so a badly broken listing
    // does not report a failure for each of its lines.
    size_t longest = 0, stray_breaks = 0;
    for (size_t start = 0;;) {
      size_t end = listing.find("\r\n", start);
      // When no line break is left, npos as the length takes the rest of the text.
      std::string line = listing.substr(start, end == std::string::npos ? end : end - start);
      longest = std::max(longest, line.size());
      // The pieces are split at CR LF, so a CR or LF still inside one stands alone.
      stray_breaks += line.find_first_of("\r\n") != std::string::npos;
      // Leaves only after the piece has been measured, because the last line has no line break and
      // would otherwise go unchecked.
      if (end == std::string::npos) break;
      start = end + 2;
    }
    EXPECT_EQ(stray_breaks, 0u) << c.name;
    EXPECT_LE(longest, 78u) << c.name;
  }
}

}  // namespace
