// SPDX-License-Identifier: GPL-3.0-or-later
// A word quoted for import.sh comes back from the shell as it was, and
// runs nothing.
#include "boards/shell_words.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/test_dir.h"

namespace {

TEST(shell_words, quoted) {
  struct {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"/media/cdrom/CPM", "'/media/cdrom/CPM'"},
      {"", "''"},
      {"it's", "'it'\\''s'"},
      {"''", "''\\'''\\'''"},
      {"$(touch x) `y` \\ \"z\" ; &", "'$(touch x) `y` \\ \"z\" ; &'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_quoted(c.word), c.quoted) << c.word;
}

// The shell itself reads each word back: no command in it runs, no byte
// of it is lost, a line feed included.
TEST(shell_words, the_shell_reads_them_back) {
  test_dir td;
  const std::string words[] = {"plain", "it's", "$(touch " + td.at("ran") + ")", "a\nb", "'\\''", "*"};
  for (const std::string& w : words) {
    run_options opt;
    opt.argv0 = "sh";
    run_result r = run_program("/bin/sh", {"-c", "printf %s " + shell_quoted(w)}, opt);
    EXPECT_EQ(r.out, w) << w;
  }
  EXPECT_FALSE(td.exists("ran"));
}

}  // namespace
