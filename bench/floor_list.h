/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * What the benchmark's floor programs share: reading a FILES.BBS, forming
 * its listing with zentraf's bytes, a case-blind hash of one directory's
 * names, and the listing and screen writes.  Each floor is one C file
 * that includes this one and defines the two routines below, which is
 * where a tree and an image differ: how a named file is looked at.
 *
 *   floor_entry(name, n, desc, dlen)  the entry of a list line naming
 *                                     `name`, formed into the listing
 *   floor_has(name, n)                1 when the directory holds `name`
 *
 * The list reading covers what the benchmark's lists hold and the rules
 * that decide which lines are entries: CR LF or LF, a Ctrl-Z end, the
 * 12-column name field cut at a blank or NUL, the DOS 8.3 name check,
 * rule lines, headings without a letter or digit, continuation lines (an
 * indent, a "|" and blanks dropped, trailing blanks dropped, joined with
 * one space), a description kept to 3 * 46 + 1 characters, tabs as spaces.
 */
#ifndef ZENTRAF_BENCH_FLOOR_LIST_H
#define ZENTRAF_BENCH_FLOOR_LIST_H

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define ROW_WIDTH 45
#define ROWS 3
#define DESC_KEEP (ROWS * (ROW_WIDTH + 1) + 1)
#define BAR_AT 31

static void floor_entry(const char *name, size_t n, const char *desc, size_t dlen);
static int floor_has(const char *name, size_t n);

static const char *floor_name = "floor";

static void die(const char *what) {
  fprintf(stderr, "%s: %s\n", floor_name, what);
  exit(1);
}

static void *grow(void *p, size_t *room, size_t need) {
  if (need <= *room) return p;
  size_t r = *room ? *room : 65536;
  while (r < need) r *= 2;
  p = realloc(p, r);
  if (!p) die("out of memory");
  *room = r;
  return p;
}

static void write_all(int fd, const char *s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) die("write failed");
    s += w;
    n -= (size_t)w;
  }
}

/* Each byte folded to lower case, ASCII only: a load, not a branch. */
static unsigned char lower[256];

static inline unsigned char fold(unsigned char c) { return lower[c]; }

static inline int same_folded(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (lower[(unsigned char)a[i]] != lower[(unsigned char)b[i]]) return 0;
  return 1;
}

/* ---- one directory's names, by their spelling folded to lower case ---- */

/* A slot holds the name itself, so that a probe reads one cache line; a
 * slot is empty unless its generation is the table's, so that emptying the
 * table for the next directory costs nothing. */
struct slot {
  const char *name;
  uint32_t len, gen, index;
};
static struct slot *slots;
static size_t slots_room, mask;
static uint32_t generation;

static inline uint32_t hash(const char *s, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ fold((unsigned char)s[i])) * 16777619u;
  return h ^ (h >> 15);
}

/* Empties the table, with room for `count` names at most half full. */
static void names_reset(size_t count) {
  size_t want = 64;
  while (want < 2 * count) want *= 2;
  if (want > slots_room) {
    free(slots);
    slots = calloc(want, sizeof *slots);
    if (!slots) die("out of memory");
    slots_room = want;
    generation = 0;
  }
  mask = slots_room - 1;
  if (++generation == 0) {
    memset(slots, 0, slots_room * sizeof *slots);
    generation = 1;
  }
}

/* The index of `name` folded, or -1. */
static inline long names_find(const char *name, size_t n) {
  for (size_t at = hash(name, n) & mask; slots[at].gen == generation; at = (at + 1) & mask)
    if (slots[at].len == n && same_folded(slots[at].name, name, n)) return slots[at].index;
  return -1;
}

/* Adds `name` as `index`; two names folding alike are what the benchmark
 * never holds. */
static void names_add(const char *name, size_t n, uint32_t index) {
  size_t at = hash(name, n) & mask;
  for (; slots[at].gen == generation; at = (at + 1) & mask)
    if (slots[at].len == n && same_folded(slots[at].name, name, n)) die("two names folding alike");
  slots[at] = (struct slot){name, (uint32_t)n, generation, index};
}

/* ---- the listing being formed: a line break, then the file's bytes ---- */

/* Room is made once an entry, so that each piece is a plain copy. */
#define ENTRY_ROOM 1024
static char *out;
static size_t out_room, out_len;

static inline void put(const char *s, size_t n) {
  memcpy(out + out_len, s, n);
  out_len += n;
}

static inline void put_fill(size_t n) {
  memset(out + out_len, ' ', n);
  out_len += n;
}

static inline void put_name(const char *s, size_t n) {
  put(s, n);
  if (n < 12) put_fill(12 - n);
}

/* The size right-aligned in 8 columns, after a blank. */
static inline void put_size(uint64_t size) {
  char d[24], *at = d + sizeof d;
  if (size <= UINT32_MAX) {
    uint32_t v = (uint32_t)size;
    do *--at = (char)('0' + v % 10); while ((v /= 10) != 0);
  } else {
    uint64_t v = size;
    do *--at = (char)('0' + v % 10); while ((v /= 10) != 0);
  }
  size_t n = (size_t)(d + sizeof d - at);
  put(" ", 1);
  if (n < 8) put_fill(8 - n);
  put(at, n);
}

