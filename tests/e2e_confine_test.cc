// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a run stays inside what it was given.  It reads no file of
// this machine that a disc or a sheet points at, and a run that runs out
// of memory ends as any other stop does, with a word and nothing left
// behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archives.h"
#include "support/crafted_image.h"
#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

using namespace std::string_literals;

// True when directory `rel` of `td` holds a name beginning with "." (a
// temporary file a listing was being written to).
bool holds_hidden(const test_dir& td, const std::string& rel) {
  for (const std::string& name : td.readdir_order(rel))
    if (name[0] == '.' && name != ".zentraf-listings") return true;  // the record is no temporary
  return false;
}

// Under address-space limits from too small to load the libraries up to
// enough for the run, a run ends whole (status 0), or with the message
// and status 2, never by a signal; and it leaves no temporary listing.
// The disc has 20,000 directories, a list in every 40th, so that memory
// runs out at every stage of the walk at one limit or another.
TEST(confine, out_of_memory_is_a_stop) {
  if (sanitized_build()) GTEST_SKIP() << "the sanitizers' shadow memory allows no address-space limit";
  test_dir td;
  td.mkdir("out");
  std::string list;
  for (int i = 0; i < 200; ++i) list += "F" + std::to_string(i) + ".ZIP  A file of the disc\r\n";
  for (int i = 0; i < 20000; ++i) {
    std::string dir = "cd/D" + std::to_string(10000 + i);
    td.mkdir(dir);
    if (i % 40 == 0) td.write(dir + "/FILES.BBS", list);
  }
  td.write("cd/D10000/F0.ZIP", "zip");
  int stopped = 0, whole = 0;
  for (long long kib = 2560; kib <= 12288; kib += 512) {
    run_options opt;
    opt.as_limit = kib << 10;
    opt.timeout_ms = 60000;
    run_result r = zentraf({"-q", td.at("cd"), td.at("out") + "/", "17"}, opt);
    if (r.status == 127) continue;  // the loader could not map the libraries
    EXPECT_EQ(r.signal, 0) << kib << " KiB: " << r.err;
    EXPECT_FALSE(holds_hidden(td, "out")) << kib << " KiB: a temporary listing is left";
    if (r.status == 2) {
      EXPECT_EQ(r.err, "zentraf: out of memory\n") << kib << " KiB";
      ++stopped;
    } else {
      EXPECT_EQ(r.status, 0) << kib << " KiB: " << r.err << r.out;
      ++whole;
    }
  }
  EXPECT_GT(stopped, 0) << "no limit was small enough to stop the run";
  EXPECT_GT(whole, 0) << "no limit was large enough for the run";
}

// A listing line as the listing writes it: name, size, date, description.
std::string row(const std::string& name, size_t size, const char* date, const std::string& desc) {
  char line[128];
  snprintf(line, sizeof line, "\r\n%-12s%9zu  %s  %s", name.c_str(), size, date, desc.c_str());
  return line;
}

