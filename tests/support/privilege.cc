// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/privilege.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Judges what the current user may do from the effective user id, from opening the FUSE device and
// from the wording of a failed mount's message.
bool is_root() { return geteuid() == 0; }

bool drop_root_in_child() {
  if (!is_root()) return true;
  // The user id goes last: once root is given up, the groups can no longer be changed.
  return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

std::string fuse_unavailable() {
  if (access("/dev/fuse", F_OK) != 0)
    return "/dev/fuse is missing: this machine cannot mount with FUSE";
  // access() with F_OK shows only that the device exists; opening it tests the permission.
  int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return std::string("/dev/fuse cannot be opened (") + strerror(errno) +
           "): this user may not mount with FUSE";
  close(fd);
  return "";
}

// What fuse, fusermount and mount(2) say when the user lacks the right.
std::string mount_refused(const std::string& err) {
  if (is_root()) return "";
  for (const char* refusal : {"Permission denied", "Operation not permitted", "only allowed if"})
    if (err.find(refusal) != std::string::npos)
      return "the mount is not permitted to this user: " + err;
  return "";
}
