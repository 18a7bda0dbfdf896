// The screen and standard error.
#include <unistd.h>

#include "platform/dos.h"

text_out& screen() {
  static text_out out(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);
  return out;
}

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;  // nowhere left to tell
    text.remove_prefix(static_cast<size_t>(n));
  }
}
