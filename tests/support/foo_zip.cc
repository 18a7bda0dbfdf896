// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/foo_zip.h"

// Writes a sample file of fixed size and date and, on request, a one-line list describing it.
void make_foo(const test_dir& td, const std::string& dir) {
  td.write(dir + "/FOO.ZIP", std::string(1234, 'z'));
  // Dated last, because writing sets the modification time to now.
  td.touch(dir + "/FOO.ZIP", 1993, 1, 15);
}

void make_foo_dir(const test_dir& td, const std::string& dir, const std::string& desc,
                  const std::string& bbs_name) {
  make_foo(td, dir);
  td.write(dir + "/" + bbs_name, "FOO.ZIP          " + desc + "\r\n");
}
