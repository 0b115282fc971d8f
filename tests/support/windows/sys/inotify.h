// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build of the tests: what <sys/inotify.h> declares, so that the
// tests that watch a folder compile; watching fails there, and those tests
// skip themselves on Windows (OnWindows).
#pragma once

#include <cerrno>
#include <cstdint>

struct inotify_event {
    int wd;
    uint32_t mask;
    uint32_t cookie;
    uint32_t len;
    char name[];
};
constexpr int IN_NONBLOCK = 04000;
constexpr uint32_t IN_OPEN = 0x20;
inline int inotify_init1(int) {
    errno = ENOSYS;
    return -1;
}
inline int inotify_add_watch(int, const char*, uint32_t) {
    errno = ENOSYS;
    return -1;
}
