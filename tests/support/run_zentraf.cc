#include "support/run_zentraf.h"

run_result zentraf(const std::vector<std::string>& args, const run_options& opt) {
  return run_program(ZENTRAF_BIN, args, opt);
}
