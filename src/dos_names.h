// SPDX-License-Identifier: GPL-3.0-or-later
// Listing names a DOS program can open, given to every directory of a disc
// at once: a directory keeps its own name when that is a DOS name no other
// converted directory shares, and otherwise gets a short name made as DOS
// makes them (UTILS~1).  The names depend only on the set of paths, never
// on the order a directory reports its entries, so a disc gives the same
// names from its image and from a mount of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A directory to be named: its path below the root ("/" between the
// names), and whether the run converts it (it holds a list).
struct named_dir {
  std::string_view path;
  bool converted;
};

// The listing name of each of `dirs`, in their order: all different,
// ignoring case, and all DOS names in upper case.
//  - A converted directory keeps its own name (the last component of its
//    path) when that is a DOS name and no other converted directory has
//    the same name ignoring case.
//  - Every other converted directory gets short_name() of its own name
//    with the lowest number not given yet, taken in the order of their
//    paths compared byte by byte as lower case.
//  - Then the directories not converted are named the same way, after and
//    around those names, so that one converted after all (its list came
//    later) still has a name of its own.
// Empty for a directory left without a name: only when the numbers of one
// short name are used up (9,999,999 directories of one name).
std::vector<std::string> dos_names(const std::vector<named_dir>& dirs);

// The short name DOS makes of `name` with number `n` (from 1): its first
// characters in upper case, "~" and the number, 8 characters in all; a
// character that cannot stand in the first part of a DOS name (a control
// character, a space, " * + , . / : ; < = > ? [ \ ] |) becomes "_".  Empty
// when the number needs more than 7 digits.
std::string short_name(std::string_view name, unsigned long n);
