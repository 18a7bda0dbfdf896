// SPDX-License-Identifier: GPL-3.0-or-later
// Which names an image file shows, chosen once for a run.
#pragma once

// A mount's: the Rock Ridge names when the disc carries them, else the
// Joliet ones when it carries those, else the primary ones.  Or the
// primary names alone, as DOS reads the disc through its CD-ROM driver.
enum class image_names { mount, primary };
