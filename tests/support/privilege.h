// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests may do as the user they run as: probes that let a test
// needing more skip itself and say why.
#pragma once

#include <string>

// The user and group a test running as root drops to, since root passes
// every permission check.
constexpr int nobody = 65534;

// True when the tests run as root.
bool is_root();

// In a child process of a test running as root, becomes nobody (user,
// group, no supplementary groups); as another user, stays.  False when a
// step fails.
bool drop_root_in_child();

// Why this process cannot mount a FUSE file system, or "" when it may
// try: /dev/fuse is missing, or this user cannot open it.
std::string fuse_unavailable();

// Why a mount that failed with the message `err` was refused to this
// user; "" for root, and for a failure that is no refusal, which a test
// must report as a failure.
std::string mount_refused(const std::string& err);
