// SPDX-License-Identifier: GPL-3.0-or-later
// The screen: standard output as a DOS text stream, and standard error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_text.h"
#include "platform/failure.h"

class screen_view;

// The screen: standard output as a DOS text stream, written through at
// once when it is a terminal and buffered when it is redirected.  On a
// terminal the text, CP437 from the disc, is shown in the locale's
// character set as a DOS screen drew it, no control character raw;
// redirected, its bytes go out unchanged.  One per run, owned by it: made,
// it takes up the locale for a terminal and makes a closed pipe a failed
// write rather than a death (SIGPIPE ignored).
class dos_screen : public text_out {
 public:
  dos_screen();
  ~dos_screen() override;

  void write(std::string_view text) override;
  // The view keeps a CR right before a LF with it, so DOS text stays so.
  void write_dos(std::string_view text) override;

  // Writes a message, which may carry this machine's paths: on a terminal
  // every control character but LF (C1 included) made visible, and every
  // other byte as it is; redirected, unchanged.  Its line feeds go out as
  // CR LF, like the screen's text, unless `dos_line_ends` is false:
  // messages on their own (no screen copy between them) are read by cron
  // mail, logger and grep, to which a CR is noise.
  void write_message(std::string_view text, bool dos_line_ends = true);

  // On a terminal, ends the line the screen's text left open (a listing's
  // last line has no line end), so that the shell's prompt starts on a line
  // of its own.  Redirected, nothing: the copy stays the listing's bytes.
  void end_line();

  // Sends what the screen holds; the failure of the first write that
  // failed so far, if one did.
  failure send();

 private:
  // Only a terminal is told where its lines end.
  void note_line(std::string_view sent);

  std::unique_ptr<screen_view> view_;
  std::string shown_;
  bool line_open_ = false;  // on a terminal: the last line has no line end yet
};

// Writes `text` to standard output as it stands, line feeds included, for
// what scripts read (the help and the version), not the DOS screen.  The
// failure, if the write failed.
failure write_plain_stdout(std::string_view text);

// Writes `text` to standard error, the one place for a message that cannot
// go to the screen because the screen itself failed.
void write_stderr(std::string_view text);
