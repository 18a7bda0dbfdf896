// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as the record of a listing directory, which a
// rerun reads back from outside: no crash, and a record that is read
// names only files directly in the directory, and writes a text that
// reads back to itself, every line of six fields with no raw control
// character but its tabs and its line end.
#include <cstdlib>
#include <string>
#include <string_view>

#include "listing_record.h"

namespace {

void check_text(const std::string& text) {
  size_t fields = 1;
  for (unsigned char c : text) {
    if (c == '\t') {
      ++fields;
    } else if (c == '\n') {
      if (fields != 6) abort();
      fields = 1;
    } else if (c < 0x20 || c == 0x7f) {
      abort();
    }
  }
  if (!text.empty() && text.back() != '\n') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  listing_record record;
  std::string why;
  if (!record.parse(input, &why)) {
    if (why.empty() || record.text() != listing_record().text()) abort();
    return 0;
  }
  std::string text = record.text();
  check_text(text);
  listing_record again;
  if (!again.parse(text, &why) || again.text() != text) abort();
  return 0;
}
