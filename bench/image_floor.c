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
 * names folded to lower case.  Each entry is formed and its description
 * wrapped as zentraf does it (three rows of 45 characters), the listing
 * written under a temporary name and renamed over the final one, and the
 * same bytes, after one line break, written to standard output through a
 * buffer of 64 KiB.
 *
 * It covers what the benchmark's images hold and no more: 2048-byte
 * blocks with the volume descriptor in block 16, files in one extent, no
 * two names of a directory folding alike, every directory with a list.
 * Anything else stops it with status 1, so that the benchmark's check of
 * its output against zentraf's fails rather than passes by luck.  It
 * keeps no attributes of a replaced listing and ignores signals.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define BLOCK 2048
#define ROW_WIDTH 45
#define ROWS 3
#define DESC_KEEP (ROWS * (ROW_WIDTH + 1) + 1)
#define BAR_AT 31

static int image;
static uint64_t image_size;

static void die(const char *what) {
  fprintf(stderr, "image_floor: %s\n", what);
  exit(1);
}

static void *grow(void *p, size_t *room, size_t need) {
  if (need <= *room) return p;
  while (*room < need) *room = *room ? 2 * *room : 65536;
  p = realloc(p, *room);
  if (!p) die("out of memory");
  return p;
}

static uint32_t le32(const unsigned char *p) {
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

/* One record of a directory: its name as DOS shows it, without ";1" and a
 * trailing dot, where it stands in `names`. */
struct entry {
  uint32_t name_at, name_len;
  uint32_t lsn, size;
  unsigned char flags;
  unsigned char year, month, day;
};

static struct entry *entries;
static size_t entries_room, count;
static char *names;
static size_t names_room, names_len;
static uint32_t *slots; /* index + 1 into entries, 0 for empty */
static size_t slots_room, mask;

static char fold(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

static uint64_t hash(const char *s, size_t n) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < n; ++i) h = (h ^ (unsigned char)fold(s[i])) * 0x100000001b3u;
  return h ^ (h >> 29);
}

static int same_folded(const char *a, size_t an, const char *b, size_t bn) {
  if (an != bn) return 0;
  for (size_t i = 0; i < an; ++i)
    if (fold(a[i]) != fold(b[i])) return 0;
  return 1;
}

/* Takes the records of a directory's extent apart into `entries`.  The "."
 * and ".." records are left out. */
static void read_records(const unsigned char *dir, uint32_t size) {
  count = 0;
  names_len = 0;
  for (uint32_t block = 0; block < size; block += BLOCK) {
    uint32_t end = size - block < BLOCK ? size - block : BLOCK;
    for (uint32_t off = 0; off < end;) {
      const unsigned char *rec = dir + block + off;
      unsigned len = rec[0];
      if (len == 0) break;
      unsigned name_len = rec[32];
      if (off + len > end || len < 33 || 33 + name_len > len) die("damaged record");
      off += len;
      const char *name = (const char *)rec + 33;
      if (name_len == 1 && (name[0] == 0 || name[0] == 1)) continue;
      if (rec[25] & 0x80) die("a file in several extents");
      const char *semi = memchr(name, ';', name_len);
      if (semi) name_len = (unsigned)(semi - name);
      if (name_len > 0 && name[name_len - 1] == '.') --name_len;
      if (name_len == 0) continue;
      entries = grow(entries, &entries_room, (count + 1) * sizeof *entries);
      names = grow(names, &names_room, names_len + name_len);
      memcpy(names + names_len, name, name_len);
      struct entry *e = &entries[count++];
      e->name_at = (uint32_t)names_len;
      e->name_len = name_len;
      names_len += name_len;
      e->lsn = le32(rec + 2);
      e->size = le32(rec + 10);
      e->flags = rec[25];
      e->year = rec[18];
      e->month = rec[19];
      e->day = rec[20];
    }
  }
}

