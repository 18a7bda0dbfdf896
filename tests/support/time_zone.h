// SPDX-License-Identifier: GPL-3.0-or-later
// The time zone the test process itself formats and packs local times in.
#pragma once

// Switches this process to UTC, whatever TZ the test runner set, so that
// packed DOS dates (local times) can be written down in a test.
void use_utc();
