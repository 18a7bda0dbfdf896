/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * The floor for converting a directory tree: the least a program must do
 * to write zentraf's listings of a tree, with zentraf's bytes, so that
 * zentraf's time on a tree can be taken against it.
 *
 *     tree_floor [-r] ROOT LISTING-PREFIX DESC_COL
 *
 * For each directory it opens it relative to its parent, reads all its
 * names with getdents64 into one buffer and hashes them in place, folded
 * to lower case; opens its FILES.BBS (any case) and reads it with one
 * read(); and for each entry line looks at the named file with one
 * fstatat() relative to the directory, the name taken from the getdents
 * buffer as it stands.  The listing is formed as in floor_list.h and
 * written once under a temporary name in the listing directory (opened
 * once) and renamed over the final one.  The top-level directories are
 * taken in directory order; with -r the walk goes depth first, each
 * directory's subdirectories (known by their d_type, without a stat) in
 * the order zentraf takes them, and a listing is named after its
 * directory in upper case.
 *
 * It covers what the benchmark's trees hold and no more.  It stops with
 * status 1 on two names of a directory folding alike, a top-level
 * directory without a list (without -r), two listings of one name (with
 * -r: zentraf would rename one), a symbolic link or an entry of unknown
 * type among the directories walked, or any error, so that the
 * benchmark's check of its output against zentraf's fails rather than
 * passes by luck.  It keeps no attributes of a replaced listing and
 * ignores signals.
 */
#include "floor_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>

/* ---- the directory being converted ---- */
static int dir_fd;
static char *dents;
static size_t dents_room, dents_len;
/* The offsets in `dents` of its names, "." and ".." left out. */
static uint32_t *at;
static size_t at_room, count;

#define DENTS_CHUNK (256 * 1024)

static inline struct dirent64 *dent(size_t i) { return (struct dirent64 *)(dents + at[i]); }

/* Reads the directory open as `fd` into `dents` and the hash. */
static void read_dir(int fd) {
  dents_len = 0;
  for (;;) {
    dents = grow(dents, &dents_room, dents_len + DENTS_CHUNK);
    long n = syscall(SYS_getdents64, fd, dents + dents_len, dents_room - dents_len);
    if (n < 0) die("cannot read a directory");
    if (n == 0) break;
    dents_len += (size_t)n;
  }
  count = 0;
  for (size_t pos = 0; pos < dents_len;) {
    struct dirent64 *d = (struct dirent64 *)(dents + pos);
    const char *nm = d->d_name;
    if (!(nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0)))) {
      at = grow(at, &at_room, (count + 1) * sizeof *at);
      at[count++] = (uint32_t)pos;
    }
    pos += d->d_reclen;
  }
  names_reset(count);
  for (size_t i = 0; i < count; ++i) {
    const char *nm = dent(i)->d_name;
    names_add(nm, strlen(nm), (uint32_t)i);
  }
}

static int floor_has(const char *name, size_t n) { return names_find(name, n) >= 0; }

static void floor_entry(const char *name, size_t n, const char *desc, size_t dlen) {
  entry_start();
  long i = names_find(name, n);
  struct stat st;
  if (i >= 0) {
    const char *nm = dent((size_t)i)->d_name;
    if (fstatat(dir_fd, nm, &st, AT_SYMLINK_NOFOLLOW) != 0) die("cannot look at a file");
    if (S_ISLNK(st.st_mode)) die("a symbolic link");
    if (S_ISREG(st.st_mode)) {
      struct tm tm;
      if (!localtime_r(&st.st_mtime, &tm)) die("a date out of range");
      put_name(nm, n);
      put_size((uint64_t)st.st_size);
      put_date(tm.tm_year + 1900, (unsigned)tm.tm_mon + 1, (unsigned)tm.tm_mday);
      put_rows(desc, dlen);
      return;
    }
  }
  put_offline(name, n);
  put_rows(desc, dlen);
}

/* ---- the walk ---- */
static int recursive;
static size_t desc_col;
static char *text;
static size_t text_room;

/* The listing names given in the run (-r), folded, to refuse a second
 * one: a table of their copies kept at most half full. */
static char **given;
static size_t given_room, given_count;

