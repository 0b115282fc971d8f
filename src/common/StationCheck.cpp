// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/StationCheck.h"

#include "common/TextUtil.h"

const char* const ContinentCodeList = "AF AN AS EU NA OC SA";

bool IsContinentCode(std::string_view text) {
    if (text.size() != 2)
        return false;
    const std::string_view list = ContinentCodeList;
    // Codes start at 0, 3, 6 and so on; the last, at 18, ends with the list's 20 bytes.
    for (size_t at = 0; at + 2 <= list.size(); at += 3) {
        if (AsciiUpper(text[0]) == list[at] && AsciiUpper(text[1]) == list[at + 1])
            return true;
    }
    return false;
}

bool IsStationCallsign(std::string_view call) {
    if (call.empty() || call.size() > MaxStationCallLength)
        return false;
    if (call.front() == '/' || call.back() == '/' || call.find("//") != std::string_view::npos)
        return false;
    for (char c : call) {
        const char u = AsciiUpper(c);
        if (!((u >= 'A' && u <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/'))
            return false;
    }
    return true;
}