/* MM-DD-YY between two blanks each side; a year outside 1980-2107 is
 * held at its end. */
static inline void put_date(int year, unsigned mo, unsigned dy) {
  if (year < 1980) year = 1980, mo = 1, dy = 1;
  if (year > 2107) year = 2107, mo = 12, dy = 31;
  unsigned yr = (unsigned)year % 100;
  char d[12] = {' ', ' ', (char)('0' + mo / 10 % 10), (char)('0' + mo % 10), '-',
                (char)('0' + dy / 10 % 10), (char)('0' + dy % 10), '-',
                (char)('0' + yr / 10), (char)('0' + yr % 10), ' ', ' '};
  put(d, 12);
}

static inline void put_offline(const char *name, size_t n) {
  put_name(name, n);
  put("        0  OFF-LINE  ", 21);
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
      put_fill(BAR_AT);
      put("| ", 2);
    }
    put(desc + start, n);
  }
}

static const char header[] =
    "\r\nFilename       Size      Date    Description of File Contents\r\n"
    "============ ========  ========  ============================================";

static void listing_start(void) {
  out_len = 0;
  out = grow(out, &out_room, sizeof header);
  put(header, sizeof header - 1);
}

/* Room for one entry, and its line break. */
static inline void entry_start(void) {
  out = grow(out, &out_room, out_len + ENTRY_ROOM);
  put("\r\n", 2);
}

/* ---- reading a list ---- */

static inline int is_blank(char c) { return c == ' ' || c == '\t'; }

/* 1 for a line of "-" and "=" with blanks between them. */
static int is_rule(const char *s, size_t n) {
  int any = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '-' || s[i] == '=') any = 1;
    else if (!is_blank(s[i])) return 0;
  }
  return any;
}

/* What a byte is to a list line's name field: one of a name's, the end
 * of the field (a blank or NUL), one no DOS name holds, or the dot. */
enum { NAME_BYTE, NAME_END, NOT_IN_NAMES, NAME_DOT };
static unsigned char name_class[256];

static void init_names(void) {
  for (int c = 0; c < 256; ++c) lower[c] = (unsigned char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (int c = 0; c <= 0x20; ++c) name_class[c] = NOT_IN_NAMES;
  name_class[0x7f] = NOT_IN_NAMES;
  for (const char *c = "\"*+,/:;<=>?[\\]|"; *c; ++c) name_class[(unsigned char)*c] = NOT_IN_NAMES;
  name_class[' '] = name_class['\t'] = name_class[0] = NAME_END;
  name_class['.'] = NAME_DOT;
}

/* The length of the name field of `line` (at most 12 bytes, up to a
 * blank or NUL) in `*k`; 1 when it is a DOS 8.3 name. */
static inline int name_field(const char *line, size_t n, size_t *k) {
  size_t i = 0, dot = 0;
  int ok = 1;
  if (n > 12) n = 12;
  for (; i < n; ++i) {
    unsigned c = name_class[(unsigned char)line[i]];
    if (c == NAME_BYTE) continue;
    if (c == NAME_END) break;
    if (c == NOT_IN_NAMES || dot) ok = 0;
    else dot = i + 1;
  }
  *k = i;
  if (!ok) return 0;
  if (!dot) return i >= 1 && i <= 8;
  return dot >= 2 && dot <= 9 && i - dot >= 1 && i - dot <= 3;
}

/* 1 for a name field with neither letter nor digit: a heading unless the
 * directory holds a file of that name. */
static int is_heading(const char *s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 0;
  }
  return 1;
}

static size_t until_nul(const char *s, size_t n) {
  const char *z = memchr(s, 0, n);
  return z ? (size_t)(z - s) : n;
}

static void tabs_to_spaces(char *s, size_t n) {
  for (char *t; (t = memchr(s, '\t', n)) != NULL; n -= (size_t)(t + 1 - s), s = t + 1) *t = ' ';
}

/* The description of the entry being read: where it stands in the list's
 * text, its tabs made spaces there, until a continuation line carries it
 * on in `carried`. */
static char carried[DESC_KEEP];
static const char *desc;
static size_t desc_len;

/* Carries the description on with `s`, one space between them. */
static void carry_on(char *s, size_t n) {
  while (desc_len > 0 && desc[desc_len - 1] == ' ') --desc_len;
  if (desc != carried) {
    memmove(carried, desc, desc_len);
    desc = carried;
  }
  if (desc_len > 0) carried[desc_len++] = ' ';
  if (n > DESC_KEEP - desc_len) n = DESC_KEEP - desc_len;
  memcpy(carried + desc_len, s, n);
  desc_len += n;
}

/* The entries of one list, whose text stands in `text` (changed in place:
 * CR bytes dropped, tabs made spaces; a tab is a blank wherever it stands,
 * so a line's tabs are made spaces before it is read). */
