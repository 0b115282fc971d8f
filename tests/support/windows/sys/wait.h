// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build of the tests: what <sys/wait.h> declares, so that tests
// which start child processes with fork compile; fork fails there, and those
// tests skip themselves on Windows (OnWindows).
#pragma once

#include <cerrno>
#include <sys/types.h>

inline pid_t fork() {
    errno = ENOSYS;
    return -1;
}
inline pid_t waitpid(pid_t, int*, int) {
    errno = ENOSYS;
    return -1;
}
#define WIFEXITED(status) (((status)&0x7f) == 0)
#define WEXITSTATUS(status) (((status) >> 8) & 0xff)
#define WIFSIGNALED(status) (((status)&0x7f) != 0)
#define WTERMSIG(status) ((status)&0x7f)
#define WNOHANG 1
