// Runs the zentraf program this build made, the way an operator would.
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"

// Runs the built zentraf with `args` after argv[0], as `opt` says.
run_result zentraf(const std::vector<std::string>& args, const run_options& opt = {});
