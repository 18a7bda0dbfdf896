// SPDX-License-Identifier: GPL-3.0-or-later
// The volume descriptors of an ISO 9660 volume: the block a reader checks
// to know it holds a volume, and the descriptors after it that say which
// names the disc carries besides the primary ones.
#pragma once

#include <cstdint>

// The primary volume descriptor lies in block 16 of the data track; the
// others follow it, up to the set terminator.
constexpr uint32_t descriptor_block = 16;

// The types of descriptor read here, from byte 0 of each.
enum : uint8_t { vd_primary = 1, vd_supplementary = 2, vd_terminator = 255 };

// True when the 7 bytes at `p` begin a volume descriptor of `type`: the
// type, "CD001" and version 1.
bool is_volume_descriptor(const char* p, uint8_t type);

// True when the block at `p` is a supplementary descriptor of Joliet
// names: its escape sequences at byte 88 name UCS-2 level 1, 2 or 3.
bool is_joliet_descriptor(const char* p);
