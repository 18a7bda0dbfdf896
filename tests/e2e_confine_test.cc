// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a run stays inside what it was given.  It reads no file of
// this machine that a disc or a sheet points at, and a run that runs out
// of memory ends as any other stop does, with a word and nothing left
// behind.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

// True when directory `rel` of `td` holds a name beginning with "." (a
// temporary file a listing was being written to).
bool holds_hidden(const test_dir& td, const std::string& rel) {
  for (const std::string& name : td.readdir_order(rel))
    if (name[0] == '.') return true;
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

}  // namespace
