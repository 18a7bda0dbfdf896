// SPDX-License-Identifier: GPL-3.0-or-later
// The description an archive carries inside itself: its FILE_ID.DIZ, or
// else its DESC.SDI, made into one line of description text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "archive_member.h"  // diz_max_bytes
#include "platform/dos_find.h"
#include "platform/byte_source.h"
#include "platform/dos_text.h"

// The description of the archive at `path` (on the tree or in an image):
// the text of its member FILE_ID.DIZ, or when it has none (or one with no
// text) of DESC.SDI, each found at the top of the archive ignoring case,
// cleaned by diz_text() and kept to `keep` characters.  Empty when the
// file is no ZIP or LHA archive, holds neither member, or is damaged or
// encrypted there, codes it by a method not read here, or is larger than
// its reader's bounds, and once the run's archives have cost
// archive_work_max (counted in `search`).  Nothing of the archive is
// written anywhere.
std::string archive_desc(search_context& search, const std::string& path, size_t keep);

// What the archives of one run may cost together, in bytes read from them
// and decoded: far beyond a DVD of archives made for boards, which costs
// some 20 KiB an archive, and the bound of an image whose records all
// name one archive that costs the most each reader allows.  Once a run
// has spent it, its archives give no description.
constexpr uint64_t archive_work_max = uint64_t{4} << 30;

// The same for the archive whose bytes `source` gives; `work`, when
// given, grows by the bytes read from it and decoded.
std::string archive_desc(byte_source& source, size_t keep, uint64_t* work = nullptr);

// A member's text as one line of description: a SAUCE record at its end
// and everything from a Ctrl-Z on dropped, ANSI escape sequences and
// control characters removed, its lines joined as continuation lines are
// (each trimmed, one space between them, empty and rule lines adding
// nothing).  At most `keep` characters.
std::string diz_text(std::string_view raw, size_t keep);
