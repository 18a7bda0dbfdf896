// The screen and standard error.
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

text_out& screen() {
  static text_out out(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);
  return out;
}

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void write_plain_stdout(std::string_view text) { write_all(STDOUT_FILENO, text); }

void write_stderr(std::string_view text) {
  write_all(STDERR_FILENO, text);  // on failure there is nowhere left to tell
}
