// What the tests may do as the user they run as, so that a test needing
// more skips itself and says why.
#pragma once

// The user and group a test running as root drops to before it runs the
// program, since root passes every permission check.
constexpr int nobody = 65534;

// True when the tests run as root.
bool is_root();
