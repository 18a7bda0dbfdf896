// SPDX-License-Identifier: GPL-3.0-or-later
// The program: the run of zentraf.cc, and its end when memory runs out.
#include <unistd.h>

#include <new>

#include "platform/replace_file.h"

int zentraf_main(int argc, char** argv);

namespace {

// An allocation that fails ends the run as any other stop does: a word
// of why, no temporary file left behind, status 2.  It ends the process
// here and now rather than throw: with no memory left, the exception
// itself may not be made, and the unwinding would run code that wants
// more.  Only what a signal handler may use is used.
[[noreturn]] void out_of_memory() {
  remove_pending_file();
  static const char text[] = "zentraf: out of memory\n";
  ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
  (void)ignored;
  _exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(out_of_memory);
  try {
    return zentraf_main(argc, argv);
  } catch (const std::bad_alloc&) {  // thrown by a library without asking the handler
    out_of_memory();
  }
}
