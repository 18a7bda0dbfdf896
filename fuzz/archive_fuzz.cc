// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as an archive through the archive description
// reader (libarchive's ZIP and LHA readers behind it), as a member's text
// through its cleaning, and line by line as a DESCRIPT.ION.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "archive_desc.h"
#include "descript_ion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file in memory: the reader opens a path, as it opens one on a disc.
  static const int fd = memfd_create("archive", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    abort();
  lseek(fd, 0, SEEK_SET);
  static search_context search;
  archive_desc(search, path, 3 * 46 + 1);

  std::string_view text(reinterpret_cast<const char*>(data), size);
  diz_text(text, 1 << 20);
  std::string name, desc;
  for (size_t nl; !text.empty(); text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1)) {
    nl = text.find('\n');
    descript_ion_line(text.substr(0, nl), 200, &name, &desc);
  }
  return 0;
}
