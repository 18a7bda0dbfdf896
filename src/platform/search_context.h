// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes a run reads, behind the paths it is given: the tree of this
// machine, and the image file (or volume in memory) that paths at and
// below its root lead into.  Every directory search and every file a run
// opens finds its directory here, in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/failure.h"
#include "platform/image_names.h"
#include "platform/tree_volume.h"
#include "platform/volume.h"

struct find_state;
struct find_state_free {
  void operator()(find_state* state) const;
  static void destroy(find_state* state);  // for good, not kept as the spare
};

// What the searches of one run share: the tree, the volume mounted on it
// (the image the run's disc lies in, mounted when the run opens its disc
// or when a path first leads into it, and kept open: a walk reads one
// disc at a time), and the state of the search finished last, reused by
// the next one so that a search allocates nothing once it has grown.
// Each volume keeps the directory it gave out last.  The context must outlive every
// search made with it.  Not thread-safe: a run searches from one thread.
class search_context {
 public:
  search_context();
  ~search_context();
  search_context(const search_context&) = delete;
  search_context& operator=(const search_context&) = delete;

  // Serves every path at or below `root` (no "/" at its end) from `vol`,
  // in place of the volume mounted before.
  void mount(std::string root, std::unique_ptr<volume> vol);

  // The directory at `path` ("." for the current one; no "/" at its end
  // but for the root), from the volume it lies on: the one mounted when
  // the path lies there, else the tree.  When the tree says a component is
  // a file, the first such file is mounted as an image and the path is
  // looked for there, so that an ordinary tree pays nothing for images.
  // Null with the reason in `why`; kind other (ENOTDIR) when the path
  // runs through a file that is no directory and no image either.
  std::shared_ptr<volume_dir> dir(std::string_view path, failure* why);

  // Keeps the directory at `path`, the one dir() gave out last, on its
  // volume until it is asked for again (volume::hold).  False when the
  // volume has no room left for it, and it will be read again.
  bool hold(std::string_view path);

  // Opens the ordinary file `path`, found on its volume as dir() finds a
  // directory.  On the tree only an ordinary file opens, so that a pipe or
  // device cannot leave the run waiting, and a symbolic link is followed
  // only to a file inside the directory that holds it.  Null on failure,
  // the reason in `why`: kind absent for no such file, damaged for a
  // damaged directory in an image.
  std::unique_ptr<byte_source> open(const std::string& path, failure* why);

  // Which names the images mounted from now on show: a mount's unless set.
  void show_names(image_names names) { names_ = names; }

  // Opens the disc at `root` for the run: sets where it begins on the
  // tree, and when `root` lies inside an image file, mounts that image
  // once, here.  An image that cannot be opened is left for the first
  // search of the disc to report.
  void open_disc(const std::string& root);

  // Where the disc begins on the tree (tree_volume::root).
  disc_root& root() { return tree_.root(); }

  // What the archives the run has read cost so far, in bytes read from
  // them and decoded: the reader of archives bounds the run by it.
  uint64_t& archive_work() { return archive_work_; }

 private:
  friend struct find_state_free;
  friend std::unique_ptr<find_state, find_state_free> new_find_state(search_context& ctx);

  volume* mounted_for(std::string_view path);
  uint64_t archive_work_ = 0;
  bool mount_image(std::string_view path, failure* why);

  tree_volume tree_;
  image_names names_ = image_names::mount;
  std::string root_;  // where mounted_ serves from
  std::unique_ptr<volume> mounted_;
  std::string inner_;  // the path asked for, as mounted_ knows it
  find_state* spare_ = nullptr;
};

// Opens `path` as search_context::open does: a file's bytes as they are.
std::unique_ptr<byte_source> open_source(search_context& ctx, const std::string& path,
                                         failure* why);
