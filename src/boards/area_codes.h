// SPDX-License-Identifier: GPL-3.0-or-later
// Short codes for areas, made from their paths on the disc, for boards
// that key an area by one (Synchronet's internal code, Maximus' area
// name): upper-case letters, digits, "_" and "-", all different ignoring
// case.
#pragma once

#include <string>
#include <vector>

// The code of each path of `rels` ("/" between names), in their order, at
// most `width` characters (at least 4): the path's last names that fit,
// joined by "_", each in upper case with every character but a letter, a
// digit, "_" or "-" left out ("AREA" when nothing is left).  A code that
// an earlier path has already is ended by "_2", "_3", ... instead, the
// lowest number free, cutting the code where the number needs room.
std::vector<std::string> area_codes(const std::vector<std::string>& rels, size_t width);
