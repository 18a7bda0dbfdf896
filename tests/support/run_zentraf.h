// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the zentraf program this build made, the way an operator would, and
// holds every listing it leaves to the board's rules.
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"

// The built program.
extern const char* const zentraf_bin;

// Runs the built zentraf with `args` after argv[0], as `opt` says.  Then
// every listing under the run's listing prefix is checked against the
// board's rules (support/board_rules.h), and the master list of --master
// against its own; a broken rule fails the test.
run_result zentraf(const std::vector<std::string>& args, const run_options& opt = {});
