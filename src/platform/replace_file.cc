// A listing file written beside its old version and renamed over it.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary file in progress, for the signal handler, which may use
// neither the heap nor a lock.  Only one exists at a time.
char pending_temp[PATH_MAX];
volatile sig_atomic_t pending_set = 0;

void set_pending(const std::string& temp) {
  pending_set = 0;
  if (temp.size() >= sizeof pending_temp) return;
  memcpy(pending_temp, temp.c_str(), temp.size() + 1);
  pending_set = 1;
}

void clear_pending() { pending_set = 0; }

// Removes the temporary file, then dies of the signal as if it had not
// been caught (SA_RESETHAND has put the default action back; the signal
// raised here is delivered as the handler returns).
void on_fatal_signal(int sig) {
  if (pending_set) unlink(pending_temp);
  raise(sig);
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

replace_file::replace_file(std::string path, std::string temp, int fd, int mode)
    : path_(std::move(path)),
      temp_(std::move(temp)),
      fd_(fd),
      mode_(mode),
      out_(std::make_unique<text_out>(fd, false)) {}

// Refuses what a DOS open for writing refuses: a directory of that name and
// a read-only file, whose lack of write bits stops root too, since rename
// would not.  The temporary file is hidden and in the same directory, so
// the rename never crosses file systems.
std::unique_ptr<replace_file> replace_file::create(const std::string& path) {
  struct stat st;
  int mode = static_cast<int>(new_file_mode());
  if (stat(path.c_str(), &st) == 0) {  // through a link, as an open would go
    if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0) return nullptr;
    mode = static_cast<int>(st.st_mode & 07777);
  } else if (errno != ENOENT) {
    return nullptr;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  // A signal between creating the file and noting it would leave it behind.
  sigset_t fatal, old;
  sigemptyset(&fatal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&fatal, sig);
  sigprocmask(SIG_BLOCK, &fatal, &old);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) set_pending(temp);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) return nullptr;
  return std::unique_ptr<replace_file>(new replace_file(path, std::move(temp), fd, mode));
}

replace_file::~replace_file() {
  if (committed_) return;
  out_.reset();
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
  clear_pending();
}

// The old file is replaced only by a complete new one: every failure on the
// way leaves it untouched and removes the temporary.
bool replace_file::commit() {
  if (committed_) return true;
  if (temp_.empty()) return false;
  // The stream stays, detached, so that a writer still holding it fails
  // instead of writing to a descriptor number reused.
  bool ok = out_->finish();
  ok = ok && fchmod(fd_, static_cast<mode_t>(mode_)) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) unlink(temp_.c_str());
  clear_pending();
  temp_.clear();
  committed_ = ok;
  return ok;
}

// A signal that was ignored when the program started (nohup) stays ignored.
void install_cleanup_handlers() {
  signal(SIGPIPE, SIG_IGN);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act = {};
    act.sa_handler = on_fatal_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    sigaction(sig, &act, nullptr);
  }
}
