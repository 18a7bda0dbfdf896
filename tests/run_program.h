// Runs a built program the way an operator's shell would, without a shell:
// fork and exec with the given arguments, standard output and standard
// error captured, optionally under a file-size limit, as another user, or
// interrupted by a signal part-way through.
#pragma once

#include <string>
#include <vector>

// Where the program's standard output goes.
enum class stdout_to {
  file,         // a scratch file, read back after the run (like "> out")
  pipe,         // a pipe that this process drains (unaffected by a size limit)
  path,         // the file named by run_options::stdout_path, not read back
  closed_pipe,  // a pipe whose reader is gone before the program starts
};

struct run_options {
  stdout_to out = stdout_to::file;
  std::string stdout_path;  // for stdout_to::path, e.g. "/dev/full"

  // RLIMIT_FSIZE in bytes for the program, SIGXFSZ ignored, so that a write
  // past the limit fails with EFBIG as on a full disk.  Negative: no limit.
  long long fsize_limit = -1;

  // Drop to this group and user before exec (needs root).  Negative: stay.
  int uid = -1;
  int gid = -1;

  // Send `signal` once the program has written `signal_after_bytes` bytes
  // of standard output (stdout_to::pipe only), or, with `signal_after_ms`
  // set, after that many milliseconds during which standard output is not
  // drained, so that a long run is surely blocked part-way.  Draining goes
  // on after the signal until the program ends.
  int signal = 0;
  size_t signal_after_bytes = 0;
  int signal_after_ms = -1;
};

struct run_result {
  int status = -1;  // exit status, or -1 when a signal ended the program
  int signal = 0;   // the signal that ended it, or 0
  std::string out;  // standard output (empty for path and closed_pipe)
  std::string err;  // standard error
};

// Runs `program` with argv[0] "zentraf" and `args` after it.  Throws
// std::runtime_error when the run itself cannot be set up.
run_result run_program(const std::string& program,
                       const std::vector<std::string>& args,
                       const run_options& opt = {});
