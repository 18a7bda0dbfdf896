// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/track_modes.h"

#include <gtest/gtest.h>

namespace {

// Each sheet kind knows its own spellings only, in any case.
TEST(track_modes, each_sheet_its_own_spellings) {
  // In the rows that expect no mode, `data` is never compared, so its false there says nothing
  // about the lookup.
  const struct {
    const char* name;
    sheet_kind sheet;
    const char* mode;
    uint32_t sector, data_at;  // 0, 0: no such mode
    bool data;
  } cases[] = {
      {"cue raw Mode 1", sheet_kind::cue, "MODE1/2352", 2352, 16, true},
      {"cue raw Mode 2", sheet_kind::cue, "mode2/2352", 2352, 24, true},
      {"cue Mode 2 without sync", sheet_kind::cue, "Mode2/2336", 2336, 8, true},
      {"cue audio", sheet_kind::cue, "AUDIO", 2352, 0, false},
      {"cue karaoke", sheet_kind::cue, "CDG", 2448, 0, false},
      {"TOC raw Mode 1", sheet_kind::toc, "MODE1_RAW", 2352, 16, true},
      {"TOC cooked Mode 1", sheet_kind::toc, "mode1", 2048, 0, true},
      {"TOC Form 2", sheet_kind::toc, "MODE2_FORM2", 2324, 0, false},
      {"TOC spelling in a cue sheet", sheet_kind::cue, "MODE1_RAW", 0, 0, false},
      {"cue spelling in a TOC", sheet_kind::toc, "MODE1/2352", 0, 0, false},
      {"no mode at all", sheet_kind::cue, "MODE3/2352", 0, 0, false},
      {"empty", sheet_kind::toc, "", 0, 0, false},
  };
  for (const auto& c : cases) {
    const track_mode* m = find_track_mode(c.sheet, c.mode);
    // The sector size alone marks a row without a mode, as no mode has sectors of 0 bytes;
    // `data_at` could not, being 0 for "audio" and "mode1" too.
    if (c.sector == 0) {
      EXPECT_EQ(m, nullptr) << c.name;
      continue;
    }
    // Fatal, unlike the checks below, which read through `m`: a null ends the whole test here, and
    // the rows after it are not tried.
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->sector, c.sector) << c.name;
    EXPECT_EQ(m->data_at, c.data_at) << c.name;
    EXPECT_EQ(m->data, c.data) << c.name;
  }
}

}  // namespace
