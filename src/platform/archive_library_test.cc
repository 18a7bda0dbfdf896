// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/archive_library.h"

#include <gtest/gtest.h>

#include <string>

// The installed library loads with every function the descriptions use;
// a missing one fails with the loader's reason, again at every later call.
TEST(archive_library, loads_or_says_why) {
  archive_library lib;
  failure why;
  ASSERT_TRUE(lib.load(&why)) << why.why();
  EXPECT_NE(lib.read_new, nullptr);
  EXPECT_NE(lib.entry_is_encrypted, nullptr);

  archive_library missing("libzentraf-no-such-library.so.0");
  for (int call = 0; call < 2; ++call) {
    failure gone;
    EXPECT_FALSE(missing.load(&gone)) << call;
    EXPECT_NE(gone.why().find("libzentraf-no-such-library.so.0"), std::string::npos)
        << call << ": " << gone.why();
  }
}
