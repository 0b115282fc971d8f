// Helpers shared by the Windows platform files (the *_win.cpp sources) only.
#pragma once

#include <string>

#include <windows.h>

// A path of the ANSI code page as the wide path the ...W functions take:
// made absolute, and given the "\\?\" prefix when it is longer than the
// classic limit, so that long paths work too.
std::wstring WidePath(const char* path);

// Sets errno from a Win32 error code, for callers that look at errno.
void SetErrnoFromWin32(DWORD error);

// A C run-time descriptor for handle (which it then owns), -1 on failure
// (the handle is closed then).
int DescriptorOf(HANDLE handle, bool readOnly);

// The system handle under a C run-time descriptor.
HANDLE HandleOf(int fd);
