// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS (code page 932) to UTF-8 and back, by the system's own converter
// (SjisConvert_posix.cpp, SjisConvert_win.cpp). A byte that cannot be
// converted is replaced (U+FFFD, or "?" in Shift-JIS) and the conversion goes
// on, so a damaged text still shows.
#pragma once

#include <string>
#include <string_view>

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
