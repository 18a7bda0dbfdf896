// SPDX-License-Identifier: GPL-3.0-or-later
// The runner holds every run's listings to the board's rules, however the
// run spells its options: a listing under the prefix that breaks them
// fails the test that ran it.
#include "support/run_zentraf.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/foo_zip.h"
#include "support/test_dir.h"

namespace {

TEST(run_zentraf, checks_the_listings_whatever_options_come_first) {
  test_dir td;
  make_foo(td, "cd/D");
  td.write("cd/D/FILES.BBS", "FOO.ZIP          Test\r\n");
  td.mkdir("out");
  // A listing left under the prefix, its name field overrun.
  td.write("out/BROKEN",
           "Filename       Size      Date    Description of File Contents\r\n"
           "============ ========  ========  ============================================\r\n"
           "LONGNAME.TEXT       1  01-15-93  x");
  const std::vector<std::vector<std::string>> option_sets = {
      {},
      {"--lists", "FILES.BBS"},
      {"--lists=FILES.BBS"},
      {"--charset", "cp437"},
      {"--rows", "2"},
      {"--areas", td.at("AREAS")},
      {"--lists", "FILES.BBS", "--charset", "utf-8", "--rows", "0"},
  };
  for (const std::vector<std::string>& options : option_sets) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-q", td.at("cd"), td.at("out") + "/", "17"});
    std::string said = "options:";
    for (const std::string& o : options) said += " " + o;
    SCOPED_TRACE(said);
    EXPECT_NONFATAL_FAILURE(zentraf(args), "out/BROKEN is read wrong by pcboard: line 3: no space after the name field");
  }
}

}  // namespace
