// SPDX-License-Identifier: GPL-3.0-or-later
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

// The signals that end the run, each handled by on_fatal_signal.
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary file, then dies of the signal as if it had not
// been caught.  While it runs every fatal signal is blocked, so a second
// one (timeout(1) sends SIGTERM to the program and then to its group)
// waits instead of killing the process before the unlink.  The default
// action is put back only after the unlink; the signal raised here stays
// blocked until the handler returns, and then ends the process.
void on_fatal_signal(int sig) {
  if (pending_set) unlink(pending_temp);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

// The kernel's own bound on the links one path may pass through.
constexpr int max_link_hops = 40;

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The directory part of `path` with its "/", or "" for a bare name.
std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Whether the link `link` (lstat'ed as `st`) may be followed.  Links are
// followed here by hand, so the kernel's rule for open (fs.protected_symlinks)
// is applied here: in a sticky directory that anyone may write, only a
// link of this process's user or of the directory's owner is followed.
// Otherwise another user could point root's listing at any file.
bool may_follow(const std::string& link, const struct stat& st) {
  if (st.st_uid == geteuid()) return true;
  std::string dir = dir_of(link);
  struct stat dir_st;
  if (stat(dir.empty() ? "." : dir.c_str(), &dir_st) != 0) return false;
  bool shared = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
  return !shared || dir_st.st_uid == st.st_uid;
}

// Sets `target` to the file that writing to `path` reaches: `path` itself,
// or the end of its chain of symbolic links, which for a dangling link is
// the missing name it points to (as an open would create it), and `st` to
// that file's status, or `*exists` to false when it is missing.  A
// relative link counts from the directory that holds it.  False, errno
// set, for a loop, a link too long, or one that must not be followed.
bool follow_links(std::string path, std::string* target, struct stat* st, bool* exists) {
  for (int hops = 0; hops <= max_link_hops; ++hops) {
    if (lstat(path.c_str(), st) != 0) {
      if (errno != ENOENT) return false;
      *target = std::move(path);
      *exists = false;
      return true;
    }
    if (!S_ISLNK(st->st_mode)) {
      *target = std::move(path);
      *exists = true;
      return true;
    }
    if (!may_follow(path, *st)) {
      errno = EACCES;
      return false;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) == sizeof link) {
      if (n >= 0) errno = ENAMETOOLONG;
      return false;
    }
    std::string to(link, static_cast<size_t>(n));
    path = to[0] == '/' ? to : dir_of(path) + to;
  }
  errno = ELOOP;
  return false;
}

// Hands the new file to the old one's owner and group.  Root may set both;
// another user only a group of its own, on its own file.  What cannot be
// set stays as a new file of this process would have it, which is no error.
void take_owner(int fd, uid_t uid, gid_t gid) {
  if (fchown(fd, uid, gid) != 0 && fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
    // Neither: the listing stays this process's.
  }
}

// Why `path` could not be created.  A name too long, or one a directory
// has, is the name's own fault only when its directory can be written: a
// listing prefix too long for any path spoils every listing alike.
failure create_failure(const std::string& path, int err) {
  failure why = failure::system("create", path, err);
  if (why.what() != failure::kind::bad_name) return why;
  std::string dir = dir_of(path);
  if (access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0) return why;
  return failure::system(failure::kind::other, "create", path, err);
}

}  // namespace

replace_file::replace_file(std::string path, std::string temp, int fd,
                           kept_attributes kept, text_buffers* spare)
    : path_(std::move(path)),
      temp_(std::move(temp)),
      fd_(fd),
      kept_(kept),
      out_(std::make_unique<text_out>(fd, false, spare)) {}

// Refuses what a DOS open for writing refuses: a directory of that name and
// a read-only file, whose lack of write bits stops root too, since rename
// would not.  A link is followed first, so that the rename replaces the
// file it points to and the link stays.  The temporary file is hidden and
// beside the file replaced, so the rename never crosses file systems.
std::unique_ptr<replace_file> replace_file::create(const std::string& path, failure* why,
                                                   text_buffers* spare) {
  std::string target;
  struct stat st;
  bool exists;
  if (!follow_links(path, &target, &st, &exists)) {
    *why = create_failure(path, errno);
    return nullptr;
  }
  kept_attributes kept = {0, false, 0, 0};
  if (exists) {
    if (S_ISDIR(st.st_mode)) {
      *why = create_failure(target, EISDIR);
      return nullptr;
    }
    if ((st.st_mode & 0222) == 0) {
      *why = failure::system("create", target, EACCES);
      return nullptr;
    }
    kept = {static_cast<int>(st.st_mode & 07777), true, st.st_uid, st.st_gid};
  } else {
    kept.mode = static_cast<int>(new_file_mode());
  }
  std::string dir = dir_of(target);
  std::string temp = dir + "." + target.substr(dir.size()) + ".XXXXXX";
  // A signal between creating the file and noting it would leave it behind.
  sigset_t fatal, old;
  sigemptyset(&fatal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&fatal, sig);
  sigprocmask(SIG_BLOCK, &fatal, &old);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  int err = errno;
  if (fd >= 0) set_pending(temp);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) {
    *why = create_failure(temp, err);
    return nullptr;
  }
  return std::unique_ptr<replace_file>(
      new replace_file(std::move(target), std::move(temp), fd, kept, spare));
}

replace_file::~replace_file() {
  if (committed_) return;
  out_.reset();
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
  clear_pending();
}

// The old file is replaced only by a complete new one: every failure on the
// way leaves it untouched and removes the temporary.  The owner goes first:
// a change of owner clears the set-user and set-group bits that the mode
// then sets again.
bool replace_file::commit(failure* why) {
  if (committed_) return true;
  if (temp_.empty()) {
    *why = failure::system("write", path_, EBADF);
    return false;
  }
  // The stream stays, detached, so that a writer still holding it fails
  // instead of writing to a descriptor number reused.
  bool ok = out_->finish();
  if (!ok) *why = failure::system("write", temp_, out_->error());
  if (ok && kept_.owned) take_owner(fd_, kept_.uid, kept_.gid);
  if (ok && fchmod(fd_, static_cast<mode_t>(kept_.mode)) != 0) {
    ok = false;
    *why = failure::system("chmod", temp_, errno);
  }
  if (close(fd_) != 0 && ok) {
    ok = false;
    *why = failure::system("close", temp_, errno);
  }
  fd_ = -1;
  if (ok && rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    *why = failure::system("rename", path_, errno);
  }
  if (!ok) unlink(temp_.c_str());
  clear_pending();
  temp_.clear();
  committed_ = ok;
  return ok;
}

// A signal that was ignored when the program started (nohup) stays ignored.
void install_cleanup_handlers() {
  for (int sig : fatal_signals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act = {};
    act.sa_handler = on_fatal_signal;
    sigemptyset(&act.sa_mask);
    for (int other : fatal_signals) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}
