// SPDX-License-Identifier: GPL-3.0-or-later
// The screen: standard output as a DOS text stream, and standard error.
#pragma once

#include <string_view>

#include "platform/dos_text.h"

// The screen, written through at once when it is a terminal and buffered
// when it is redirected.  On a terminal the text, CP437 from the disc, is
// shown in the locale's character set as a DOS screen drew it, no control
// character raw; redirected, its bytes go out unchanged.  Set up the first
// time it is used: the locale is taken up then, and a closed pipe made a
// failed write rather than a death (SIGPIPE ignored).
text_out& screen();

// Writes a message, which may carry this machine's paths, to the screen:
// on a terminal every control character but LF (C1 included) in caret
// notation and every other byte as it is; redirected, unchanged.
void write_message(std::string_view text);

// Writes `text` to standard output as it stands, line feeds included, for
// what scripts read (the help and the version), not the DOS screen.
void write_plain_stdout(std::string_view text);

// Writes `text` to standard error, the one place for a message that cannot
// go to the screen because the screen itself failed.
void write_stderr(std::string_view text);
