// SPDX-License-Identifier: GPL-3.0-or-later
// The callsign rules and the tagging of one contest QSO: its points, its
// multiplier (JA, W, VE or VK call area, or DXCC entity) and its continent.
// Pure text work on one record; the DXCC prefix table and the station's
// continent come from the globals DxccTable and SysSet.
//
// Callsigns are compared byte for byte, letter case included. Digits and '/'
// never occur as the second byte of a Shift-JIS character, so the byte-wise
// searches for them below cannot split a double-byte character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logdata/LogFormat.h"

// Tags a QSO kept for the work log in place: points, OPT1 (multiplier),
// possibly OPT2 (continent), and rcvd in its normal form. Raises invalidCount
// when the received report is not a valid exchange (the QSO becomes "*INV*").
void ClassifyQso(QSOREC& record, uint32_t& invalidCount);
// The same for a station whose continent is stationContinent (a committee
// checking many entries, each of its own station); only reads the prefix
// table, so entries can be tagged on several threads at once.
void ClassifyQso(QSOREC& record, uint32_t& invalidCount, std::string_view stationContinent);

// What the run makes of a QSO's multiplier and continent whatever its log
// says: the JA call area of a Japanese call, the DXCC entity and continent of
// a call the prefix table resolves (with the W, VE or VK call area). A field
// the run takes from the log (Multiplier or Continent false) is one that a
// correction in the log changes; its text here is empty.
struct RUNMULTIPLIER {
    bool Multiplier = false, Continent = false;
    std::string OPT1, OPT2;
};
RUNMULTIPLIER RunMultiplierOf(const QSOREC& record);

// The continent the prefix table gives a callsign (the lookup ClassifyQso
// makes), empty when it gives none. Safe on several threads at once.
std::string PrefixContinent(std::string_view call);

// True for a station in Japan (JA1ABC, 7K4QQQ, W1AW/JA1; not JD1ABC, KH0/JA1ABC, 8J1RL).
bool IsJAStation(std::string_view call);

// The part of a compound call that carries the prefix, after an area suffix
// has been applied: W1AW/4 gives W4AW, JA1ABC/KH0 gives KH0.
std::string BaseCall(std::string_view call);

// The last digit of BaseCall(call), or '\0' when it has none.
char AreaDigit(std::string_view call);

// The station's own call out of a compound call: KH0/JA1ABC/P gives JA1ABC.
// A call of three or more parts can give a text with a '/' in it.
std::string HomeCall(std::string_view call);

// Plausibility test of one callsign part (JA1ABC yes; JA, QRP, 1A1, ABC1 no).
bool LooksLikeCall(std::string_view text);

// An area suffix "/d" moves into the call: JA1ABC/3 becomes JA3ABC. Other
// texts are left as they are.
void ApplyAreaSuffix(std::string& text);
