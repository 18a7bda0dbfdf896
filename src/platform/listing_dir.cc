// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/listing_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

failure not_ordinary(const char* op, const std::string& path) {
  return failure::image(failure::kind::other, op, path, "not an ordinary file");
}

// Something other than a listing has the name now: the name is no
// listing's, as a directory's name is none for a listing to be created.
failure not_a_listing(const std::string& path) {
  return failure::image(failure::kind::bad_name, "remove", path, "not an ordinary file");
}

// Opens `path` for reading as a regular file: O_NONBLOCK, so that a FIFO
// put there cannot hang the run before its status refuses it.
int open_regular_file(const listing_dir* dir, const std::string& path, bool follow,
                      struct stat* st, failure* why) {
  at_path a = at(dir, path);
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int fd = openat(a.fd, a.name, flags);
  if (fd < 0) {
    *why = errno == ELOOP && !follow ? not_ordinary("open", path) : failure::system("open", path, errno);
    return -1;
  }
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    *why = S_ISREG(st->st_mode) ? failure::system("stat", path, errno) : not_ordinary("open", path);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

listing_dir::~listing_dir() {
  if (fd >= 0) close(fd);
}

at_path at(const listing_dir* dir, const std::string& path) {
  if (dir && path.size() > dir->dir.size()) return {dir->fd, path.c_str() + dir->dir.size()};
  return {AT_FDCWD, path.c_str()};  // also a path naming the directory itself
}

failure read_small_file(const listing_dir* dir, const std::string& path, size_t max,
                        std::string* bytes) {
  failure why;
  struct stat st = {};
  int fd = open_regular_file(dir, path, false, &st, &why);
  if (fd < 0) return why;
  bytes->clear();
  if (static_cast<uint64_t>(st.st_size) > max) {
    close(fd);
    return failure::image(failure::kind::other, "read", path,
                          "larger than " + std::to_string(max) + " bytes");
  }
  // Read to the end, not to the size taken: a file that grew meanwhile
  // is refused as a longer one is.
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = failure::system("read", path, errno);
    if (n <= 0) break;
    if (bytes->size() + static_cast<size_t>(n) > max) {
      why = failure::image(failure::kind::other, "read", path,
                           "larger than " + std::to_string(max) + " bytes");
      break;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return why;
}

failure read_in_pieces(const listing_dir* dir, const std::string& path,
                       const std::function<void(std::string_view)>& chunk) {
  failure why;
  struct stat st = {};
  int fd = open_regular_file(dir, path, true, &st, &why);
  if (fd < 0) return why;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = failure::system("read", path, errno);
    if (n <= 0) break;
    chunk(std::string_view(buf, static_cast<size_t>(n)));
  }
  close(fd);
  return why;
}

failure remove_file_and_dir(const listing_dir* dir, const std::string& path, const std::string& file) {
  at_path a = at(dir, path);
  struct stat st;
  if (fstatat(a.fd, a.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return failure::system("stat", path, errno);
  if (!S_ISDIR(st.st_mode)) return not_a_listing(path);
  // Opened without following a link, so that the file removed is the one
  // in this directory whatever comes to its name meanwhile.
  int fd = openat(a.fd, a.name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failure::system("open", path, errno);
  std::string inner = path + "/" + file;
  failure why;
  if (fstatat(fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    why = failure::system("stat", inner, errno);
  else if (!S_ISREG(st.st_mode))
    why = not_a_listing(inner);
  else if (unlinkat(fd, file.c_str(), 0) != 0)
    why = failure::system("remove", inner, errno);
  close(fd);
  if (!why) unlinkat(a.fd, a.name, AT_REMOVEDIR);  // fails, as it should, when other files are there
  return why;
}

failure remove_plain_file(const listing_dir* dir, const std::string& path) {
  at_path a = at(dir, path);
  struct stat st;
  if (fstatat(a.fd, a.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return failure::system("stat", path, errno);
  if (!S_ISREG(st.st_mode)) return not_a_listing(path);
  if (unlinkat(a.fd, a.name, 0) != 0) return failure::system("remove", path, errno);
  return {};
}
