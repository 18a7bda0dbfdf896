// SPDX-License-Identifier: GPL-3.0-or-later
// Which volume a path lies on, asked once per directory.
#include "platform/search_context.h"

#include <cerrno>
#include <utility>

#include "platform/image_volume.h"

search_context::search_context() = default;

search_context::~search_context() { find_state_free::destroy(spare_); }

void search_context::mount(std::string root, std::unique_ptr<volume> vol) {
  root_ = std::move(root);
  mounted_ = std::move(vol);
}

// The mounted volume when `path` lies on it, `inner_` then the path there.
volume* search_context::mounted_for(std::string_view path) {
  if (!mounted_ || !path.starts_with(root_)) return nullptr;
  if (path.size() == root_.size()) {
    inner_.clear();
    return mounted_.get();
  }
  if (path[root_.size()] != '/') return nullptr;
  inner_.assign(path.substr(root_.size() + 1));
  return mounted_.get();
}

// Mounts the image file that `path` runs through, the first prefix of it
// that is a regular file.
bool search_context::mount_image(std::string_view path, failure* why) {
  std::string file = image_prefix(std::string(path) + "/");
  if (file.empty()) {
    // Kind other, not absent: the path runs through a file, which a sysop
    // is told about rather than have it passed over as a missing list.
    *why = failure::system(failure::kind::other, "open", std::string(path), ENOTDIR);
    return false;
  }
  if (!tree_.root().holds_path(file)) {  // an image reached by a link off the disc
    *why = failure::image(failure::kind::other, "open", file, "it lies outside the disc");
    return false;
  }
  std::unique_ptr<image_volume> image = image_volume::open(file, names_, why);
  if (!image) return false;
  mount(std::move(file), std::move(image));
  return true;
}

void search_context::open_disc(const std::string& root) {
  tree_.root().set(root);
  std::string at = root;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  failure why;  // the first search of the disc reports it
  if (!mounted_for(at)) mount_image(at, &why);
}

std::shared_ptr<volume_dir> search_context::dir(std::string_view path, failure* why) {
  if (volume* v = mounted_for(path)) return v->dir(inner_, why);
  std::shared_ptr<volume_dir> d = tree_.dir(path, why);
  if (d || why->sys_errno() != ENOTDIR) return d;
  if (!mount_image(path, why) || !mounted_for(path)) return nullptr;
  return mounted_->dir(inner_, why);
}

bool search_context::hold(std::string_view path) {
  if (volume* v = mounted_for(path)) return v->hold(inner_);
  return tree_.hold(path);
}

std::unique_ptr<byte_source> search_context::open(const std::string& path, failure* why) {
  *why = failure();
  size_t slash = path.rfind('/');
  std::string_view dir = slash == std::string::npos ? std::string_view(".")
                         : slash == 0               ? std::string_view("/")
                                                    : std::string_view(path).substr(0, slash);
  std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (volume* v = mounted_for(dir)) return v->open(inner_, name, why);
  std::unique_ptr<byte_source> file = tree_.open(dir, name, why);
  if (file || why->sys_errno() != ENOTDIR) return file;
  if (!mount_image(dir, why) || !mounted_for(dir)) return nullptr;
  return mounted_->open(inner_, name, why);
}

std::unique_ptr<byte_source> open_source(search_context& ctx, const std::string& path,
                                         failure* why) {
  return ctx.open(path, why);
}
