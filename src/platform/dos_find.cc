// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS directory search as a thin layer on the volumes: a path is cut
// into its directory, which the search_context finds, and the pattern,
// which the directory matches; the search record is filled from the
// entries the directory reports.
#include "platform/dos_find.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

// A search in progress: its directory, held for it, and where it stands.
struct find_state {
  search_context* ctx = nullptr;
  std::string dir;
  std::shared_ptr<volume_dir> in;
  dir_cursor cursor;
  volume_entry entry;  // the one reported last

  // Makes the state as a new one has it, keeping the room of its strings
  // and vectors for the next search.
  void reset() {
    ctx = nullptr;
    dir.clear();
    in.reset();
    cursor.reset();
  }
};

void find_state_free::destroy(find_state* state) { delete state; }

// The state of the search finished last, made anew, or a new one.
std::unique_ptr<find_state, find_state_free> new_find_state(search_context& ctx) {
  find_state* state = ctx.spare_;
  ctx.spare_ = nullptr;
  if (!state) state = new find_state;
  state->ctx = &ctx;
  return std::unique_ptr<find_state, find_state_free>(state);
}

// A finished state is made anew in place, every member as a new one has
// it, but its strings and vectors keep the room they had.
void find_state_free::operator()(find_state* state) const {
  search_context* ctx = state->ctx;
  if (!ctx || ctx->spare_) {
    delete state;
    return;
  }
  state->reset();
  ctx->spare_ = state;
}

namespace {

// The entry a search or a lookup found, as the search record reports it:
// a volume_entry, or the file_facts of a lookup.
template <typename found>
void fill(ffblk* blk, const found& e) {
  blk->ff_attrib = e.attrib;
  blk->ff_link = e.link;
  blk->ff_fsize = e.size;
  blk->ff_name.assign(e.name);
  blk->ff_fdate = e.fdate;
  blk->ff_ftime = e.ftime;
  blk->ff_dev = e.dev;
  blk->ff_ino = e.ino;
  if constexpr (requires { e.no_subdirs; })
    blk->ff_no_subdirs = e.no_subdirs;
  else
    blk->ff_no_subdirs = false;
}

int end_search(ffblk* blk, failure why) {
  blk->ff_reserved.reset();
  blk->ff_failure = std::move(why);
  return -1;
}

// Two scans for one character each: find_first_of would look up each
// character of the pattern in the set.
bool has_wildcard(std::string_view pattern) {
  return pattern.find('*') != std::string_view::npos || pattern.find('?') != std::string_view::npos;
}

// Reports the next entry of the search of `blk`.
int next_entry(ffblk* blk) {
  find_state& s = *blk->ff_reserved;
  failure why;
  if (!s.in->next(&s.cursor, &s.entry, &why))
    return end_search(blk, why ? std::move(why) : failure::end_of_search(s.dir));
  fill(blk, s.entry);
  return 0;
}

// The directory of a path that ends in "/" after `dir_size` characters.
std::string_view dir_part(std::string_view path, size_t dir_size) {
  if (dir_size == 0) return ".";
  return path.substr(0, dir_size > 1 ? dir_size - 1 : dir_size);
}

}  // namespace

int findfirst(search_context& ctx, const std::string& path, ffblk* blk, int attrib,
              int required, bool names_only) {
  blk->ff_reserved.reset();
  blk->ff_failure = failure();
  std::unique_ptr<find_state, find_state_free> state = new_find_state(ctx);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    state->dir.assign(".");
  else
    state->dir.assign(path, 0, slash == 0 ? 1 : slash);
  entry_query& q = state->cursor.query;
  q.pattern.assign(path, slash == std::string::npos ? 0 : slash + 1);
  q.attrib = attrib;
  q.required = required;
  q.names_only = names_only;
  q.wildcard = has_wildcard(q.pattern);
  find_state& s = *state;
  blk->ff_reserved = std::move(state);

  failure why;
  s.in = ctx.dir(s.dir, &why);
  if (!s.in || !s.in->search(&s.cursor, &why)) return end_search(blk, std::move(why));
  return next_entry(blk);
}

int findnext(ffblk* blk) {
  if (!blk->ff_reserved) return end_search(blk, failure::end_of_search(""));
  return next_entry(blk);
}

int find_file(search_context& ctx, std::string* path, size_t dir_size, std::string_view name,
              ffblk* blk) {
  blk->ff_reserved.reset();
  path->resize(dir_size);
  path->append(name);
  std::string_view dir = dir_part(*path, dir_size);
  failure why;
  std::shared_ptr<volume_dir> in = ctx.dir(dir, &why);
  file_facts f;
  if (!in || !in->find_file(name, &f)) {
    blk->ff_failure = why ? std::move(why) : failure::end_of_search(std::string(dir));
    return -1;
  }
  if (blk->ff_failure) blk->ff_failure = failure();
  fill(blk, f);
  return 0;
}

dir_files::dir_files(search_context& ctx, const std::string& dir_path)
    : ctx_(ctx), dir_(dir_part(dir_path, dir_path.size())) {}

bool dir_files::find(std::string_view name, found_file* found) {
  if (!looked_) {
    looked_ = true;
    failure why;
    held_ = ctx_.dir(dir_, &why);
  }
  file_facts f;
  if (!held_ || !held_->find_file(name, &f)) return false;
  *found = {f.name, f.size, f.fdate};
  return true;
}
