// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as a FILES.BBS through the line reader, the entry
// loop and the wrapping.  The first byte picks the description column (63
// for the column each list finds for itself) and the most rows a
// description takes (0, no limit, among them).  Whatever the list holds,
// the listing carries text alone: no control character but its line
// breaks, and no line that opens with "%" (an include line to the board).
#include <fcntl.h>
#include <sys/mman.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "listing.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "files_bbs.h"
#include "list_dialect.h"
#include "support/memory_source.h"

namespace {

char dir[] = "/tmp/zentraf-fuzz-XXXXXX";

void remove_cd_dir() {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A directory holding a few files, so that some names are found.  It goes
// when the fuzzer ends, so that runs in CI leave nothing in /tmp.
std::string make_cd_dir() {
  if (!mkdtemp(dir)) abort();
  atexit(remove_cd_dir);
  for (const char* name : {"foo.zip", "BAR.ZIP", "AAAAAAAA.ZIP", "a"}) {
    std::string path = std::string(dir) + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "x", 1) != 1) abort();
    close(fd);
  }
  return std::string(dir) + "/";
}

// The listing written to `fd` since `from`, read back.
std::string written_since(int fd, off_t from) {
  off_t end = lseek(fd, 0, SEEK_END);
  std::string bytes(static_cast<size_t>(end - from), '\0');
  if (pread(fd, bytes.data(), bytes.size(), from) != static_cast<ssize_t>(bytes.size())) abort();
  return bytes;
}

// Aborts when a line of `listing` holds a control character other than
// its CR LF, or opens with "%".
void check_text_only(const std::string& listing) {
  for (size_t i = 0; i < listing.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(listing[i]);
    bool line_break = (c == '\r' && i + 1 < listing.size() && listing[i + 1] == '\n') ||
                      (c == '\n' && i > 0 && listing[i - 1] == '\r');
    if ((c < 0x20 || c == 0x7f) && !line_break) abort();
    if (c == '%' && (i == 0 || listing[i - 1] == '\n')) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string cd_dir = make_cd_dir();
  static const int null_fd = open("/dev/null", O_WRONLY);
  static const int listing_fd = memfd_create("listing", MFD_CLOEXEC);
  static search_context search;
  if (size == 0) return 0;
  int desc_col = data[0] % 64 == 63 ? desc_col_auto : data[0] % 64;
  size_t rows = data[0] / 64;  // 0 to 3
  text_in in(std::make_unique<memory_source>(
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1), 7));
  if (listing_fd < 0 || ftruncate(listing_fd, 0) != 0 || lseek(listing_fd, 0, SEEK_SET) != 0) abort();
  text_out screen(null_fd, false), file(listing_fd, false);
  listing_out out{&screen, &file, rows};
  convert_entries(search, in, out, cd_dir, desc_col);
  if (!file.flush()) abort();
  check_text_only(written_since(listing_fd, 0));
  return 0;
}
