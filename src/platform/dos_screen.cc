// SPDX-License-Identifier: GPL-3.0-or-later
// The screen and standard error.
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <memory>
#include <string>

#include "platform/dos_screen.h"
#include "platform/screen_view.h"

// Redirected, the screen is a plain buffered text stream that keeps the
// disc's bytes.  On a terminal it is written through at once and shown
// through a view in the user's locale, which is taken up here, so that
// nothing else depends on it.  A reader that goes away (a pager quit)
// makes a write fail rather than the program die, so that the listings
// still get written: SIGPIPE is ignored from then on, which the writes of
// the listing files never meet.
dos_screen::dos_screen() : text_out(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1) {
  signal(SIGPIPE, SIG_IGN);
  if (!isatty(STDOUT_FILENO)) return;
  setlocale(LC_CTYPE, "");
  view_ = std::make_unique<screen_view>(nl_langinfo(CODESET));
}

dos_screen::~dos_screen() = default;

void dos_screen::write(std::string_view text) {
  if (!view_) return text_out::write(text);
  shown_.clear();
  view_->show_text(text, &shown_);
  text_out::write(shown_);
  note_line(shown_);
}

void dos_screen::write_dos(std::string_view text) {
  if (!view_) return text_out::write_dos(text);
  shown_.clear();
  view_->show_text(text, &shown_);
  text_out::write_dos(shown_);
  note_line(shown_);
}

// A message with LF line ends goes out as it is, the way write_dos()
// sends text already in its final form.
void dos_screen::write_message(std::string_view text, bool dos_line_ends) {
  if (view_) {
    shown_.clear();
    view_->show_message(text, &shown_);
    text = shown_;
    note_line(text);
  }
  if (dos_line_ends)
    text_out::write(text);
  else
    text_out::write_dos(text);
}

void dos_screen::end_line() {
  if (line_open_) text_out::write("\n");
  line_open_ = false;
}

failure dos_screen::send() {
  if (flush()) return {};
  return failure::system("write", "standard output", error());
}

void dos_screen::note_line(std::string_view sent) {
  if (!sent.empty()) line_open_ = sent.back() != '\n';
}

namespace {

// False with errno set when a write fails.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

failure write_plain_stdout(std::string_view text) {
  if (write_all(STDOUT_FILENO, text)) return {};
  return failure::system("write", "standard output", errno);
}

void write_stderr(std::string_view text) {
  write_all(STDERR_FILENO, text);  // on failure there is nowhere left to tell
}