/* The hash of the directory's names: every record, folded. */
static void index_records(void) {
  size_t want = 16;
  while (want < 2 * count) want *= 2;
  slots = grow(slots, &slots_room, want * sizeof *slots);
  memset(slots, 0, want * sizeof *slots);
  mask = want - 1;
  for (size_t i = 0; i < count; ++i) {
    const char *name = names + entries[i].name_at;
    size_t at = hash(name, entries[i].name_len) & mask;
    while (slots[at]) {
      const struct entry *o = &entries[slots[at] - 1];
      if (same_folded(names + o->name_at, o->name_len, name, entries[i].name_len))
        die("two names folding alike");
      at = (at + 1) & mask;
    }
    slots[at] = (uint32_t)(i + 1);
  }
}

/* The file named `name` ignoring case, or null: a directory or a hidden
 * record is no file a list names. */
static const struct entry *lookup(const char *name, size_t n) {
  for (size_t at = hash(name, n) & mask; slots[at]; at = (at + 1) & mask) {
    const struct entry *e = &entries[slots[at] - 1];
    if (same_folded(names + e->name_at, e->name_len, name, n))
      return (e->flags & 3) || names[e->name_at] == '.' ? NULL : e;
  }
  return NULL;
}

/* The listing being formed: a line break, then the listing file's bytes.
 * Room is made once an entry (ENTRY_ROOM), so a piece is a plain copy. */
#define ENTRY_ROOM 1024
static char *out;
static size_t out_room, out_len;

static void put(const char *s, size_t n) {
  memcpy(out + out_len, s, n);
  out_len += n;
}

static void put_fill(char c, size_t n) {
  memset(out + out_len, c, n);
  out_len += n;
}

static void put_left(const char *s, size_t n, size_t width) {
  put(s, n);
  if (n < width) put_fill(' ', width - n);
}

static void put_right(const char *s, size_t n, size_t width) {
  if (n < width) put_fill(' ', width - n);
  put(s, n);
}

static void put_two(unsigned v) {
  char d[2] = {(char)('0' + v / 10), (char)('0' + v % 10)};
  put(d, 2);
}

/* The rows of a description: each ends at the last space among its first
 * 46 characters, or is cut after 45 when there is none; an empty row is
 * not written, and the rows after the first go on continuation lines. */
static void put_rows(const char *desc, size_t len) {
  size_t ptr = 0;
  for (int row = 0; row < ROWS && ptr < len; ++row) {
    size_t start = ptr, n;
    if (len - start <= ROW_WIDTH) {
      n = len - start;
      ptr = len;
    } else {
      size_t brk = start + ROW_WIDTH;
      while (brk > start && desc[brk] != ' ') --brk;
      if (desc[brk] == ' ') {
        n = brk - start;
        ptr = brk + 1;
      } else {
        n = ROW_WIDTH;
        ptr = start + ROW_WIDTH;
      }
    }
    if (n == 0) continue;
    if (row > 0) {
      put("\r\n", 2);
      put_fill(' ', BAR_AT);
      put("| ", 2);
    }
    put(desc + start, n);
  }
}

static void put_entry(const char *name, size_t name_len, const char *desc, size_t desc_len) {
  out = grow(out, &out_room, out_len + ENTRY_ROOM);
  put("\r\n", 2);
  const struct entry *e = lookup(name, name_len);
  if (!e) {
    put_left(name, name_len, 12);
    put(" ", 1);
    put_right("0", 1, 8);
    put("  OFF-LINE  ", 12);
  } else {
    put_left(names + e->name_at, e->name_len, 12);
    put(" ", 1);
    char size[10], *at = size + sizeof size;
    uint32_t v = e->size;
    do *--at = (char)('0' + v % 10); while ((v /= 10) != 0);
    put_right(at, (size_t)(size + sizeof size - at), 8);
    put("  ", 2);
    unsigned year = 1900u + e->year, mo = e->month & 15u, dy = e->day & 31u;
    if (year < 1980) year = 1980, mo = 1, dy = 1;
    if (year > 2107) year = 2107, mo = 12, dy = 31;
    put_two(mo);
    put("-", 1);
    put_two(dy);
    put("-", 1);
    put_two(year % 100);
    put("  ", 2);
  }
  put_rows(desc, desc_len);
}

