// SPDX-License-Identifier: GPL-3.0-or-later
// System Use entries walked one by one, each checked to lie inside its
// area before it is read; only SP, CE, NM, ST, CL, RE and SL mean
// anything here.
#include "platform/rock_ridge.h"

#include <cstring>

#include "platform/block_reader.h"
#include "platform/dos_rules.h"

namespace {

constexpr uint8_t nm_continue = 0x01, nm_current = 0x02, nm_parent = 0x04;
constexpr size_t max_name = 255;  // as any other name of a directory entry

bool is(std::string_view entry, const char* sig) {
  return entry[0] == sig[0] && entry[1] == sig[1];
}

uint32_t le32_at(std::string_view entry, size_t at) { return iso_rec::le32(entry.data() + at); }

}  // namespace

// SP: its signature, length 7, version, the check bytes BE EF, then the
// count of bytes to pass over.
std::optional<uint8_t> susp_skip(std::string_view su) {
  if (su.size() < 7 || !is(su, "SP") || iso_rec::u8(&su[2]) < 7 || su[4] != '\xbe' ||
      su[5] != '\xef')
    return std::nullopt;
  return iso_rec::u8(&su[6]);
}

// A directory may read a few continuation blocks for each of its own: a
// disc writes a record's continuation beside those of its neighbours, in
// the block read last, so a chain that hops from block to block is no
// disc's and is cut short rather than followed at a pread a hop.
void rock_ridge_names::begin(size_t dir_blocks) { reads_left_ = 4 * dir_blocks + 16; }

// The name's parts, one NM entry each, are joined until one without the
// continue flag; a name that ends nowhere, or that is "." or "..", is
// none.  The areas are read in order: the record's own, then each one the
// CE entry of the area before points to, all of them, as an entry that
// says what the record stands for may follow its name.  RE makes the
// record one a mount does not show, SL a symbolic link (one cut short by
// an unreadable continuation leads nowhere), and CL the directory whose
// "." record lies at the block it gives, when that block holds one.
bool rock_ridge_names::name(const char* rec, std::string* out) {
  out->clear();
  role.what = record_role::plain;
  role.link.clear();
  std::string_view su = iso_rec::system_use(rec);
  if (su.size() < skip_) return false;
  su.remove_prefix(skip_);
  next_.reset();
  found f;
  area(su, out, &f);
  for (unsigned hops = 0; next_ && hops < max_continuations; ++hops) {
    continuation c = *next_;
    next_.reset();
    const char* b = block(c.lsn);
    if (!b) {
      if (!f.done) f.bad_name = true;
      f.link_off = true;
      break;
    }
    area({b + c.offset, c.size}, out, &f);
  }
  if (f.moved_here) {
    role.what = record_role::passed_over;
  } else if (f.link) {
    role.what = record_role::symlink;
    if (f.link_off) role.link.clear();
  } else if (f.child) {
    relocated(f.child_lsn);
  }
  if (f.bad_name || !f.done) return false;
  return plain_name(*out);
}

// The component records of an SL entry, each its flags, its length and
// its bytes, joined into role.link: "." and ".." as the flags say, a
// component continued in the next one without a "/".  A link from the
// root of the system, of the volume or of the host leads off the disc, as
// does one whose component does not fit or holds "/" or a NUL.
void rock_ridge_names::link_parts(std::string_view c, found* f) {
  constexpr uint8_t sl_continue = 0x01, sl_current = 0x02, sl_parent = 0x04, sl_off = 0x38;
  while (c.size() >= 2) {
    uint8_t flags = iso_rec::u8(&c[0]);
    size_t len = iso_rec::u8(&c[1]);
    if (2 + len > c.size()) {
      f->link_off = true;
      return;
    }
    std::string_view part = c.substr(2, len);
    c.remove_prefix(2 + len);
    if (flags & sl_current) part = ".";
    if (flags & sl_parent) part = "..";
    if ((flags & sl_off) || part.find_first_of(std::string_view("/\0", 2)) != part.npos ||
        role.link.size() + 1 + part.size() > max_link) {
      f->link_off = true;
      return;
    }
    if (f->link_slash) role.link += '/';
    role.link.append(part);
    f->link_slash = !(flags & sl_continue);
  }
}

// A relocated directory's first record is its ".": one byte 0 for a name,
// the directory flag, and its own block as its extent.  A CL that leads
// anywhere else leaves its record passed over.
void rock_ridge_names::relocated(uint32_t lsn) {
  role.what = record_role::passed_over;
  const char* b = block(lsn);
  if (!b) return;
  size_t len = iso_rec::u8(b + iso_rec::length);
  if (len <= iso_rec::name || iso_rec::u8(b + iso_rec::name_len) != 1 ||
      b[iso_rec::name] != '\0' || !(iso_rec::u8(b + iso_rec::flags) & iso_rec::flag_directory) ||
      iso_rec::le32(b + iso_rec::extent) != lsn)
    return;
  role.what = record_role::relocated;
  role.lsn = lsn;
  role.size = iso_rec::le32(b + iso_rec::size);
  memcpy(role.time, b + iso_rec::time, sizeof role.time);
}

// Reads the entries of one area into `out` and `f`; an NM entry that
// makes the name no name marks it bad, and NM entries after the name's
// end or a bad part count no more.  An entry whose length does not fit
// ends the area: what follows it cannot be found.
void rock_ridge_names::area(std::string_view su, std::string* out, found* f) {
  while (su.size() >= 4) {
    size_t len = iso_rec::u8(&su[2]);
    if (len < 4 || len > su.size()) break;
    std::string_view e = su.substr(0, len);
    su.remove_prefix(len);
    if (is(e, "ST")) break;
    if (is(e, "CE") && len >= 28) {
      uint32_t lsn = le32_at(e, 4), offset = le32_at(e, 12), size = le32_at(e, 20);
      if (offset < block_size && size <= block_size - offset)
        next_ = continuation{lsn, offset, size};
      else
        next_.reset();
    } else if (is(e, "NM") && len >= 5) {
      if (f->done || f->bad_name) continue;
      uint8_t flags = iso_rec::u8(&e[4]);
      std::string_view part = e.substr(5);
      if ((flags & (nm_current | nm_parent)) || out->size() + part.size() > max_name) {
        f->bad_name = true;
        continue;
      }
      out->append(part);
      if (!(flags & nm_continue)) f->done = true;
    } else if (is(e, "RE")) {
      f->moved_here = true;
    } else if (is(e, "SL") && len >= 5) {
      f->link = true;
      link_parts(e.substr(5), f);
    } else if (is(e, "CL") && len >= 12) {
      f->child = true;
      f->child_lsn = le32_at(e, 4);
    }
  }
}

const char* rock_ridge_names::block(uint32_t lsn) {
  if (block_.empty() || block_lsn_ != lsn) {
    if (reads_left_ == 0) return nullptr;
    --reads_left_;
    block_.resize(block_size);
    block_lsn_ = lsn;
    block_bad_ = !fetch_(lsn, block_.data());
  }
  return block_bad_ ? nullptr : block_.data();
}
