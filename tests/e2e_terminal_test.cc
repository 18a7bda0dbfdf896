// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: what a terminal receives from the screen copy, against the
// disc's bytes that a redirected screen and the listing file keep.

#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/listing_text.h"
#include "support/run_zentraf.h"
#include "support/test_dir.h"

namespace {

struct terminal_run {
  int status = -1;  // exit status, or -1 when it did not exit
  std::string shown;  // every byte the terminal received
};

// This process's environment with the locale set to `locale` alone.
std::vector<std::string> environment_in(const std::string& locale) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v = *e;
    if (!v.starts_with("LANG=") && !v.starts_with("LC_")) env.emplace_back(v);
  }
  env.push_back("LANG=" + locale);
  env.push_back("LC_ALL=" + locale);
  return env;
}

// Runs the built zentraf with standard input, output and error on a
// pseudo-terminal in raw mode, so that the bytes read back are the
// program's own, without the terminal's LF to CR LF.  Killed after 60 s.
terminal_run run_on_terminal(const std::vector<std::string>& args,
                             const std::string& locale) {
  std::vector<std::string> words = {"zentraf"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> env = environment_in(locale);
  std::vector<char*> argv, envp;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  struct termios raw = {};
  cfmakeraw(&raw);
  raw.c_cflag |= CREAD;
  cfsetispeed(&raw, B38400);
  cfsetospeed(&raw, B38400);
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, &raw, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    execve(zentraf_bin, argv.data(), envp.data());
    _exit(127);
  }

  terminal_run run;
  auto kill_at = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        kill_at - std::chrono::steady_clock::now());
    struct pollfd p = {terminal, POLLIN, 0};
    int ready = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready == 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[4096];
    ssize_t n = read(terminal, buf, sizeof buf);
    if (n > 0) {
      run.shown.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO: the program's side is closed and everything read
    }
  }
  close(terminal);
  int wait_status = 0;
  if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
    run.status = WEXITSTATUS(wait_status);
  return run;
}

// A description with box drawing, an accented letter, an escape sequence
// and a bell, as a DOS screen showed it: glyphs in UTF-8 and "?" in the C
// locale.  The escape and the bell are blanks in the listing, which the
// board sends to its callers, and so on every screen; a redirected screen
// keeps the listing's bytes.
TEST(terminal, screen_shows_the_disc_as_dos_did) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale";
  freelocale(utf8);

  const std::string desc = "\xC9\xCD\xBB caf\x82 \x1b[2J\x07 end";
  const std::string listed = "\xC9\xCD\xBB caf\x82  [2J  end";
  const std::string entry = "\r\nBOX.ZIP          1234  01-15-93  ";
  struct {
    const char* locale;
    std::string shown_desc;
  } cases[] = {
      {"C.UTF-8", "\u2554\u2550\u2557 caf\u00e9  [2J  end"},
      {"C", "??? caf?  [2J  end"},
  };
  for (const auto& c : cases) {
    test_dir td;
    td.write("cd/UTILS/BOX.ZIP", std::string(1234, 'z'));
    td.touch("cd/UTILS/BOX.ZIP", 1993, 1, 15);
    td.write("cd/UTILS/FILES.BBS", "BOX.ZIP          " + desc + "\r\n");
    td.mkdir("out");
    std::vector<std::string> args = {td.at("cd"), td.at("out") + "/", "17"};

    terminal_run shown = run_on_terminal(args, c.locale);
    EXPECT_EQ(shown.status, 0) << c.locale;
    // The last line ended, so that the prompt starts on a line of its own.
    EXPECT_EQ(shown.shown, screen_head + entry + c.shown_desc + "\r\n") << c.locale;
    EXPECT_EQ(shown.shown.find('\x1b'), std::string::npos) << c.locale;
    EXPECT_EQ(td.read("out/UTILS"), listing_head + entry + listed) << c.locale;

    terminal_run quiet = run_on_terminal({"-q", args[0], args[1], args[2]}, c.locale);
    EXPECT_EQ(quiet.status, 0) << c.locale;
    EXPECT_EQ(quiet.shown, "") << c.locale;

    run_result redirected = zentraf(args);
    EXPECT_EQ(redirected.status, 0) << c.locale;
    EXPECT_EQ(redirected.out, screen_head + entry + listed) << c.locale;
  }
}

}  // namespace
