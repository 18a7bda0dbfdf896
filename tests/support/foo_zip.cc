// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/foo_zip.h"

void make_foo(const test_dir& td, const std::string& dir) {
  td.write(dir + "/FOO.ZIP", std::string(1234, 'z'));
  td.touch(dir + "/FOO.ZIP", 1993, 1, 15);
}
