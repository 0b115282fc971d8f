// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/LogFormat.h"

namespace {

// Printed band names by band code.
constexpr const char* BandNames[] = {
    "",      "1.9", "3.5", "3.8", "7",    "10",   "14",   "18",   "21",
    "24",    "28",  "50",  "144", "430",  "1200", "2400", "5600", "10.1G",
    "10.4G", "24G", "47G", "75G", "142G", "248G", "4630", "220",  "SAT",
};
// A band code is a position in this table, so the names must keep their order; the assertion stops
// the build when one is added or dropped.
constexpr int BandCount = int(sizeof(BandNames) / sizeof(BandNames[0]));
static_assert(BandCount == 27);

// Fixed mode names, codes 0 to 47.
constexpr const char* FixedModeNames[] = {
    "",    "CW",  "SSB", "AM",  "FM",  "RTTY", "PAC", "FAX", "SSTV", "ATV",  "TV",   "FSTV",
    "A1",  "A2",  "A3",  "A3A", "A3H", "A3J",  "A4",  "A5",  "A5C",  "A5J",  "A9",   "A9C",
    "F1",  "F2",  "F3",  "F4",  "F5",  "F9",   "P0",  "P1",  "P2D",  "P2E",  "P2F",  "P3D",
    "P3E", "P3F", "P9",  "U1",  "U2",  "U3",   "U4",  "PSK", "BPSK", "QPSK", "HELL", "MFSK",
};
// User codes start right where this table ends, so ModeName can index it with any code below
// FirstUserMode.
static_assert(sizeof(FixedModeNames) / sizeof(FixedModeNames[0]) == FirstUserMode);

// Two-digit years below 50 are this century, the rest the last one.
int FullYear(uint8_t year) {
    // Bytes above 99 are not refused: 120 gives 2020, the same year as 20.
    return year < 50 ? 2000 + year : 1900 + year;
}

} // namespace

const char* BandName(int code) {
    if (code < 0 || code >= BandCount)
        return "";
    return BandNames[code];
}

std::string_view ModeName(const LOGHEAD& head, int code) {
    if (code < 0)
        return {};
    if (code < FirstUserMode)
        return FixedModeNames[code];
    int k = code - FirstUserMode;
    if (k >= UserModeCount)
        return {};
    // The user's names fill the table from the first entry; the first empty
    // entry ends it, and nothing after it names a mode.
    for (int j = 0; j <= k; ++j)
        if (head.modeName(j).empty())
            return {};
    // The view points into the header's own bytes, so it holds only while head lives and its mode
    // table is unchanged.
    return head.modeName(k);
}

int CompareQsoTime(const QSOREC& a, const QSOREC& b) {
    int ya = FullYear(a.year()), yb = FullYear(b.year());
    // Full years are compared because the stored bytes would put 99 (1999) after 5 (2005).
    if (ya != yb)
        return ya - yb;
    if (a.date() != b.date())
        return int(a.date()) - int(b.date());
    return int(a.time()) - int(b.time());
}

uint64_t QsoTimeKey(const QSOREC& record) {
    return QsoTimeKey(record.raw.data());
}

uint64_t QsoTimeKey(const uint8_t* stored) {
    // Year, date and time take separate bits, so a later year outweighs any date, and a later date
    // any time.
    return (uint64_t(FullYear(stored[QSOREC::YearAt])) << 32) |
           (uint64_t(logfield::Get16(stored + QSOREC::DateAt)) << 16) |
           uint64_t(logfield::Get16(stored + QSOREC::TimeAt));
}

unsigned FullYear(const QSOREC& record) {
    return record.year() < 50 ? 2000u + record.year() : 1900u + record.year();
}

bool IsPossibleQsoTime(const QSOREC& record) {
    static constexpr unsigned MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (record.year() > 99)
        return false;
    const unsigned month = unsigned(record.date()) / 100, day = unsigned(record.date()) % 100;
    // Must come before the table lookup: a date of 0 gives month 0, which would index outside
    // MonthDays.
    if (month < 1 || month > 12 || day < 1)
        return false;
    const unsigned year = FullYear(record);
    // Years here run from 1950 to 2049; year byte 0 is 2000, a leap year by the 400 rule.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > MonthDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    // Thirty 2-second units make a minute: 43199 gives hour 23, 43200 gives 24 and is refused.
    return unsigned(record.time()) / 30 / 60 < 24;
}
