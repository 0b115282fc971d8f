// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the station data a user types: the callsign and the continent.
// The setup dialog and korvant-cli refuse the same texts.
#pragma once

#include <string_view>

// The longest station callsign: the callsign field of a QSO record holds 16
// bytes, so a longer own call could never be told apart from a worked one.
constexpr size_t MaxStationCallLength = 16;

// The seven continent codes, as a list for messages: "AF AN AS EU NA OC SA".
extern const char* const ContinentCodeList;

// True when text is one of AF, AN, AS, EU, NA, OC, SA in any letter case
// (nothing before or after it, not even a blank).
bool IsContinentCode(std::string_view text);

// True when call can be the station's callsign: 1 to MaxStationCallLength
// bytes of letters (any case), digits, "-" (a listener's number such as
// JA1-12345) and "/" between parts (JA1ABC/3, KH0/JA1ABC/P), no part empty.
// A callsign names the report files and fills a column of the Cabrillo log:
// blanks, control bytes, "\" and double-byte characters are refused.
bool IsStationCallsign(std::string_view call);
