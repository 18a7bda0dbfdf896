// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/list_conversion.h"

#include <memory>
#include <utility>

#include "files_bbs.h"
#include "platform/dos_find.h"
#include "support/captured_stream.h"
#include "support/memory_source.h"

namespace {

// Both overloads of convert_list() end here and differ only in what `search` has mounted.
// `dir_path` comes with its trailing "/".
list_conversion convert_in(search_context& search, const std::string& dir_path,
                           const std::string& bbs, int desc_col, size_t rows) {
  // Five bytes a read, so a longer line reaches the reader in pieces.
  text_in in(std::make_unique<memory_source>(bbs, 5));
  captured screen, file;
  listing_out out{screen.out(), file.out(), rows};
  convert_entries(search, in, out, dir_path, desc_col);
  // The file comes first, as list_conversion declares its fields; both are strings, so a swap
  // would still compile.
  return {file.bytes(), screen.bytes()};
}

}  // namespace

list_conversion convert_list(const test_dir& t, const std::string& bbs, int desc_col,
                             size_t rows) {
  search_context search;
  return convert_in(search, t.path() + "/", bbs, desc_col, rows);
}

list_conversion convert_list(std::unique_ptr<memory_volume> disc, const std::string& bbs,
                             int desc_col, size_t rows) {
  search_context search;
  // The mount point has to agree with the "/disc/" passed below.
  search.mount("/disc", std::move(disc));
  return convert_in(search, "/disc/", bbs, desc_col, rows);
}
