// SPDX-License-Identifier: GPL-3.0-or-later
// The LZ77 and static Huffman coding of LHA's -lh5-, -lh6- and -lh7-
// methods, decoded into a buffer of a fixed size: the tables are bounded
// by the format, and the work by the bytes produced and read.
#pragma once

#include <cstddef>
#include <string_view>

// Decodes `in`, coded with a window of 2^`window_bits` bytes (13 for
// -lh5-, 15 for -lh6-, 16 for -lh7-), until `out_size` bytes are in `out`.
// Returns `out_size`, or -1 when the data is not of the method (a table
// that is no code, a count past its table, an empty block) or ends first.
long lzh_decode(std::string_view in, int window_bits, char* out, size_t out_size);
