// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command with its standard output sent to a file and reports its
// wall time and peak resident set: timed_run REPORT STDOUT COMMAND [ARG...]
// writes "<seconds> <max RSS KiB> <exit status>" to REPORT.
//
// The peak comes from wait4().  Linux carries a process's peak across
// exec, so a child forked from the Python driver would report Python's own
// size; forked from this small program it reports the command's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

static double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: timed_run REPORT STDOUT COMMAND [ARG...]\n");
    return 1;
  }
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    perror(argv[2]);
    return 1;
  }
  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 1;
  }
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    execvp(argv[3], argv + 3);
    perror(argv[3]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    perror("wait4");
    return 1;
  }
  double wall = now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* report = fopen(argv[1], "w");
  if (!report || fprintf(report, "%.6f %ld %d\n", wall, usage.ru_maxrss, code) < 0 ||
      fclose(report) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
