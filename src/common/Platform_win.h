// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the Windows platform files (the *_win.cpp sources) only.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

// The UTF-8 form of a wide text (a name the system gave); exact is set false
// when the text has no UTF-8 form (a lone half of a surrogate pair), which is
// then replaced.
std::string WideToUtf8(std::wstring_view text, bool* exact = nullptr);

// The wide form of a UTF-8 text (bytes that are no UTF-8: of the system's
// code page).
std::wstring Utf8ToWide(std::string_view text);

// A path as the core holds it (UTF-8) as the wide path the ...W functions take:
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
