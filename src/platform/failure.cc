// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace {

// Failures are built here with their kind settled at once, so callers branch on what() and need no
// errno. The factories all end in one private constructor; why() later chooses between stored
// words and errno.
failure::kind kind_of(int err) {
  switch (err) {
    case 0: return failure::kind::none;
    case ENOENT:
    case ENOTDIR: return failure::kind::absent;
    case ENODATA: return failure::kind::no_more;
    case ENAMETOOLONG:
    case EISDIR: return failure::kind::bad_name;
    case EIO: return failure::kind::damaged;  // the medium failed there
    default: return failure::kind::other;
  }
}

}  // namespace

failure failure::system(std::string op, std::string path, int err) {
  return failure(kind_of(err), std::move(op), std::move(path), err, "");
}

// Bypasses kind_of, so `k` stands even against the errno: image_paths::open passes other with
// ENOTDIR, which kind_of would make absent.
failure failure::system(kind k, std::string op, std::string path, int err) {
  return failure(k, std::move(op), std::move(path), err, "");
}

failure failure::image(kind k, std::string op, std::string path, std::string reason) {
  return failure(k, std::move(op), std::move(path), 0, std::move(reason));
}

failure failure::end_of_search(std::string path) {
  return failure(kind::no_more, "search", std::move(path), 0, "no more files");
}

// Words win over the errno; with neither, the result is empty.
std::string failure::why() const {
  if (!reason_.empty()) return reason_;
  return err_ ? std::strerror(err_) : "";
}
