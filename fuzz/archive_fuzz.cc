// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as an archive through the archive description
// reader (our ZIP and LHA index readers, the member reader and its
// decoders behind it), straight to each decoder as a member's data, as a
// member's text through its cleaning, and line by line as a DESCRIPT.ION.
#include <cstdint>
#include <string>
#include <string_view>

#include "archive_bytes.h"
#include "archive_desc.h"
#include "archive_member.h"
#include "descript_ion.h"
#include "support/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    memory_source src(bytes, bytes.size());
    archive_desc(src, 3 * 46 + 1);
  }
  if (size > 0) {
    // The first byte picks a method; the rest is the data, said to decode
    // to more than the cap.
    memory_source src(bytes, bytes.size());
    archive_bytes archive(src, static_cast<int64_t>(size));
    archive_member m;
    m.method = static_cast<member_method>(data[0] % 5);
    m.data_at = 1;
    m.packed = size - 1;
    m.size = m.method == member_method::stored ? size - 1 : uint64_t{1} << 32;
    std::string raw;
    read_member(archive, m, &raw);
  }

  std::string_view text(bytes);
  diz_text(text, 1 << 20);
  std::string name, desc;
  for (size_t nl; !text.empty(); text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1)) {
    nl = text.find('\n');
    descript_ion_line(text.substr(0, nl), 200, &name, &desc);
  }
  return 0;
}
