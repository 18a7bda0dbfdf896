// SPDX-License-Identifier: GPL-3.0-or-later
// An image file's directories as a volume's: each read once by the image
// and held by it, looked up by the image's own index.
#include "platform/image_volume.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

// One directory of the image.  What it holds never changes: a search
// takes its candidates by their places in the directory's records.
class image_dir : public volume_dir {
 public:
  image_dir(std::shared_ptr<iso_image> image, std::shared_ptr<const iso_dir> dir, std::string path)
      : image_(std::move(image)), dir_(std::move(dir)), path_(std::move(path)) {}

  // Makes this the directory `dir` at `path`, keeping the room it has.
  void reuse(std::shared_ptr<const iso_dir> dir, std::string_view path) {
    dir_ = std::move(dir);
    path_.assign(path);
  }

  // The bytes it holds in memory, its directory's records and tables too.
  size_t footprint() const { return sizeof *this + path_.capacity() + dir_->footprint(); }

  // One probe of the directory's hash table, nothing allocated but for a
  // symbolic link, which counts as the file it leads to (a directory, or
  // nothing, is no file).
  bool find_file(std::string_view name, file_facts* f) override {
    iso_file_facts found;
    if (!dir_->find_file(name, &found)) return false;
    if (dir_->has_links()) {
      if (std::optional<std::string_view> target = dir_->link(found.place)) {
        if (follow(found.place, *target) != iso_image::link_end::file) return false;
        *f = {entry_.name,  entry_.attrib, true, entry_.size, entry_.fdate, entry_.ftime,
              image_->device(), entry_.lsn()};
        return true;
      }
    }
    *f = {found.name, found.attrib, false,           found.size,
          found.fdate, found.ftime, image_->device(), found.lsn};
    return true;
  }

  // A search for directories alone (the subdirectories of a list's
  // directory) passes over the files before matching their names.
  bool search(dir_cursor* c, failure* why) override {
    (void)why;
    if (c->query.wildcard)
      dir_->find(c->query.pattern, &c->places, (c->query.required & FA_DIREC) != 0);
    else
      dir_->lookup(c->query.pattern, &c->places);
    c->next = 0;
    return true;
  }

  bool next(dir_cursor* c, volume_entry* out, failure* why) override {
    (void)why;
    while (c->next < c->places.size()) {
      uint32_t place = c->places[c->next++];
      std::optional<std::string_view> target =
          dir_->has_links() ? dir_->link(place) : std::nullopt;
      if (target) {
        follow(place, *target);
        if (!c->query.reportable(entry_.attrib)) continue;
      } else {
        if (!c->query.reportable(dir_->attrib(place))) continue;  // nothing decoded for it
        dir_->entry(place, &entry_);
      }
      out->attrib = entry_.attrib;
      out->link = target.has_value();
      out->size = entry_.size;
      out->name = entry_.name;
      out->fdate = entry_.fdate;
      out->ftime = entry_.ftime;
      out->dev = image_->device();
      out->ino = entry_.lsn();
      return true;
    }
    return false;
  }

  // The image finds the file as it finds a directory on the way: the
  // first entry of that name, ignoring case, that is no directory.
  // Sets entry_ to what the link at `place` leads to, named as the link:
  // a broken one is a system entry, as on a tree, that no search the
  // conversion makes reports.
  iso_image::link_end follow(uint32_t place, std::string_view target) {
    iso_entry link;
    dir_->entry(place, &link);
    std::string at;
    iso_image::link_end end = image_->follow(path_, std::string(target), &entry_, &at);
    if (end == iso_image::link_end::broken) {
      entry_ = link;
      entry_.attrib = FA_SYSTEM;
    } else {
      entry_.attrib = end == iso_image::link_end::directory ? FA_DIREC : FA_RDONLY;
    }
    entry_.name = link.name;
    if (entry_.name[0] == '.') entry_.attrib |= FA_HIDDEN;
    return end;
  }

  std::unique_ptr<byte_source> open(std::string_view name, failure* why) override {
    *why = failure();
    return image_->open_in(dir_, path_, name, why);
  }

 private:
  std::shared_ptr<iso_image> image_;
  std::shared_ptr<const iso_dir> dir_;
  std::string path_;  // inside the image
  iso_entry entry_;   // the one reported last, its room kept
};

}  // namespace

std::unique_ptr<image_volume> image_volume::open(const std::string& file, image_names names,
                                                 failure* why) {
  std::shared_ptr<iso_image> image = iso_image::open(file, why, names);
  if (!image) return nullptr;
  return std::make_unique<image_volume>(std::move(image));
}

std::shared_ptr<volume_dir> image_volume::dir(std::string_view path, failure* why) {
  if (last_ && path == last_path_) return last_;
  std::shared_ptr<volume_dir> kept = held_.take(path);
  if (!kept) {
    std::shared_ptr<const iso_dir> found = image_->dir(path, why);
    if (!found) return nullptr;
    // The one given out last, which nobody holds any more, becomes the
    // new one: a walk of many directories allocates none per directory.
    if (last_ && last_.use_count() == 1) {
      static_cast<image_dir*>(last_.get())->reuse(std::move(found), path);
      kept = std::move(last_);
    } else {
      kept = std::make_shared<image_dir>(image_, std::move(found), std::string(path));
    }
  }
  last_ = std::move(kept);
  last_path_ = path;
  return last_;
}

bool image_volume::hold(std::string_view path) {
  if (!last_ || path != last_path_) return false;
  return held_.hold(path, last_, static_cast<const image_dir&>(*last_).footprint());
}

std::string image_prefix(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    struct stat st;
    if (stat(prefix.c_str(), &st) != 0) return "";
    if (S_ISREG(st.st_mode)) return prefix;
    if (!S_ISDIR(st.st_mode)) return "";
  }
  return "";
}
