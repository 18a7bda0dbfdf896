/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * The floor of the archive-description row: the least a program must do
 * to get the FILE_ID.DIZ of every archive of a tree.
 *
 *     diz_floor ROOT
 *
 * It walks the tree depth first (getdents64, d_type) and looks at every
 * file once with fstatat, as a listing of all files must for its size and
 * date.  A file named *.ZIP (any case) is read from its end: one pread of
 * its last 64 KiB and 22 bytes at most, where the end record and the
 * central directory of a small archive stand, and where its FILE_ID.DIZ
 * often does too; the member is taken from that buffer when it lies there,
 * or read with one more pread, and inflated with zlib straight from its
 * local header, at most 64 KiB of it.  A file named *.LZH or *.LHA is read
 * from its start: one pread of 64 KiB, its level-0 headers walked there
 * (one more pread for a header or a member past it), the stored member
 * copied out.  Nothing else is opened.  It prints the count of
 * descriptions and their bytes, which the benchmark checks against what it
 * wrote.
 *
 * It covers what the benchmark's archives hold and no more: one-disc ZIP
 * archives with their sizes in 32 bits, members stored or deflated;
 * level-0 LHA headers, the description stored.  Anything else it meets on
 * its way to a description stops it with status 1, so that a count it did
 * not earn cannot pass.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#define KEEP (64 * 1024)
#define TAIL (KEEP + 22)

static long found, bytes;
static unsigned char buf[TAIL], member[TAIL + 1024], diz[KEEP];
static z_stream zs;

static void die(const char *what, const char *name) {
  fprintf(stderr, "diz_floor: %s: %s\n", name, what);
  exit(1);
}

static inline uint32_t le16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static inline uint32_t le32(const unsigned char *p) { return le16(p) | le16(p + 2) << 16; }

/* `n` bytes at `at` of the file: in `have` (`have_n` bytes of the file
 * from `have_at`) when they lie there, else read into `room`. */
static const unsigned char *bytes_at(int fd, off_t at, size_t n, const unsigned char *have, off_t have_at,
                                     size_t have_n, unsigned char *room, const char *name) {
  if (at >= have_at && at + (off_t)n <= have_at + (off_t)have_n) return have + (at - have_at);
  if (pread(fd, room, n, at) != (ssize_t)n) die("short read", name);
  return room;
}

static void take(size_t n) {
  ++found;
  bytes += (long)n;
}

/* The FILE_ID.DIZ of the ZIP archive open as `fd`, of `size` bytes. */
static void zip_diz(int fd, off_t size, const char *name) {
  size_t tail = size < TAIL ? (size_t)size : TAIL;
  off_t tail_at = size - (off_t)tail;
  if (pread(fd, buf, tail, tail_at) != (ssize_t)tail) die("short read", name);
  size_t end = tail >= 22 ? tail - 22 + 1 : 0;
  while (end-- > 0)
    if (le32(buf + end) == 0x06054b50) break;
  if (end == (size_t)-1) die("no end record", name);
  const unsigned char *e = buf + end;
  uint32_t entries = le16(e + 10), dir_size = le32(e + 12), dir_at = le32(e + 16);
  if (le16(e + 4) || le16(e + 6) || dir_at == 0xffffffff) die("not a one-disc ZIP in 32 bits", name);
  if ((off_t)dir_at < tail_at) die("a central directory past the tail", name);
  const unsigned char *c = buf + (dir_at - tail_at), *dir_end = c + dir_size;
  if (dir_end > buf + tail) die("a damaged central directory", name);
  for (uint32_t i = 0; i < entries; ++i) {
    if (c + 46 > dir_end || le32(c) != 0x02014b50) die("a damaged central directory", name);
    uint32_t n = le16(c + 28), skip = 46 + n + le16(c + 30) + le16(c + 32);
    if (n != 11 || strncasecmp((const char *)c + 46, "FILE_ID.DIZ", 11) != 0) {
      c += skip;
      continue;
    }
    uint32_t method = le16(c + 10), packed = le32(c + 20), local = le32(c + 42);
    if (le16(c + 8) & 1) die("an encrypted description", name);
    /* The local header and the member in one read, with room for a local
     * extra field as long as the central one and some more. */
    size_t want = 30 + n + le16(c + 30) + 256 + packed;
    if (want > sizeof member) want = sizeof member;
    if ((off_t)local + (off_t)want > size) want = (size_t)(size - local);
    const unsigned char *l = bytes_at(fd, local, want, buf, tail_at, tail, member, name);
    if (want < 30 || le32(l) != 0x04034b50) die("a damaged local header", name);
    size_t data = 30 + le16(l + 26) + le16(l + 28);
    if (data > want) die("a local extra field past the read", name);
    size_t in = want - data < packed ? want - data : packed;
    if (method == 0) {
      take(in < KEEP ? in : KEEP);
    } else if (method == 8) {
      inflateReset(&zs);
      zs.next_in = (unsigned char *)l + data;
      zs.avail_in = (uInt)in;
      zs.next_out = diz;
      zs.avail_out = KEEP;
      int r = inflate(&zs, Z_SYNC_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) die("a damaged description", name);
      take(KEEP - zs.avail_out);
    } else {
      die("a description neither stored nor deflated", name);
    }
    return;
  }
}

