// SPDX-License-Identifier: GPL-3.0-or-later
// Listing names a DOS program can open, given to every directory of a disc
// at once: a directory keeps its own name when that is a DOS name no other
// directory shares, and otherwise gets a short name made as DOS makes them
// (UTILS~1).  The names depend only on the set of paths, never
// on the order a directory reports its entries, so a disc gives the same
// names from its image and from a mount of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The order a walk takes the names of one directory in: ASCII case
// folded, then (for names alike but for case, which only a case-sensitive
// tree can hold) byte by byte as they stand.
bool name_less(std::string_view a, std::string_view b);

// The order of two paths below the root ("/" between the names), name by
// name as name_less() orders them: a directory comes right before those
// below it, and those before its next sibling.  The walk with -r takes
// the directories in this order, and the short names are numbered in it.
bool path_less(std::string_view a, std::string_view b);

// How many characters a listing name may have behind `lead`, the part of
// the listing prefix after its last "/", so that the whole file name is a
// DOS name: 8 behind nothing, 5 behind "CD1", 2 behind "CD1.X".  0 when
// no short name fits behind it (a lead of 7 characters, or one no DOS name
// can begin with).
size_t dos_name_room(std::string_view lead);

// The listing name of each directory of a disc, given by its path below
// the root ("/" between the names), in their order: all different,
// ignoring case, all in upper case, and each a DOS name once `lead` (see
// dos_name_room()) stands in front of it.
//  - A directory keeps its own name (the last component of its path)
//    when `lead` and that name make a DOS name and no other directory of
//    the disc has the same name ignoring case.
//  - Every other directory gets short_name() of its own name with the
//    lowest number not given yet, taken in path_less() order.
// Every directory of the disc counts, whether it holds a list or not, so
// that no name depends on which lists a run reads.  Empty for a directory
// left without a name: only when the numbers of one short name are used up
// (9,999,999 directories of one name), or when no name fits behind `lead`.
std::vector<std::string> dos_names(const std::vector<std::string_view>& paths,
                                   std::string_view lead = {});

// The short name DOS makes of `name` with number `n` (from 1): its first
// characters in upper case, "~" and the number, `width` characters in all;
// a character that cannot stand in the first part of a DOS name (a control
// character, a space, " * + , . / : ; < = > ? [ \ ] |) becomes "_".  Empty
// when the number does not fit in `width`.
std::string short_name(std::string_view name, unsigned long n, size_t width = 8);
