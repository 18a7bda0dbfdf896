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

namespace {

// Standard output.  Redirected, it is a plain buffered text stream that
// keeps the disc's bytes.  On a terminal it is written through at once and
// shown through a view in the user's locale, which is taken up here, the
// first time the screen is used, so that nothing else depends on it.  A
// reader that goes away (a pager quit) makes a write fail rather than the
// program die, so that the listings still get written: SIGPIPE is ignored
// from then on, which the writes of the listing files never meet.
class screen_out : public text_out {
 public:
  explicit screen_out(bool terminal) : text_out(STDOUT_FILENO, terminal) {
    signal(SIGPIPE, SIG_IGN);
    if (!terminal) return;
    setlocale(LC_CTYPE, "");
    view_ = std::make_unique<screen_view>(nl_langinfo(CODESET));
  }

  void write(std::string_view text) override {
    if (!view_) return text_out::write(text);
    shown_.clear();
    view_->show_text(text, &shown_);
    text_out::write(shown_);
    note_line(shown_);
  }

  // The view keeps a CR right before a LF with it, so DOS text stays so.
  void write_dos(std::string_view text) override {
    if (!view_) return text_out::write_dos(text);
    shown_.clear();
    view_->show_text(text, &shown_);
    text_out::write_dos(shown_);
    note_line(shown_);
  }

  // A message with LF line ends goes out as it is, the way write_dos()
  // sends text already in its final form.
  void write_message(std::string_view text, bool dos_line_ends) {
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

  void end_line() {
    if (line_open_) text_out::write("\n");
    line_open_ = false;
  }

 private:
  // Only a terminal is told where its lines end.
  void note_line(std::string_view sent) {
    if (!sent.empty()) line_open_ = sent.back() != '\n';
  }

  std::unique_ptr<screen_view> view_;
  std::string shown_;
  bool line_open_ = false;  // on a terminal: the last line has no line end yet
};

screen_out& standard_output() {
  static screen_out out(isatty(STDOUT_FILENO) == 1);
  return out;
}

}  // namespace

text_out& screen() { return standard_output(); }

void write_message(std::string_view text, bool dos_line_ends) {
  standard_output().write_message(text, dos_line_ends);
}

void end_screen_line() { standard_output().end_line(); }

failure flush_screen() {
  screen_out& out = standard_output();
  if (out.flush()) return {};
  return failure::system("write", "standard output", out.error());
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