/* The FILE_ID.DIZ of the LHA archive open as `fd`, of `size` bytes. */
static void lha_diz(int fd, off_t size, const char *name) {
  size_t have = size < KEEP ? (size_t)size : KEEP;
  if (pread(fd, buf, have, 0) != (ssize_t)have) die("short read", name);
  for (off_t at = 0; at + 22 <= size;) {
    const unsigned char *h = bytes_at(fd, at, 22, buf, 0, have, member, name);
    if (h[0] == 0) return;  // the end
    size_t head = 2 + (size_t)h[0];
    if (h[20] != 0 || memcmp(h + 2, "-lh", 3) != 0) die("not a level-0 LHA header", name);
    h = bytes_at(fd, at, head, buf, 0, have, member, name);
    uint32_t packed = le32(h + 7), n = h[21];
    if (22 + n > head) die("a damaged header", name);
    if (n == 11 && strncasecmp((const char *)h + 22, "FILE_ID.DIZ", 11) == 0) {
      if (memcmp(h + 2, "-lh0-", 5) != 0) die("a description not stored", name);
      size_t keep = packed < KEEP ? packed : KEEP;
      if (at + (off_t)head + (off_t)keep > size) die("a member past the end", name);
      bytes_at(fd, at + (off_t)head, keep, buf, 0, have, member, name);
      take(keep);
      return;
    }
    at += (off_t)head + packed;
  }
}

/* The archive kind by the name's extension: 1 ZIP, 2 LHA, 0 none. */
static int kind(const char *name) {
  const char *dot = strrchr(name, '.');
  if (!dot) return 0;
  if (strcasecmp(dot, ".zip") == 0) return 1;
  if (strcasecmp(dot, ".lzh") == 0 || strcasecmp(dot, ".lha") == 0) return 2;
  return 0;
}

static void walk(int dfd, const char *path) {
  char *dents = NULL, *subs = NULL;
  size_t room = 0, len = 0, subs_len = 0;
  for (;;) {
    if (room - len < 65536 && !(dents = realloc(dents, room = room ? 2 * room : 262144))) die("out of memory", path);
    long n = syscall(SYS_getdents64, dfd, dents + len, room - len);
    if (n < 0) die("cannot read the directory", path);
    if (n == 0) break;
    len += (size_t)n;
  }
  for (size_t p = 0; p < len;) {
    struct dirent64 *d = (struct dirent64 *)(dents + p);
    p += d->d_reclen;
    if (d->d_name[0] == '.') continue;
    if (d->d_type == DT_DIR) {
      size_t l = strlen(d->d_name) + 1;
      if (!(subs = realloc(subs, subs_len + l))) die("out of memory", path);
      memcpy(subs + subs_len, d->d_name, l);
      subs_len += l;
      continue;
    }
    if (d->d_type != DT_REG) die("an entry neither file nor directory", d->d_name);
    struct stat st;
    if (fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) die("cannot look at a file", d->d_name);
    int k = kind(d->d_name);
    if (!k) continue;
    int fd = openat(dfd, d->d_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("cannot open an archive", d->d_name);
    if (k == 1) zip_diz(fd, st.st_size, d->d_name);
    else lha_diz(fd, st.st_size, d->d_name);
    close(fd);
  }
  free(dents);
  for (size_t at = 0; at < subs_len; at += strlen(subs + at) + 1) {
    int c = openat(dfd, subs + at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (c < 0) die("cannot open a directory", subs + at);
    walk(c, subs + at);
    close(c);
  }
  free(subs);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: diz_floor ROOT\n");
    return 1;
  }
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) die("no inflate", "zlib");
  int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) die("cannot open the root", argv[1]);
  walk(root, argv[1]);
  printf("%ld descriptions, %ld bytes\n", found, bytes);
  return 0;
}