// A host tree beside the disc, everything in it marked "HOST", and links
// on the disc that lead there, at the top level and further down: a
// directory, a list, a file to list and an archive.  Whatever the options,
// nothing of the host reaches a listing or the areas file: a link off the
// disc is taken for a broken one.  The links that stay on the disc lead
// where they lead today.
TEST(confine, no_link_leads_off_the_disc) {
  test_dir td;
  td.write("host/FILES.BBS", "SECRET.TXT  HOST list line\r\n");
  td.write("host/SECRET.TXT", "HOST secret");
  td.write("host/HOST.ZIP", zip_archive({{"FILE_ID.DIZ", "HOST description\r\n"}}));
  td.write("cd/DISC/FILES.BBS", "HERE.ZIP         A file here\r\nLINKED.ZIP\r\nAWAY.ZIP\r\n");
  td.write("cd/DISC/HERE.ZIP", zip_archive({{"FILE_ID.DIZ", "Disc description\r\n"}}));
  td.touch("cd/DISC/HERE.ZIP", 1996, 3, 1);
  td.symlink("HERE.ZIP", "cd/DISC/LINKED.ZIP");
  td.symlink(td.at("host/HOST.ZIP"), "cd/DISC/AWAY.ZIP");
  td.write("cd/BARE/MINE.TXT", "mine");
  td.touch("cd/BARE/MINE.TXT", 1996, 3, 2);
  td.symlink(td.at("host/SECRET.TXT"), "cd/BARE/SECRET.TXT");
  td.symlink(td.at("host"), "cd/ETC");
  td.symlink("../../host", "cd/DISC/ETC");
  td.symlink("DISC", "cd/ALIAS");
  const size_t zip = td.read("cd/DISC/HERE.ZIP").size();
  const std::string disc = listing_head + row("HERE.ZIP", zip, "03-01-96", "A file here") +
                           row("LINKED.ZIP", zip, "03-01-96", "") + row("AWAY.ZIP", 0, "OFF-LINE", "");
  const std::string disc_diz = listing_head + row("HERE.ZIP", zip, "03-01-96", "A file here") +
                               row("LINKED.ZIP", zip, "03-01-96", "Disc description") +
                               row("AWAY.ZIP", 0, "OFF-LINE", "");
  const std::string bare = listing_head + row("MINE.TXT", 4, "03-02-96", "");
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* listings;    // the listings written
    const std::string& disc;  // the listing of DISC and of ALIAS
  } cases[] = {
      {"plain", {}, ".zentraf-listings ALIAS DISC", disc},
      {"-r", {"-r"}, ".zentraf-listings ALIAS DISC", disc},
      {"--all-files", {"--all-files"}, ".zentraf-listings ALIAS BARE DISC", disc},
      {"--diz", {"--diz"}, ".zentraf-listings ALIAS DISC", disc_diz},
      {"all of them", {"-r", "--all-files", "--diz", "--areas"}, ".zentraf-listings ALIAS AREAS BARE DISC",
       disc_diz},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string out = "out" + std::to_string(++n);
    td.mkdir(out);
    std::vector<std::string> args = c.options;
    if (!args.empty() && args.back() == "--areas") args.push_back(td.at(out + "/AREAS"));
    for (const std::string& a : {"-q"s, td.at("cd"), td.at(out) + "/", "17"s}) args.push_back(a);
    run_result r = zentraf(args);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(td.list(out), c.listings) << c.name;
    EXPECT_EQ(td.read(out + "/DISC"), c.disc) << c.name;
    EXPECT_EQ(td.read(out + "/ALIAS"), c.disc) << c.name;
    if (td.exists(out + "/BARE")) {
      EXPECT_EQ(td.read(out + "/BARE"), bare) << c.name;
    }
    if (td.exists(out + "/AREAS")) {
      EXPECT_EQ(td.read(out + "/AREAS").find("ETC"), std::string::npos) << c.name;
    }
  }
}

// Depth costs an image's walk memory, not stack: an image of 2,040
// levels (a directory a block, 4 MiB in all) under a stack of 512 KiB is
// walked as far as its paths can be formed, the lists above that
// converted and the directory too deep reported once.
TEST(confine, two_thousand_levels_deep_in_an_image) {
  const uint32_t levels = 2040, lists_at = crafted_image::root_lsn + levels + 1;
  const std::vector<uint32_t> lists = {1, 1000, 2040};
  crafted_image img(lists_at + static_cast<uint32_t>(lists.size()));
  for (uint32_t level = 0; level <= levels; ++level) {
    uint32_t lsn = crafted_image::root_lsn + level;
    std::vector<record> records;
    if (level < levels) records.push_back({"D", lsn + 1, block, is_dir});
    for (size_t k = 0; k < lists.size(); ++k) {
      if (lists[k] != level) continue;
      std::string line = "GONE.ZIP         Level " + std::to_string(level) + "\r\n";
      img.data(lists_at + static_cast<uint32_t>(k), line);
      records.push_back({"FILES.BBS;1", lists_at + static_cast<uint32_t>(k),
                         static_cast<uint32_t>(line.size())});
    }
    img.directory(lsn, level == 0 ? lsn : lsn - 1, records);
  }
  test_dir td;
  td.write("cd.iso", img.bytes);
  td.mkdir("out");
  run_options opt;
  opt.stack_limit = 512 << 10;
  opt.timeout_ms = 120000;
  run_result r = zentraf({"-r", "-q", td.at("cd.iso"), td.at("out") + "/", "17"}, opt);
  std::string deepest = td.at("cd.iso") + "/";
  while (deepest.size() <= 4096) deepest += "D/";
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: cannot read directory " + deepest + ": File name too long\n");
  EXPECT_EQ(td.list("out"), ".zentraf-listings D~1 D~1000");
  EXPECT_EQ(td.read("out/D~1000"), listing_head + "\r\nGONE.ZIP            0  OFF-LINE  Level 1000");
}

}  // namespace
