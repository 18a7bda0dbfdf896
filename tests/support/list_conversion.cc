// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/list_conversion.h"

#include <memory>

#include "files_bbs.h"
#include "platform/dos_find.h"
#include "support/captured_stream.h"
#include "support/memory_source.h"

// Feeds a list held in memory through convert_entries() and returns what reached the listing file
// and the screen, each caught in its own stream.
list_conversion convert_list(const test_dir& t, const std::string& bbs, int desc_col,
                             size_t rows) {
  text_in in(std::make_unique<memory_source>(bbs, 5));
  captured screen, file;
  listing_out out{screen.out(), file.out(), rows};
  search_context search;
  convert_entries(search, in, out, t.path() + "/", desc_col);
  // Both members are strings, so swapping them would still compile.
  return {file.bytes(), screen.bytes()};
}
