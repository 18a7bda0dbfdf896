// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the archive-description row: walks a tree, opens every
// file as an archive with libarchive (ZIP and LHA) and reads its member
// FILE_ID.DIZ alone, at most 64 KiB of it, nothing else.  Prints the
// count of descriptions and their bytes:  diz_floor ROOT
#include <archive.h>
#include <archive_entry.h>
#include <ftw.h>
#include <strings.h>

#include <cstdio>

static long found, bytes;

static void read_diz(const char* path) {
  struct archive* a = archive_read_new();
  archive_read_support_format_zip_seekable(a);
  archive_read_support_format_lha(a);
  if (archive_read_open_filename(a, path, 65536) == ARCHIVE_OK) {
    struct archive_entry* e;
    while (archive_read_next_header(a, &e) >= ARCHIVE_WARN) {
      const char* name = archive_entry_pathname(e);
      if (!name || strcasecmp(name, "FILE_ID.DIZ") != 0) continue;
      static char buf[64 * 1024];
      la_ssize_t n, got = 0;
      while (got < (la_ssize_t)sizeof buf && (n = archive_read_data(a, buf + got, sizeof buf - got)) > 0)
        got += n;
      ++found;
      bytes += got;
      break;
    }
  }
  archive_read_free(a);
}

static int visit(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F) read_diz(path);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: diz_floor ROOT\n");
    return 1;
  }
  if (nftw(argv[1], visit, 16, FTW_PHYS) != 0) {
    perror(argv[1]);
    return 1;
  }
  printf("%ld descriptions, %ld bytes\n", found, bytes);
  return 0;
}
