// SPDX-License-Identifier: GPL-3.0-or-later
// Forced into every test source of the Windows build: the few POSIX calls
// that the tests use to set up folders, in their Windows form.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <direct.h>
#include <io.h>
#include <process.h>

// Windows folders carry no permission bits.
inline int mkdir(const char* path, int) {
    return _mkdir(path);
}

// Windows has no FIFOs, and symbolic links need a privilege: the tests that
// make them skip themselves there (OnWindows); these only let them compile.
inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}
inline int symlink(const char*, const char*) {
    errno = ENOSYS;
    return -1;
}
#define lstat stat
// Opens never wait on Windows files.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#define S_ISLNK(mode) false
inline int pipe(int fds[2]) {
    return _pipe(fds, 4096, 0x8000 /* _O_BINARY */);
}

// The environment, as the layout tests set and clear it.
inline int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}

// Not the superuser: a test that needs an ordinary user's limits runs.
inline int geteuid() {
    return 1;
}

// Fills the trailing "XXXXXX" and makes the folder.
inline char* mkdtemp(char* templ) {
    const size_t length = std::strlen(templ);
    if (length < 6)
        return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned n = unsigned(_getpid()) * 7919u + unsigned(std::rand()) + unsigned(attempt);
        for (size_t i = length - 6; i < length; ++i, n /= 36)
            templ[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        if (_mkdir(templ) == 0)
            return templ;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}
#endif
