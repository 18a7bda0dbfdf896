// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/track_modes.h"

#include <string>

#include "platform/dos_rules.h"

namespace {

// A raw sector keeps 16 bytes of sync and header before a Mode 1 block,
// 24 (the header and the 8-byte XA subheader) before a Mode 2 Form 1
// one; a 2336-byte sector is a Mode 2 sector without sync and header.
constexpr track_mode modes[] = {
    {sheet_kind::cue, "mode1/2048", 2048, 0, true},
    {sheet_kind::cue, "mode1/2352", 2352, 16, true},
    {sheet_kind::cue, "mode2/2336", 2336, 8, true},
    {sheet_kind::cue, "mode2/2352", 2352, 24, true},
    {sheet_kind::cue, "mode2/2048", 2048, 0, true},
    {sheet_kind::cue, "audio", 2352, 0, false},
    {sheet_kind::cue, "cdg", 2448, 0, false},
    {sheet_kind::cue, "mode2/2324", 2324, 0, false},
    {sheet_kind::cue, "cdi/2336", 2336, 0, false},
    {sheet_kind::cue, "cdi/2352", 2352, 0, false},
    {sheet_kind::toc, "audio", 2352, 0, false},
    {sheet_kind::toc, "mode0", 2336, 0, false},
    {sheet_kind::toc, "mode1", 2048, 0, true},
    {sheet_kind::toc, "mode1_raw", 2352, 16, true},
    {sheet_kind::toc, "mode2", 2336, 8, true},
    {sheet_kind::toc, "mode2_form1", 2048, 0, true},
    {sheet_kind::toc, "mode2_form2", 2324, 0, false},
    {sheet_kind::toc, "mode2_form_mix", 2336, 8, true},
    {sheet_kind::toc, "mode2_raw", 2352, 24, true},
};

}  // namespace

const track_mode* find_track_mode(sheet_kind sheet, std::string_view name) {
  std::string f = folded(name);
  for (const track_mode& m : modes)
    if (m.sheet == sheet && m.name == f) return &m;
  return nullptr;
}
