// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build of the tests: what <sys/resource.h> declares, so that
// tests which limit the process's resources compile; the limits cannot be
// set there, and those tests skip themselves on Windows (OnWindows).
#pragma once

#include <cerrno>

using rlim_t = unsigned long long;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
constexpr int RLIMIT_FSIZE = 1;
constexpr int RLIMIT_NOFILE = 7;
inline int getrlimit(int, rlimit*) {
    errno = ENOSYS;
    return -1;
}
inline int setrlimit(int, const rlimit*) {
    errno = ENOSYS;
    return -1;
}
// The signal of a file grown past its limit (POSIX has it in <csignal>).
#ifndef SIGXFSZ
#define SIGXFSZ 25
#endif
