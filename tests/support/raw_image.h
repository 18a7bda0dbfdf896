// SPDX-License-Identifier: GPL-3.0-or-later
// Raw disc images made from an ISO image: every 2048-byte block wrapped in
// the 2352-byte sector a CD-ROM records it in, with the CUE sheet or
// cdrdao TOC file that describes the track.
#pragma once

#include <string>

// The raw sectors of `iso`: sync, header (address in minutes, seconds and
// frames, counted from the 150 frames before block 0, and the mode), for
// MODE2 the Form 1 subheader, then the block.  The error codes are left
// zero: libcdio does not check them.
inline std::string raw_sectors(const std::string& iso, int mode) {
  auto bcd = [](int n) { return static_cast<char>((n / 10) << 4 | n % 10); };
  std::string out;
  for (size_t at = 0; at < iso.size(); at += 2048) {
    int frame = static_cast<int>(at / 2048) + 150;
    std::string sector = std::string(1, '\0') + std::string(10, '\xff') + std::string(1, '\0');
    sector +=
        {bcd(frame / (60 * 75)), bcd(frame / 75 % 60), bcd(frame % 75), static_cast<char>(mode)};
    if (mode == 2) sector += std::string("\0\0\x08\0\0\0\x08\0", 8);  // data, Form 1
    sector += iso.substr(at, 2048);
    sector.resize(2352, '\0');
    out += sector;
  }
  return out;
}

inline std::string cue_sheet(const std::string& bin, const char* track) {
  return "FILE \"" + bin + "\" BINARY\r\n  TRACK 01 " + track + "\r\n    INDEX 01 00:00:00\r\n";
}

// cdrdao names its data file relative to the current directory; the test
// gives it whole.
inline std::string toc_file(const std::string& bin, const char* mode) {
  return std::string(mode[4] == '2' ? "CD_ROM_XA" : "CD_ROM") + "\n\nTRACK " + mode +
         "\nDATAFILE \"" + bin + "\"\n";
}

