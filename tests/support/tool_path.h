// SPDX-License-Identifier: GPL-3.0-or-later
// Where the tools a test runs (genisoimage, fuseiso, fusermount) live.
#pragma once

#include <string>

// The full path of the executable `tool` on PATH, or "" when it is not
// installed.
std::string tool_path(const std::string& tool);