static int is_blank(char c) { return c == ' ' || c == '\t'; }

/* 1 for a line of "-" and "=" with blanks between them. */
static int is_rule(const char *s, size_t n) {
  int any = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '-' || s[i] == '=') any = 1;
    else if (!is_blank(s[i])) return 0;
  }
  return any;
}

static unsigned char not_in_names[256];

static void init_names(void) {
  for (int c = 0; c <= 0x20; ++c) not_in_names[c] = 1;
  not_in_names[0x7f] = 1;
  for (const char *c = "\"*+,/:;<=>?[\\]|"; *c; ++c) not_in_names[(unsigned char)*c] = 1;
}

static int is_dos_name(const char *s, size_t n) {
  size_t base = 0, ext = 0;
  int dot = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)s[i];
    if (c == '.') {
      if (dot) return 0;
      dot = 1;
      continue;
    }
    if (not_in_names[c]) return 0;
    if (dot) ++ext; else ++base;
  }
  return base >= 1 && base <= 8 && ext <= 3 && (!dot || ext > 0);
}

/* The description of the entry being read: where it stands in the list's
 * text, its tabs made spaces there, until a continuation line carries it
 * on in `carried`. */
static char carried[DESC_KEEP];
static const char *desc;
static size_t desc_len;

static void tabs_to_spaces(char *s, size_t n) {
  for (char *t; (t = memchr(s, '\t', n)) != NULL; n -= (size_t)(t + 1 - s), s = t + 1) *t = ' ';
}

/* Carries the description on with `s`, one space between them. */
static void carry_on(char *s, size_t n) {
  while (desc_len > 0 && desc[desc_len - 1] == ' ') --desc_len;
  if (desc != carried) {
    memmove(carried, desc, desc_len);
    desc = carried;
  }
  if (desc_len > 0) carried[desc_len++] = ' ';
  if (n > DESC_KEEP - desc_len) n = DESC_KEEP - desc_len;
  tabs_to_spaces(s, n);
  memcpy(carried + desc_len, s, n);
  desc_len += n;
}

static size_t until_nul(const char *s, size_t n) {
  const char *z = memchr(s, 0, n);
  return z ? (size_t)(z - s) : n;
}

/* The entries of one list, whose text stands in `text`. */
static void convert_list(char *text, size_t size, size_t desc_col) {
  char *z = memchr(text, 0x1a, size);
  if (z) size = (size_t)(z - text);
  const char *name = NULL;
  size_t name_len = 0;
  int open = 0;
  for (char *p = text, *end = text + size; p < end;) {
    char *lf = memchr(p, '\n', (size_t)(end - p));
    char *line_end = lf ? lf : end;
    char *next = lf ? lf + 1 : end;
    /* CR bytes are dropped wherever they stand. */
    char *w = memchr(p, '\r', (size_t)(line_end - p));
    if (w) {
      for (char *r = w; r < line_end; ++r)
        if (*r != '\r') *w++ = *r;
      line_end = w;
    }
    size_t n = (size_t)(line_end - p);
    char *line = p;
    p = next;
    if (n > 0 && is_blank(line[0])) {
      if (!open || desc_len >= DESC_KEEP) continue;
      size_t i = 0;
      while (i < n && is_blank(line[i])) ++i;
      size_t m = i + until_nul(line + i, n - i);
      if (i < m && line[i] == '|')
        for (++i; i < m && is_blank(line[i]);) ++i;
      while (m > i && is_blank(line[m - 1])) --m;
      if (m == i || is_rule(line + i, m - i)) continue;
      carry_on(line + i, m - i);
      continue;
    }
    if (open) put_entry(name, name_len, desc, desc_len);
    open = 0;
    size_t k = 0;
    while (k < n && k < 12 && line[k] != ' ' && line[k] != '\t' && line[k] != 0) ++k;
    if (!is_dos_name(line, k) || is_rule(line, n)) continue;
    open = 1;
    name = line;
    name_len = k;
    desc = line;
    desc_len = 0;
    if (desc_col < n) {
      desc = line + desc_col;
      desc_len = until_nul(line + desc_col, n - desc_col);
      if (desc_len > DESC_KEEP) desc_len = DESC_KEEP;
      tabs_to_spaces(line + desc_col, desc_len);
    }
  }
  if (open) put_entry(name, name_len, desc, desc_len);
}

