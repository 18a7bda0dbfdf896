// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// A file descriptor closed when it goes out of scope.
class fd_owner {
 public:
  explicit fd_owner(int fd = -1) : fd_(fd) {}
  ~fd_owner() { reset(); }
  fd_owner(const fd_owner&) = delete;
  fd_owner& operator=(const fd_owner&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void make_pipe(fd_owner* r, fd_owner* w) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
  r->reset(fds[0]);
  w->reset(fds[1]);
}

// Reports why the child could not become the program, then ends it.  Only
// async-signal-safe calls: the parent may hold locks the child inherited.
[[noreturn]] void child_fail(const char* what) {
  const char* reason = strerror(errno);
  (void)!write(2, what, strlen(what));
  (void)!write(2, ": ", 2);
  (void)!write(2, reason, strlen(reason));
  (void)!write(2, "\n", 1);
  _exit(127);
}

}  // namespace

bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

namespace {

// Sets up the child's standard streams, limits and user, then runs the
// program.  Every disposition goes back to default and every signal is
// unblocked, so the program meets SIGPIPE and SIGINT as it would from a
// shell, whatever the test runner did to its own.
[[noreturn]] void become_program(int prog_fd, char* const* argv, int in_fd,
                                 int out_fd, int err_fd,
                                 const run_options& opt) {
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
    _exit(127);
  if (opt.fsize_limit >= 0) {
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(opt.fsize_limit);
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) child_fail("setrlimit");
    signal(SIGXFSZ, SIG_IGN);  // survives exec: writes fail with EFBIG
  }
  if (opt.as_limit >= 0 && !sanitized_build()) {
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(opt.as_limit);
    if (setrlimit(RLIMIT_AS, &lim) != 0) child_fail("setrlimit");
  }
  if (opt.stack_limit >= 0) {
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(opt.stack_limit);
    if (setrlimit(RLIMIT_STACK, &lim) != 0) child_fail("setrlimit");
  }
  if (opt.gid >= 0) {
    if (setgroups(0, nullptr) != 0) child_fail("setgroups");
    if (setgid(static_cast<gid_t>(opt.gid)) != 0) child_fail("setgid");
  }
  if (opt.uid >= 0 && setuid(static_cast<uid_t>(opt.uid)) != 0)
    child_fail("setuid");
  if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) child_fail("chdir");
  // Through the descriptor: the path may lie under a directory that the
  // dropped user cannot enter.
  fexecve(prog_fd, argv, environ);
  child_fail("exec");
}

// Appends what is ready on `fd` to `to`; false at the end of the stream.
bool drain_some(int fd, std::string* to) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      to->append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) fail("read");
  }
}

std::string read_back(int fd) {
  std::string all;
  if (lseek(fd, 0, SEEK_SET) < 0) fail("lseek");
  while (drain_some(fd, &all)) {
  }
  return all;
}

}  // namespace

run_result run_program(const std::string& program,
                       const std::vector<std::string>& args,
                       const run_options& opt) {
  bool by_bytes = opt.signal != 0 && opt.signal_after_ms < 0;
  bool by_delay = opt.signal != 0 && opt.signal_after_ms >= 0;
  if ((opt.signal != 0 || opt.act) && opt.out != stdout_to::pipe)
    throw std::invalid_argument("a signal or an action needs stdout_to::pipe");

  std::vector<std::string> words = {opt.argv0};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  fd_owner prog(open(program.c_str(), O_RDONLY | O_CLOEXEC));
  if (prog.get() < 0) fail("open " + program);
  fd_owner in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) fail("open /dev/null");

  fd_owner out_r, out_w, err_r, err_w;
  make_pipe(&err_r, &err_w);
  switch (opt.out) {
    case stdout_to::file:
      out_w.reset(open(std::filesystem::temp_directory_path().c_str(),
                       O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
      if (out_w.get() < 0) fail("open scratch stdout");
      break;
    case stdout_to::pipe:
      make_pipe(&out_r, &out_w);
      break;
    case stdout_to::path:
      out_w.reset(open(opt.stdout_path.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      if (out_w.get() < 0) fail("open " + opt.stdout_path);
      break;
    case stdout_to::closed_pipe:
      make_pipe(&out_r, &out_w);
      out_r.reset();  // no reader from the start
      break;
  }

  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0)
    become_program(prog.get(), argv.data(), in.get(), out_w.get(),
                   err_w.get(), opt);

  err_w.reset();
  if (opt.out != stdout_to::file) out_w.reset();  // a file is read back

  run_result res;
  bool sent = false, acted = false;
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::milliseconds(opt.signal_after_ms);
  auto kill_at = start + std::chrono::milliseconds(opt.timeout_ms);
  auto send = [&] {
    kill(pid, opt.signal);
    sent = true;
  };
  for (;;) {
    struct pollfd fds[2];
    std::string* dest[2];
    int n = 0;
    if (err_r.get() >= 0) {
      fds[n] = {err_r.get(), POLLIN, 0};
      dest[n++] = &res.err;
    }
    if (out_r.get() >= 0 && !(by_delay && !sent)) {
      fds[n] = {out_r.get(), POLLIN, 0};
      dest[n++] = &res.out;
    }
    bool waiting = by_delay && !sent;
    if (n == 0 && !waiting) break;
    int timeout = -1;
    auto wait_until = [&](std::chrono::steady_clock::time_point when) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          when - std::chrono::steady_clock::now());
      int ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    };
    if (waiting) wait_until(deadline);
    if (opt.timeout_ms >= 0) wait_until(kill_at);
    int ready = poll(fds, static_cast<nfds_t>(n), timeout);
    if (ready < 0 && errno != EINTR) fail("poll");
    auto now = std::chrono::steady_clock::now();
    if (opt.timeout_ms >= 0 && now >= kill_at) {
      // What it holds open may be held by a child of its own too: stop
      // reading rather than wait for the end of the streams.
      kill(pid, SIGKILL);
      res.timed_out = true;
      break;
    }
    if (waiting && now >= deadline) send();
    for (int i = 0; ready > 0 && i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (!drain_some(fds[i].fd, dest[i]))
        (dest[i] == &res.err ? err_r : out_r).reset();
    }
    if (by_bytes && !sent && res.out.size() >= opt.signal_after_bytes) send();
    if (opt.act && !acted && res.out.size() >= opt.act_after_bytes) {
      acted = true;
      opt.act();
    }
  }

  int wstatus;
  while (waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) fail("waitpid");
  if (WIFEXITED(wstatus)) res.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) res.signal = WTERMSIG(wstatus);
  if (opt.out == stdout_to::file) res.out = read_back(out_w.get());
  return res;
}