static void claim(const char *name, size_t n) {
  if (2 * (given_count + 1) > given_room) {
    size_t room = given_room ? 2 * given_room : 4096;
    char **wider = calloc(room, sizeof *wider);
    if (!wider) die("out of memory");
    for (size_t i = 0; i < given_room; ++i)
      if (given[i]) {
        size_t j = hash(given[i], strlen(given[i])) & (room - 1);
        while (wider[j]) j = (j + 1) & (room - 1);
        wider[j] = given[i];
      }
    free(given);
    given = wider;
    given_room = room;
  }
  size_t j = hash(name, n) & (given_room - 1);
  for (; given[j]; j = (j + 1) & (given_room - 1))
    if (strlen(given[j]) == n && same_folded(given[j], name, n)) die("two listings of one name");
  if (!(given[j] = strndup(name, n))) die("out of memory");
  ++given_count;
}

/* The list of the directory, read in one call: a short read of a regular
 * file is its end. */
static size_t read_list(const char *name) {
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("cannot open a list");
  size_t size = 0;
  text = grow(text, &text_room, 1u << 20);
  for (;;) {
    ssize_t r = read(fd, text + size, text_room - size);
    if (r < 0) die("cannot read a list");
    size += (size_t)r;
    if (size < text_room) break;
    text = grow(text, &text_room, text_room * 2);
  }
  close(fd);
  return size;
}

/* The order zentraf takes a directory's subdirectories in with -r: by
 * their names folded to lower case, a shorter name first, then by bytes. */
static int name_order(const void *x, const void *y) {
  const char *a = *(const char *const *)x, *b = *(const char *const *)y;
  size_t an = strlen(a), bn = strlen(b), n = an < bn ? an : bn;
  for (size_t i = 0; i < n; ++i) {
    unsigned char p = fold((unsigned char)a[i]), q = fold((unsigned char)b[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  if (an != bn) return an < bn ? -1 : 1;
  return strcmp(a, b);
}

/* The subdirectories of the directory read, copied before the buffers
 * are reused: in directory order, or with -r in zentraf's order.  One
 * block holds the pointers, null-ended, then the names. */
static char **subdirs(void) {
  size_t n = 0, bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    struct dirent64 *d = dent(i);
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) die("a link or an entry of unknown type");
    if (d->d_type != DT_DIR || d->d_name[0] == '.') continue;
    ++n;
    bytes += strlen(d->d_name) + 1;
  }
  char **subs = malloc((n + 1) * sizeof *subs + bytes);
  if (!subs) die("out of memory");
  char *names = (char *)(subs + n + 1);
  size_t k = 0;
  for (size_t i = 0; i < count; ++i) {
    struct dirent64 *d = dent(i);
    if (d->d_type != DT_DIR || d->d_name[0] == '.') continue;
    size_t len = strlen(d->d_name) + 1;
    subs[k++] = memcpy(names, d->d_name, len);
    names += len;
  }
  subs[n] = NULL;
  if (recursive) qsort(subs, n, sizeof *subs, name_order);
  return subs;
}

static void walk(int parent, const char *name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) die("cannot open a directory");
  dir_fd = fd;
  read_dir(fd);
  char **subs = recursive ? subdirs() : NULL;
  long list = names_find("FILES.BBS", 9);
  if (list < 0) {
    if (!recursive) die("a directory without a list");
  } else {
    size_t size = read_list(dent((size_t)list)->d_name);
    listing_start();
    convert_list(text, size, desc_col);
    size_t n = strlen(name);
    if (recursive) claim(name, n);
    listing_write(name, n, recursive);
  }
  for (char **sub = subs; sub && *sub; ++sub) walk(fd, *sub);
  free(subs);
  close(fd);
}

int main(int argc, char **argv) {
  floor_name = "tree_floor";
  int a = 1;
  if (a < argc && strcmp(argv[a], "-r") == 0) recursive = 1, ++a;
  if (argc - a != 3) die("usage: tree_floor [-r] ROOT LISTING-PREFIX DESC_COL");
  init_names();
  desc_col = (size_t)atoi(argv[a + 2]);
  open_listing_dir(argv[a + 1]);
  int root = open(argv[a], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) die("cannot open the root");
  read_dir(root);
  /* The root's directories, in directory order, before any is converted. */
  char **tops = subdirs();
  for (char **top = tops; *top; ++top) walk(root, *top);
  screen_flush();
  return 0;
}
