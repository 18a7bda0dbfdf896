/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * The floor for converting a plain ISO 9660 image: the least a program
 * must do to write zentraf's listings of the image's top-level
 * directories, with zentraf's bytes, so that zentraf's time on an image can
 * be taken against it.
 *
 *     image_floor IMAGE LISTING-PREFIX DESC_COL
 *
 * It reads the primary volume descriptor, the root directory's extent,
 * then for each directory in disc order its extent and its FILES.BBS.
 * Each named file's record is found through a hash of that directory's
 * names folded to lower case, hashed where they stand in the directory's
 * extent.  Each entry is formed and its description wrapped as zentraf
 * does it (floor_list.h), the listing written once under a temporary name
 * in the listing directory (opened once) and renamed over the final one,
 * and the same bytes, after one line break, written to standard output
 * through a buffer of 1 MiB.
 *
 * It covers what the benchmark's images hold and no more: 2048-byte
 * blocks with the volume descriptor in block 16, files in one extent, no
 * two names of a directory folding alike, every directory with a list.
 * Anything else stops it with status 1, so that the benchmark's check of
 * its output against zentraf's fails rather than passes by luck.  It
 * keeps no attributes of a replaced listing and ignores signals.
 */
#include "floor_list.h"

#include <sys/stat.h>

#define BLOCK 2048

static int image;
static uint64_t image_size;

static inline uint32_t le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Reads `size` bytes of the extent at block `lsn` into `*buf`. */
static unsigned char *read_extent(uint32_t lsn, uint32_t size, unsigned char **buf, size_t *room) {
  uint64_t at = (uint64_t)lsn * BLOCK;
  if (at > image_size || size > image_size - at) die("extent outside the image");
  *buf = grow(*buf, room, (size_t)size + 1);
  if (pread(image, *buf, size, (off_t)at) != (ssize_t)size) die("short read");
  return *buf;
}

/* The records of the directory being converted, where they stand in its
 * extent: each name is hashed as DOS shows it (without ";1" and a trailing
 * dot) in place, nothing copied. */
static const unsigned char **records;
static size_t records_room, count;

/* The length of a record's name as DOS shows it. */
static inline size_t dos_len(const unsigned char *rec) {
  const char *name = (const char *)rec + 33;
  size_t n = rec[32];
  const char *semi = memchr(name, ';', n);
  if (semi) n = (size_t)(semi - name);
  if (n > 0 && name[n - 1] == '.') --n;
  return n;
}

/* Takes the records of a directory's extent apart into `records` and the
 * hash.  The "." and ".." records are left out. */
static void read_records(const unsigned char *dir, uint32_t size) {
  count = 0;
  records = grow(records, &records_room, ((size_t)size / 34 + 1) * sizeof *records);
  names_reset((size_t)size / 34 + 1);
  for (uint32_t block = 0; block < size; block += BLOCK) {
    uint32_t end = size - block < BLOCK ? size - block : BLOCK;
    for (uint32_t off = 0; off < end;) {
      const unsigned char *rec = dir + block + off;
      unsigned len = rec[0];
      if (len == 0) break;
      unsigned name_len = rec[32];
      if (off + len > end || len < 34 || 33 + name_len > len) die("damaged record");
      off += len;
      if (name_len == 1 && rec[33] <= 1) continue;
      if (rec[25] & 0x80) die("a file in several extents");
      size_t n = dos_len(rec);
      if (n == 0) continue;
      names_add((const char *)rec + 33, n, (uint32_t)count);
      records[count++] = rec;
    }
  }
}

/* The record of the file named `name` ignoring case, or null: a directory
 * or a hidden record is no file a list names. */
static const unsigned char *lookup(const char *name, size_t n) {
  long i = names_find(name, n);
  if (i < 0) return NULL;
  const unsigned char *rec = records[i];
  return (rec[25] & 3) || rec[33] == '.' ? NULL : rec;
}

static int floor_has(const char *name, size_t n) { return lookup(name, n) != NULL; }

static void floor_entry(const char *name, size_t n, const char *desc, size_t dlen) {
  entry_start();
  const unsigned char *rec = lookup(name, n);
  if (!rec) {
    put_offline(name, n);
  } else {
    put_name((const char *)rec + 33, n);
    put_size(le32(rec + 10));
    put_date(1900 + rec[18], rec[19] & 15u, rec[20] & 31u);
  }
  put_rows(desc, dlen);
}

int main(int argc, char **argv) {
  floor_name = "image_floor";
  if (argc != 4) die("usage: image_floor IMAGE LISTING-PREFIX DESC_COL");
  size_t desc_col = (size_t)atoi(argv[3]);
  init_names();
  open_listing_dir(argv[2]);
  image = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (image < 0 || fstat(image, &st) != 0) die("cannot open the image");
  image_size = (uint64_t)st.st_size;

  unsigned char *root = NULL, *buf = NULL, *list = NULL;
  size_t root_room = 0, buf_room = 0, list_room = 0;
  const unsigned char *pvd = read_extent(16, BLOCK, &root, &root_room);
  if (pvd[0] != 1 || memcmp(pvd + 1, "CD001", 5) != 0) die("no volume descriptor");
  uint32_t root_lsn = le32(pvd + 156 + 2), root_size = le32(pvd + 156 + 10);

  /* The root's records stay where they were read; each directory's are
   * read into a buffer of their own. */
  read_extent(root_lsn, root_size, &root, &root_room);
  for (uint32_t block = 0; block < root_size; block += BLOCK) {
    uint32_t end = root_size - block < BLOCK ? root_size - block : BLOCK;
    for (uint32_t off = 0; off < end;) {
      const unsigned char *dir = root + block + off;
      unsigned len = dir[0];
      if (len == 0) break;
      if (off + len > end || len < 34 || 33u + dir[32] > len) die("damaged record");
      off += len;
      if ((dir[25] & 3) != 2 || (dir[32] == 1 && dir[33] <= 1) || dir[33] == '.') continue;
      size_t name_len = dos_len(dir);
      if (name_len == 0) continue;

      uint32_t size = le32(dir + 10);
      read_records(read_extent(le32(dir + 2), size, &buf, &buf_room), size);
      const unsigned char *bbs = lookup("FILES.BBS", 9);
      if (!bbs) die("a directory without FILES.BBS");
      uint32_t text_size = le32(bbs + 10);
      char *text = (char *)read_extent(le32(bbs + 2), text_size, &list, &list_room);

      listing_start();
      convert_list(text, text_size, desc_col);
      listing_write((const char *)dir + 33, name_len, 0);
    }
  }
  screen_flush();
  return 0;
}
