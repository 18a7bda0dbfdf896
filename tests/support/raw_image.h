// SPDX-License-Identifier: GPL-3.0-or-later
// Raw disc images made from an ISO image: every 2048-byte block wrapped in
// the 2352-byte sector a CD-ROM records it in (or the 2448 bytes of one
// with its subchannel, or the 2336 of a MODE2 sector without sync and
// header), with the CUE sheet or cdrdao TOC file that describes the track.
#pragma once

#include <string>

// The raw sectors of `iso`: sync, header (address in minutes, seconds and
// frames, counted from the 150 frames before block 0, and the mode), for
// MODE2 the Form 1 subheader, then the block.  The error codes are left
// zero: nothing reading them checks them.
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

// Each raw sector of `iso` followed by 96 subchannel bytes, as a reader
// that keeps the subchannel (CloneCD's, Alcohol's) writes a disc.
inline std::string raw_sectors_2448(const std::string& iso, int mode) {
  std::string raw = raw_sectors(iso, mode), out;
  for (size_t at = 0; at < raw.size(); at += 2352) out += raw.substr(at, 2352) + std::string(96, '\x5a');
  return out;
}

// MODE2 sectors without their sync and header: the Form 1 subheader, the
// block and its error codes (zero).
inline std::string mode2_sectors_2336(const std::string& iso) {
  std::string raw = raw_sectors(iso, 2), out;
  for (size_t at = 0; at < raw.size(); at += 2352) out += raw.substr(at + 16, 2336);
  return out;
}

inline std::string cue_sheet(const std::string& bin, const char* track) {
  return "FILE \"" + bin + "\" BINARY\r\n  TRACK 01 " + track + "\r\n    INDEX 01 00:00:00\r\n";
}

// A TOC naming `bin` (relative to the TOC's directory, or whole).
inline std::string toc_file(const std::string& bin, const char* mode) {
  return std::string(mode[4] == '2' ? "CD_ROM_XA" : "CD_ROM") + "\n\nTRACK " + mode +
         "\nDATAFILE \"" + bin + "\"\n";
}

