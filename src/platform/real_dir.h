// SPDX-License-Identifier: GPL-3.0-or-later
// A directory of this machine by its absolute path, its links resolved:
// where a board finds the disc's mount, and where its definitions go.
#pragma once

#include <string>

#include "platform/failure.h"

// Sets `real` to the absolute path of the directory `path`, no link in
// it and no "/" at its end (but for "/" itself).  False, the reason in
// `why`, when `path` cannot be resolved or is no directory.
bool real_directory(const std::string& path, std::string* real, failure* why);

// Makes the directory `path` (its parent must be there), or leaves it as
// it is when it is there already.  False, the reason in `why`, when it
// cannot, or a file that is no directory has its name.
bool make_directory(const std::string& path, failure* why);