static void convert_list(char *text, size_t size, size_t desc_col) {
  char *z = memchr(text, 0x1a, size);
  if (z) size = (size_t)(z - text);
  /* The next tab and the next NUL of the text, so that a line without
   * either costs no search for them. */
  char *end = text + size;
  char *next_tab = memchr(text, '\t', size), *next_nul = memchr(text, 0, size);
  if (!next_tab) next_tab = end;
  if (!next_nul) next_nul = end;
  const char *name = NULL;
  size_t name_len = 0;
  int open = 0;
  for (char *p = text; p < end;) {
    char *lf = memchr(p, '\n', (size_t)(end - p));
    char *line_end = lf ? lf : end;
    char *next = lf ? lf + 1 : end;
    if (line_end > p && line_end[-1] == '\r') --line_end;
    /* Any other CR byte is dropped wherever it stands. */
    char *w = memchr(p, '\r', (size_t)(line_end - p));
    if (w) {
      for (char *r = w; r < line_end; ++r)
        if (*r != '\r') *w++ = *r;
      line_end = w;
    }
    size_t n = (size_t)(line_end - p);
    char *line = p;
    p = next;
    int tabs = next_tab < next, nuls = next_nul < next;
    if (tabs) {
      tabs_to_spaces(line, n);
      if (!(next_tab = memchr(next, '\t', (size_t)(end - next)))) next_tab = end;
    }
    if (next_nul < next && !(next_nul = memchr(next, 0, (size_t)(end - next)))) next_nul = end;
    if (n > 0 && is_blank(line[0])) {
      if (!open || desc_len >= DESC_KEEP) continue;
      size_t i = 0;
      while (i < n && is_blank(line[i])) ++i;
      size_t m = nuls ? i + until_nul(line + i, n - i) : n;
      if (i < m && line[i] == '|')
        for (++i; i < m && is_blank(line[i]);) ++i;
      while (m > i && is_blank(line[m - 1])) --m;
      if (m == i || is_rule(line + i, m - i)) continue;
      carry_on(line + i, m - i);
      continue;
    }
    if (open) floor_entry(name, name_len, desc, desc_len);
    open = 0;
    size_t k;
    if (!name_field(line, n, &k) || is_rule(line, n)) continue;
    if (is_heading(line, k) && !floor_has(line, k)) continue;
    open = 1;
    name = line;
    name_len = k;
    desc = line;
    desc_len = 0;
    if (desc_col < n) {
      desc = line + desc_col;
      desc_len = nuls ? until_nul(line + desc_col, n - desc_col) : n - desc_col;
      if (desc_len > DESC_KEEP) desc_len = DESC_KEEP;
    }
  }
  if (open) floor_entry(name, name_len, desc, desc_len);
}

/* ---- output ---- */

/* Standard output through a buffer of 1 MiB: a screen copy is written in
 * as few calls as its size allows. */
#define SCREEN_ROOM (1u << 20)
static char *screen;
static size_t screen_len;

static void to_screen(const char *s, size_t n) {
  if (!screen && !(screen = malloc(SCREEN_ROOM))) die("out of memory");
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

static void screen_flush(void) { write_all(STDOUT_FILENO, screen, screen_len); }

/* The listing directory, opened once, and the listing names' prefix in it. */
static int listing_dir;
static const char *listing_prefix;
static size_t listing_prefix_len;

static void open_listing_dir(const char *prefix) {
  const char *slash = strrchr(prefix, '/');
  if (slash) {
    size_t n = (size_t)(slash - prefix) + 1;
    char *dir = malloc(n + 1);
    if (!dir) die("out of memory");
    memcpy(dir, prefix, n);
    dir[n] = 0;
    listing_dir = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    free(dir);
    listing_prefix = slash + 1;
  } else {
    listing_dir = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    listing_prefix = prefix;
  }
  if (listing_dir < 0) die("cannot open the listing directory");
  listing_prefix_len = strlen(listing_prefix);
}

/* Writes the listing formed in `out` as the prefix and `name` (upper
 * case when `upper`): one write under ".NAME.tmp", renamed over NAME;
 * then the same bytes, after the line break, to the screen. */
static void listing_write(const char *name, size_t n, int upper) {
  char final[600], temp[608];
  if (listing_prefix_len + n + 1 > sizeof final) die("a listing name too long");
  memcpy(final, listing_prefix, listing_prefix_len);
  memcpy(final + listing_prefix_len, name, n);
  if (upper)
    for (size_t i = listing_prefix_len; i < listing_prefix_len + n; ++i)
      if (final[i] >= 'a' && final[i] <= 'z') final[i] = (char)(final[i] - 32);
  size_t len = listing_prefix_len + n;
  final[len] = 0;
  temp[0] = '.';
  memcpy(temp + 1, final, len);
  memcpy(temp + 1 + len, ".tmp", 5);
  int fd = openat(listing_dir, temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) die("cannot create a listing");
  write_all(fd, out + 2, out_len - 2);
  if (close(fd) != 0 || renameat(listing_dir, temp, listing_dir, final) != 0)
    die("cannot write a listing");
  to_screen(out, out_len);
}

#endif
