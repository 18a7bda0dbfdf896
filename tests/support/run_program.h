// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a built program the way an operator's shell would, without a shell:
// fork and exec with the given arguments, standard output and standard
// error captured, optionally under a file-size limit, as another user, or
// interrupted by a signal part-way through.
#pragma once

#include <functional>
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
  // argv[0] of the program; another tool may be run through the same path.
  std::string argv0 = "zentraf";

  stdout_to out = stdout_to::file;
  std::string stdout_path;  // for stdout_to::path, e.g. "/dev/full"

  // RLIMIT_FSIZE in bytes for the program, SIGXFSZ ignored, so that a write
  // past the limit fails with EFBIG as on a full disk.  Negative: no limit.
  long long fsize_limit = -1;

  // RLIMIT_AS in bytes for the program, so that a run whose memory grows
  // past it fails as on a machine that has no more.  Negative: no limit.
  // A sanitizer build maps terabytes of shadow memory up front, so there
  // the limit is not set (sanitized_build tells).
  long long as_limit = -1;

  // RLIMIT_STACK in bytes for the program, so that a run whose stack grows
  // with what it reads dies of it.  Negative: the inherited limit.
  long long stack_limit = -1;

  // The program's current directory; empty: this process's own.
  std::string cwd;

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

  // Called once `act_after_bytes` bytes of standard output have been read
  // (stdout_to::pipe only), before any more is read: until then the
  // program can be no further than that plus what the pipe and its own
  // buffer hold, so a test can change the world at a known point.
  std::function<void()> act;
  size_t act_after_bytes = 0;

  // Kill the program (SIGKILL) if it is still running after this many
  // milliseconds, so that a hang fails the test instead of stopping the
  // suite.  Negative: wait for ever.
  int timeout_ms = -1;
};

// True in a build with AddressSanitizer, where as_limit is not applied.
bool sanitized_build();

struct run_result {
  int status = -1;  // exit status, or -1 when a signal ended the program
  int signal = 0;   // the signal that ended it, or 0
  std::string out;  // standard output (empty for path and closed_pipe)
  std::string err;  // standard error
  bool timed_out = false;  // killed at run_options::timeout_ms
};

// Runs `program` (a path) with argv[0] from `opt` and `args` after it.  Throws
// std::runtime_error when the run itself cannot be set up.
run_result run_program(const std::string& program,
                       const std::vector<std::string>& args,
                       const run_options& opt = {});
