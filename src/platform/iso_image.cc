// ISO 9660 images through libiso9660: directories listed as DOS lists a
// CD-ROM, file data read block by block.
#include "platform/iso_image.h"

#include <cdio/bytesex.h>
#include <cdio/ds.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/dos_rules.h"

namespace {

constexpr size_t run_blocks = 32;  // one read of file data: 64 KiB


// Set by the log handler when the library reports an error or a failed
// check of its own; the call that was running counts as failed.
bool lib_failed = false;

// The library's default handler writes warnings to standard output, in the
// middle of the listings, and ends the process on an error.  This one stays
// silent and leaves the decision to the caller.
void quiet_log(cdio_log_level_t level, const char[]) {
  if (level >= CDIO_LOG_ERROR) lib_failed = true;
}

struct stat_free {
  void operator()(iso9660_stat_t* st) const { iso9660_stat_free(st); }
};
struct list_free {
  void operator()(CdioList_t* list) const { iso9660_filelist_free(list); }
};

// The name DOS shows for a recorded name: the ";1" version and the dot of
// a name without extension ("README.") are not part of it.
std::string dos_name(std::string_view recorded) {
  recorded = recorded.substr(0, recorded.find(';'));
  if (!recorded.empty() && recorded.back() == '.') recorded.remove_suffix(1);
  return std::string(recorded);
}

// The directory records in `buf` in the order the library steps over them:
// a record never crosses a block, and a zero length byte ends the records
// of its block.  False when a record does not fit where it stands.
bool split_records(const std::vector<char>& buf, std::vector<const iso9660_dir_t*>* out) {
  constexpr size_t name_at = offsetof(iso9660_dir_t, filename) + 1;
  size_t off = 0;
  while (off < buf.size()) {
    auto rec = reinterpret_cast<const iso9660_dir_t*>(buf.data() + off);
    size_t len = iso9660_get_dir_len(rec);
    size_t block_end = (off / ISO_BLOCKSIZE + 1) * ISO_BLOCKSIZE;
    if (len == 0) {
      off = block_end;
      continue;
    }
    if (off + len > block_end || len < name_at || name_at + rec->filename.len > len)
      return false;
    out->push_back(rec);
    off += len;
  }
  return true;
}

// The entry for one record, whose library stat is `st`.  False for the
// "." and ".." records, and for a name that is empty once its version is
// gone.
bool make_entry(const iso9660_dir_t* rec, const iso9660_stat_t* st, iso_entry* e) {
  const char* name = reinterpret_cast<const char*>(rec) + offsetof(iso9660_dir_t, filename) + 1;
  std::string_view recorded(name, rec->filename.len);
  if (recorded.size() == 1 && (recorded[0] == '\0' || recorded[0] == '\1')) return false;
  e->name = dos_name(recorded);
  if (e->name.empty()) return false;
  e->attrib = st->type == iso9660_stat_t::_STAT_DIR ? FA_DIREC : FA_RDONLY;
  if (rec->file_flags & ISO_EXISTENCE) e->attrib |= FA_HIDDEN;
  // The fields as recorded: DOS shows them without the zone offset that
  // the library's own time applies.
  const iso9660_dtime_t& t = rec->recording_time;
  pack_dos_fields(1900 + t.dt_year, t.dt_month, t.dt_day, t.dt_hour, t.dt_minute, t.dt_second,
                  &e->fdate, &e->ftime);
  e->size = st->size;
  e->lsn = static_cast<uint32_t>(st->lsn);
  e->lib_name = st->filename;
  return true;
}

// The data of one file in an image, fetched a run of whole blocks at a
// time; of the last block only the part that belongs to the file is read.
class iso_file : public byte_source {
 public:
  iso_file(std::shared_ptr<const iso_image> image, uint32_t lsn, int64_t size)
      : image_(std::move(image)), lsn_(lsn), left_(static_cast<uint64_t>(size)),
        buf_(run_blocks * ISO_BLOCKSIZE) {}

