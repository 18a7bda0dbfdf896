// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/memory_volume.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dos_rules.h"

namespace {

// A directory is an entry too, with FA_DIREC set and no bytes; its contents sit in a mem_dir of
// their own.
struct mem_entry {
  std::string name;
  uint8_t attrib;
  std::string bytes;
  uint16_t fdate;
  uint64_t ino;
};

// The bytes of one file, handed out as asked, and sought in.
class mem_source : public byte_source {
 public:
  explicit mem_source(std::string bytes) : bytes_(std::move(bytes)) {}

  long read(char* buf, size_t size, failure*) override {
    // At the end this gives 0, the end of the stream. seek() keeps `at_` within the size, so the
    // subtraction cannot wrap.
    size_t n = std::min(size, bytes_.size() - at_);
    memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }

  int64_t seek(int64_t offset, int whence) override {
    auto size = static_cast<int64_t>(bytes_.size());
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_END ? size : static_cast<int64_t>(at_);
    // The end itself is a valid position: in 10 bytes, SEEK_END with -4 gives 6 and with 0 gives
    // 10, while 1 is refused and leaves `at_` alone.
    if (base + offset < 0 || base + offset > size) return -1;
    at_ = static_cast<size_t>(base + offset);
    return base + offset;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

}  // namespace

// Entries in the order they were added, looked up by a scan: a test's
// directory holds a handful.
struct memory_volume::mem_dir : volume_dir {
  std::string path;
  std::vector<mem_entry> entries;
  volume_entry found;  // what find_file() reported last

  // The places of the entries that `q` matches: a literal name's own
  // spelling first, then the others that fold like it.
  void match(const entry_query& q, std::vector<uint32_t>* places) const {
    places->clear();
    for (uint32_t i = 0; i < entries.size(); ++i) {
      const std::string& name = entries[i].name;
      if (q.wildcard ? !dos_match(q.pattern, name) : !folded_equal(q.pattern, name)) continue;
      // With "readme" then "README" added, the literal "README" gives places 1, 0. Of two entries
      // spelled exactly alike, the later one comes first.
      if (!q.wildcard && name == q.pattern)
        places->insert(places->begin(), i);
      else
        places->push_back(i);
    }
  }

  // The cursor keeps indices, not pointers, so they hold even if `entries` grows before next() is
  // called.
  bool search(dir_cursor* c, failure*) override {
    match(c->query, &c->places);
    c->next = 0;
    return true;
  }

  bool next(dir_cursor* c, volume_entry* e, failure*) override {
    while (c->next < c->places.size()) {
      // The cursor moves on before the attribute test, so an entry passed over is not looked at
      // again.
      const mem_entry& m = entries[c->places[c->next++]];
      if (!c->query.reportable(m.attrib)) continue;
      *e = {m.name, m.attrib, false, static_cast<int64_t>(m.bytes.size()), m.fdate, 0, 1, m.ino};
      return true;
    }
    return false;
  }

  bool find_file(std::string_view name, file_facts* f) override {
    dir_cursor c;
    c.query.pattern.assign(name);
    // Neither call touches its failure argument here, so null will do; a change that reports
    // through it must pass a real one.
    if (!search(&c, nullptr) || !next(&c, &found, nullptr)) return false;
    *f = {found.name, found.attrib, false, found.size, found.fdate, 0, found.dev, found.ino};
    return true;
  }

  std::unique_ptr<byte_source> open(std::string_view name, failure* why) override {
    dir_cursor c;
    c.query.pattern.assign(name);
    match(c.query, &c.places);
    // Directories are passed over, so a file whose name folds the same is still found. The source
    // takes its own copy of the bytes.
    for (uint32_t at : c.places)
      if (!(entries[at].attrib & FA_DIREC)) return std::make_unique<mem_source>(entries[at].bytes);
    *why = failure::system("open", path + "/" + std::string(name), ENOENT);
    return nullptr;
  }
};

// The root, keyed "", must exist from the start: it is where the recursion of dir_at() ends.
memory_volume::memory_volume() { dirs_[""] = std::make_shared<mem_dir>(); }

memory_volume::~memory_volume() = default;

memory_volume::mem_dir& memory_volume::dir_at(const std::string& path) {
  auto found = dirs_.find(path);
  if (found != dirs_.end()) return *found->second;
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The parent is made first: "A/B" on an empty volume enters A in the root as inode 1, then B in
  // A as inode 2. A directory already known returned above, so it is not entered twice.
  dir_at(parent).entries.push_back({name, FA_DIREC, "", packed_date(1995, 1, 1), next_ino_++});
  auto d = std::make_shared<mem_dir>();
  d->path = path;
  dirs_[path] = d;
  return *d;
}

void memory_volume::add_dir(const std::string& path) { dir_at(path); }

void memory_volume::add_file(const std::string& path, std::string bytes, uint16_t fdate,
                             uint8_t attrib) {
  size_t slash = path.rfind('/');
  mem_dir& d = dir_at(slash == std::string::npos ? "" : path.substr(0, slash));
  // Nothing looks for an earlier entry of that name: adding a path twice leaves two entries with
  // different inodes.
  d.entries.push_back({path.substr(slash == std::string::npos ? 0 : slash + 1), attrib,
                       std::move(bytes), fdate, next_ino_++});
}

// Components are matched exactly: a test names its directories as it
// added them.
std::shared_ptr<volume_dir> memory_volume::dir(std::string_view path, failure* why) {
  // A repeat of the last directory is not counted, but asking for A, B, A counts three. A failed
  // lookup changes neither `last_` nor the count.
  if (last_ && last_->path == path) return last_;
  auto found = dirs_.find(path);
  if (found == dirs_.end()) {
    *why = failure::system("search", std::string(path), ENOENT);
    return nullptr;
  }
  ++dirs_found_;
  last_ = found->second;
  return last_;
}
