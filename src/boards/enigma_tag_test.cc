// SPDX-License-Identifier: GPL-3.0-or-later
#include "boards/enigma_tag.h"

#include <gtest/gtest.h>

namespace {

// The ordinal cases turn on the last digit alone: 11 ends in 1, which wants "st", so "11th" parts
// into 11 and th, while "21ST" stays whole. "com1.txt" is judged by what stands before its dot,
// and "console" passes because only a whole name counts as a device.
TEST(enigma_tag, titles) {
  struct {
    const char* title;
    const char* tag;
  } cases[] = {
      // words
      {"Utilities for DOS", "utilities_for_dos"},
      {"  MS-DOS   programs ", "ms_dos_programs"},
      {"fooBar", "foo_bar"},
      {"XMLFile", "xml_file"},
      {"ABC", "abc"},
      {"abc123def", "abc_123_def"},
      {"Windows95", "windows_95"},
      {"1st 2nd 3rd 4th", "1st_2nd_3rd_4th"},
      {"21ST", "21st"},
      {"11th", "11_th"},
      {"1stPlace", "1st_place"},
      {"Bob's files", "bobs_files"},
      {"under_score", "under_score"},
      // made fit for a file name first
      {"CP/M", "cpm"},
      {"a:b*c?d", "abcd"},
      {"CON", ""},
      {"com1.txt", ""},
      {"console", "console"},
      {"...", ""},
      {"***", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(enigma_tag(c.title), c.tag) << c.title;
}

}  // namespace
