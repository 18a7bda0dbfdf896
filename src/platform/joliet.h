// SPDX-License-Identifier: GPL-3.0-or-later
// Joliet names: a supplementary directory tree whose records spell their
// names in UCS-2, big-endian, shown in UTF-8 as a Linux mount shows them.
#pragma once

#include <string>
#include <string_view>

#include "platform/iso_record.h"

// Sets `out` to the UTF-8 form of the Joliet name `recorded`: a pair of
// surrogates as the one character it stands for, a surrogate alone as
// "?", a trailing ";1" and trailing dots dropped.  False when the result
// cannot stand as a name (plain_name) or is longer than 255 bytes.
bool joliet_name(std::string_view recorded, std::string* out);

// The names of a Joliet directory's records.
class joliet_names : public record_names {
 public:
  bool name(const char* rec, std::string* out) override {
    return joliet_name(iso_rec::recorded_name(rec), out);
  }
  bool recorded_names_too() const override { return false; }
};
