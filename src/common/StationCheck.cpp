#include "common/StationCheck.h"

const char* const ContinentCodeList = "AF AN AS EU NA OC SA";

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

bool IsContinentCode(std::string_view text) {
    if (text.size() != 2)
        return false;
    const std::string_view list = ContinentCodeList;
    for (size_t at = 0; at + 2 <= list.size(); at += 3) {
        if (Upper(text[0]) == list[at] && Upper(text[1]) == list[at + 1])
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
        const char u = Upper(c);
        if (!((u >= 'A' && u <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/'))
            return false;
    }
    return true;
}