static void write_all(int fd, const char *s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) die("write failed");
    s += w;
    n -= (size_t)w;
  }
}

/* Standard output, sent 64 KiB at a time as zentraf sends it. */
#define SCREEN_ROOM 65536
static char screen[SCREEN_ROOM];
static size_t screen_len;

static void to_screen(const char *s, size_t n) {
  if (screen_len + n > SCREEN_ROOM) {
    write_all(STDOUT_FILENO, screen, screen_len);
    screen_len = 0;
  }
  if (n >= SCREEN_ROOM) {
    write_all(STDOUT_FILENO, s, n);
    return;
  }
  memcpy(screen + screen_len, s, n);
  screen_len += n;
}

static const char header[] =
    "\r\nFilename       Size      Date    Description of File Contents\r\n"
    "============ ========  ========  ============================================";

int main(int argc, char **argv) {
  if (argc != 4) die("usage: image_floor IMAGE LISTING-PREFIX DESC_COL");
  size_t desc_col = (size_t)atoi(argv[3]);
  init_names();
  image = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (image < 0 || fstat(image, &st) != 0) die("cannot open the image");
  image_size = (uint64_t)st.st_size;

  unsigned char *buf = NULL, *list = NULL;
  size_t buf_room = 0, list_room = 0;
  const unsigned char *pvd = read_extent(16, BLOCK, &buf, &buf_room);
  if (pvd[0] != 1 || memcmp(pvd + 1, "CD001", 5) != 0) die("no volume descriptor");
  const unsigned char *root = pvd + 156;
  uint32_t root_lsn = le32(root + 2), root_size = le32(root + 10);

  /* The root's directories, in disc order, before any is converted. */
  read_extent(root_lsn, root_size, &buf, &buf_room);
  read_records(buf, root_size);
  struct entry *dirs = malloc(count * sizeof *dirs + 1);
  char *dir_names = malloc(names_len + 1);
  if (!dirs || !dir_names) die("out of memory");
  memcpy(dir_names, names, names_len);
  size_t ndirs = 0;
  for (size_t i = 0; i < count; ++i)
    if ((entries[i].flags & 3) == 2 && names[entries[i].name_at] != '.') dirs[ndirs++] = entries[i];

  const char *prefix = argv[2];
  size_t prefix_len = strlen(prefix);
  char *path = malloc(prefix_len + 256), *temp = malloc(prefix_len + 256);
  if (!path || !temp) die("out of memory");
  for (size_t d = 0; d < ndirs; ++d) {
    const struct entry *dir = &dirs[d];
    read_extent(dir->lsn, dir->size, &buf, &buf_room);
    read_records(buf, dir->size);
    index_records();
    const struct entry *bbs = lookup("FILES.BBS", 9);
    if (!bbs) die("a directory without FILES.BBS");
    char *text = (char *)read_extent(bbs->lsn, bbs->size, &list, &list_room);

    out_len = 0;
    out = grow(out, &out_room, sizeof header);
    put(header, sizeof header - 1);
    convert_list(text, bbs->size, desc_col);

    memcpy(path, prefix, prefix_len);
    memcpy(path + prefix_len, dir_names + dir->name_at, dir->name_len);
    path[prefix_len + dir->name_len] = 0;
    const char *slash = strrchr(path, '/');
    size_t dir_len = slash ? (size_t)(slash - path) + 1 : 0;
    snprintf(temp, prefix_len + 256, "%.*s.%s.tmp", (int)dir_len, path, path + dir_len);
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die("cannot create a listing");
    write_all(fd, out + 2, out_len - 2);
    if (close(fd) != 0 || rename(temp, path) != 0) die("cannot write a listing");
    to_screen(out, out_len);
  }
  write_all(STDOUT_FILENO, screen, screen_len);
  return 0;
}
