// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of what an ordinary user meets (a folder or file the user may not
// write) mean nothing to the superuser, who writes everywhere. When the tests
// run as root, AsOrdinaryUser runs the test's body in a child process that has
// given up root for an unprivileged user; the child's expectations and
// failures are reported in the test as if the body had run there. Otherwise,
// and on Windows, the body runs directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The user and group the body runs as under root ("nobody" on Debian).
constexpr unsigned OrdinaryUserId = 65534;
constexpr unsigned OrdinaryGroupId = 65534;

// Runs body as an ordinary user. Each of folders (with everything in it) is
// handed to that user first, as a user owns the folders the program works in;
// the folders above it must let every user through. The body's state stays in
// the child: only what it asserts and what it writes to files count.
void AsOrdinaryUser(const std::vector<std::string>& folders, const std::function<void()>& body);