  long read(char* buf, size_t size) override {
    if (pos_ == end_) {
      if (left_ == 0) return 0;
      if (!fill()) return -1;
    }
    size_t n = std::min(size, end_ - pos_);
    memcpy(buf, buf_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }

 private:
  bool fill() {
    size_t blocks = static_cast<size_t>(
        std::min<uint64_t>(run_blocks, (left_ + ISO_BLOCKSIZE - 1) / ISO_BLOCKSIZE));
    size_t need = static_cast<size_t>(std::min<uint64_t>(left_, blocks * ISO_BLOCKSIZE));
    if (!image_->read_blocks(lsn_, blocks, need, buf_.data())) return false;
    lsn_ += static_cast<uint32_t>(blocks);
    left_ -= need;
    pos_ = 0;
    end_ = need;
    return true;
  }

  std::shared_ptr<const iso_image> image_;
  uint32_t lsn_;
  uint64_t left_;  // bytes not fetched yet
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return parts;
}

}  // namespace

iso_dir::iso_dir(std::vector<iso_entry> entries) : entries_(std::move(entries)) {
  index_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace_back(folded(entries_[i].name), i);
  std::sort(index_.begin(), index_.end());
}

std::vector<const iso_entry*> iso_dir::lookup(std::string_view name) const {
  std::string key = folded(name);
  std::vector<const iso_entry*> out;
  auto it = std::lower_bound(index_.begin(), index_.end(), key,
                             [](const auto& a, const std::string& k) { return a.first < k; });
  for (; it != index_.end() && it->first == key; ++it) out.push_back(&entries_[it->second]);
  std::stable_partition(out.begin(), out.end(), [&](const iso_entry* e) { return e->name == name; });
  return out;
}

// A literal name goes through the index, as every FILES.BBS line is looked
// up that way; a wildcard is matched against every entry.
std::vector<const iso_entry*> iso_dir::find(std::string_view pattern) const {
  if (pattern.find_first_of("*?") == std::string_view::npos) return lookup(pattern);
  std::vector<const iso_entry*> out;
  for (const iso_entry& e : entries_)
    if (dos_match(pattern, e.name)) out.push_back(&e);
  return out;
}

iso_image::iso_image(iso9660_t* iso, std::string file) : iso_(iso), file_(std::move(file)) {}

iso_image::~iso_image() { iso9660_close(iso_); }

// Opened without extensions: DOS sees the primary ISO 9660 names even on a
// disc that also carries Joliet or Rock Ridge ones.
std::shared_ptr<iso_image> iso_image::open(const std::string& file) {
  cdio_log_set_handler(quiet_log);
  lib_failed = false;
  iso9660_t* iso = iso9660_open(file.c_str());
  if (!iso || lib_failed) {
    if (iso) iso9660_close(iso);
    errno = ENOTDIR;
    return nullptr;
  }
  return std::shared_ptr<iso_image>(new iso_image(iso, file));
}

bool iso_image::read_blocks(uint32_t lsn, size_t count, size_t need, char* buf) const {
  lib_failed = false;
  long got = iso9660_iso_seek_read(iso_, buf, static_cast<lsn_t>(lsn), static_cast<long>(count));
  return !lib_failed && got >= 0 && static_cast<size_t>(got) >= need;
}

// Reads one directory.  The library lists its records; what its list
// leaves out is read from the same records, fetched again from the
// directory's blocks: the primary name (the library prefers a Rock Ridge
// one), the hidden flag, and the date fields as recorded (the library
// moves them through the record's zone offset into local time).  The two
// must agree record for record, or the directory counts as damaged.
std::shared_ptr<const iso_dir> iso_image::read_dir(const std::string& lib_path) const {
  auto damaged = [] {
    errno = EIO;
    return nullptr;
  };
  lib_failed = false;
  std::unique_ptr<iso9660_stat_t, stat_free> self(iso9660_ifs_stat(iso_, lib_path.c_str()));
  if (!self || lib_failed) return damaged();
  std::unique_ptr<CdioList_t, list_free> list(iso9660_ifs_readdir(iso_, lib_path.c_str()));
  if (!list || lib_failed) return damaged();
  std::vector<char> buf(static_cast<size_t>(self->secsize) * ISO_BLOCKSIZE);
  std::vector<const iso9660_dir_t*> recs;
  if (!read_blocks(static_cast<uint32_t>(self->lsn), self->secsize, buf.size(), buf.data()) ||
      !split_records(buf, &recs) || recs.empty())
    return damaged();

  std::vector<iso_entry> entries;
  CdioListNode_t* node = _cdio_list_begin(list.get());
  for (const iso9660_dir_t* rec : recs) {
    if (!node) return damaged();
    auto st = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
    bool mixed_order = false;  // halves that disagree: the little-endian one counts, as for the library
    if (st->lsn != static_cast<lsn_t>(from_733_with_err(rec->extent, &mixed_order)))
      return damaged();
    iso_entry e;
    if (make_entry(rec, st, &e)) entries.push_back(std::move(e));
    node = _cdio_list_node_next(node);
  }
  if (node) return damaged();
  return std::make_shared<const iso_dir>(std::move(entries));
}

// Each component is looked up in its parent's listing, so that its case
// does not matter and the library is handed the name it knows.
std::shared_ptr<const iso_dir> iso_image::dir(std::string_view path) {
  std::vector<std::string_view> parts = components(path);
  if (!root_ && !(root_ = read_dir("/"))) return nullptr;
  if (parts.empty()) return root_;
  std::string key;
  for (std::string_view part : parts) key.append("/").append(part);
  if (last_ && key == last_path_) return last_;

  std::shared_ptr<const iso_dir> at = root_;
  std::string lib_path;
  for (std::string_view part : parts) {
    const iso_entry* sub = nullptr;
    for (const iso_entry* e : at->lookup(part)) {
      if (e->attrib & FA_DIREC) {
        sub = e;
        break;
      }
    }
    if (!sub) {
      errno = ENOENT;
      return nullptr;
    }
    lib_path += "/" + sub->lib_name;
    if (!(at = read_dir(lib_path))) return nullptr;
  }
  last_path_ = key;
  last_ = at;
  return at;
}

std::unique_ptr<byte_source> iso_image::open_file(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view parent = slash == std::string_view::npos ? "" : path.substr(0, slash);
  std::shared_ptr<const iso_dir> d = dir(parent);
  if (!d) return nullptr;
  for (const iso_entry* e : d->lookup(name)) {
    if (!(e->attrib & FA_DIREC)) return std::make_unique<iso_file>(shared_from_this(), e->lsn, e->size);
  }
  errno = ENOENT;
  return nullptr;
}
