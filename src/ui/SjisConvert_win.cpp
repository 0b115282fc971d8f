// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SjisConvert.h"

#include <windows.h>

namespace {

constexpr UINT ShiftJis = 932;

std::string ToUtf8(const wchar_t* wide, int length) {
    if (length <= 0)
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), n, nullptr, nullptr);
    return out;
}

// The wide form of bytes in code page, -1 when they hold a byte sequence the
// code page does not know.
int ToWide(UINT codePage, DWORD flags, const char* bytes, int length, std::wstring& wide) {
    const int n = MultiByteToWideChar(codePage, flags, bytes, length, nullptr, 0);
    if (n <= 0)
        return -1;
    wide.assign(size_t(n), L'\0');
    return MultiByteToWideChar(codePage, flags, bytes, length, wide.data(), n);
}

} // namespace

std::string SjisToUtf8(std::string_view sjis) {
    if (sjis.empty())
        return std::string();
    std::wstring wide;
    // The whole text at once; only a damaged one is gone through character
    // by character, each bad byte replaced.
    if (ToWide(ShiftJis, MB_ERR_INVALID_CHARS, sjis.data(), int(sjis.size()), wide) > 0)
        return ToUtf8(wide.data(), int(wide.size()));
    std::string out;
    size_t i = 0;
    while (i < sjis.size()) {
        const bool lead = IsDBCSLeadByteEx(ShiftJis, BYTE(sjis[i])) && i + 1 < sjis.size();
        const int length = lead ? 2 : 1;
        if (ToWide(ShiftJis, MB_ERR_INVALID_CHARS, sjis.data() + i, length, wide) > 0) {
            out += ToUtf8(wide.data(), int(wide.size()));
            i += size_t(length);
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
    if (utf8.empty())
        return std::string();
    std::wstring wide;
    if (ToWide(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide) <= 0)
        return std::string();
    // A character Shift-JIS has not becomes "?", never a look-alike.
    const int n = WideCharToMultiByte(ShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                      nullptr, 0, "?", nullptr);
    if (n <= 0)
        return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(ShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out.data(),
                        n, "?", nullptr);
    return out;
}
