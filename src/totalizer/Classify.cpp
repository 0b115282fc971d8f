// SPDX-License-Identifier: GPL-3.0-or-later
#include "totalizer/Classify.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "logdata/Country.h"
#include "settings/Settings.h"
#include "totalizer/Contest.h"

namespace {

// The callsign rules look at no more than this many bytes of a compound call.
constexpr size_t CallWalkLimit = 16;
// Multiplier and continent texts are stored with at most this many bytes.
constexpr size_t TagLimit = 8;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first place of byte in text, npos when it has none. Callsigns are a few
// bytes long: a plain loop finds a byte sooner than the library's search.
size_t FindByte(std::string_view text, char byte) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == byte)
            return i;
    return std::string_view::npos;
}

// True when the two texts are the same bytes; for the short texts compared
// here a plain loop is sooner done than the library's comparison.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Calls the parts of text between its '/' characters, empty parts included,
// from left to right, until visit returns true; true when it did.
template <typename Visit> bool ForEachPart(std::string_view text, Visit visit) {
    size_t start = 0;
    for (;;) {
        size_t slash = FindByte(text.substr(start), '/');
        if (slash == std::string_view::npos)
            return visit(text.substr(start));
        if (visit(text.substr(start, slash)))
            return true;
        start += slash + 1;
    }
}

// The last digit of a base call, or '\0' when it has none.
char LastDigit(std::string_view base) {
    for (size_t i = base.size(); i-- > 0;)
        if (IsDigit(base[i]))
            return base[i];
    return '\0';
}

// The prefix test shared by the walk over the parts and the whole call:
// 1 = Japan, 0 = not Japan, -1 = undecided (a J, 7 or 8 prefix outside the ranges).
int JaPrefix(std::string_view text) {
    char first = text.size() > 0 ? text[0] : '\0';
    char second = text.size() > 1 ? text[1] : '\0';
    switch (first) {
    case 'J':
        if (second == 'D')
            return 0;
        return second >= 'A' && second <= 'S' ? 1 : -1;
    case '7':
    case '8':
        return second >= 'J' && second <= 'N' ? 1 : -1;
    default:
        return 0;
    }
}

// A tag text from the prefix table counts only when it is known: not empty, no '?'.
bool IsKnownTag(std::string_view text) {
    return !text.empty() && FindByte(text, '?') == std::string_view::npos;
}

// A multiplier text made beside the caller: "JA", "W", "VE" or "VK" and a digit.
struct AreaTag {
    std::array<char, 4> Text{};
    size_t Size = 0;
    std::string_view View() const { return std::string_view(Text.data(), Size); }
};

// "JA", "W", "VE" or "VK" followed by the call area digit, the last digit of
// the base call (nothing when it has none).
AreaTag WithAreaDigit(std::string_view prefix, std::string_view base) {
    AreaTag tag;
    tag.Size = prefix.size() < 3 ? prefix.size() : 3;
    std::memcpy(tag.Text.data(), prefix.data(), tag.Size);
    char digit = LastDigit(base);
    if (digit != '\0')
        tag.Text[tag.Size++] = digit;
    return tag;
}

// The area suffix rule on a text of n bytes at text; n is updated.
void ApplyAreaSuffixTo(char* text, size_t& n) {
    if (n < 2 || !IsDigit(text[n - 1]) || text[n - 2] != '/')
        return;
    // The nearest digit before the "/", down to the second character.
    for (size_t i = n - 2; i-- > 1;) {
        if (IsDigit(text[i])) {
            text[i] = text[n - 1];
            n -= 2;
            return;
        }
    }
}

// The station's own call out of a compound call, as a part of the call itself.
std::string_view HomeCallOf(std::string_view call) {
    size_t first = call.find('/');
    if (first == std::string_view::npos)
        return call;
    std::string_view a = call.substr(0, first < CallWalkLimit ? first : CallWalkLimit);
    std::string_view rest = call.substr(first + 1);
    size_t second = rest.find('/');
    if (second == std::string_view::npos) {
        if (rest.size() >= a.size() + 1 && LooksLikeCall(rest))
            return rest;
        return a;
    }
    std::string_view b = rest.substr(0, second);
    std::string_view c = rest.substr(second + 1);
    if (c.size() >= b.size() + 2 && LooksLikeCall(c))
        return c.size() >= a.size() + 1 ? c : a;
    if (b.size() + 1 >= a.size() && LooksLikeCall(rest))
        return b;
    return a;
}

// The base call of call, without a copy on the heap: a view into call itself
// or into copy, which holds the first CallWalkLimit bytes of the call with the
// area suffix applied.
std::string_view BaseCallOf(std::string_view call, std::array<char, CallWalkLimit>& copy) {
    // A call of one part is its own base: the rules below give it back as it is.
    if (call.size() <= CallWalkLimit && FindByte(call, '/') == std::string_view::npos)
        return call;
    size_t n = call.size() < CallWalkLimit ? call.size() : CallWalkLimit;
    std::memcpy(copy.data(), call.data(), n);
    ApplyAreaSuffixTo(copy.data(), n);
    const std::string_view text(copy.data(), n);
    std::string_view base;
    // A prefix-like part: KH6, 3D2ABC, 7K1XYZ.
    if (ForEachPart(text, [&base](std::string_view part) {
            if (part.size() < 2 || !(IsDigit(part.front()) || IsDigit(part.back())))
                return false;
            base = part;
            return true;
        }))
        return base;
    // Otherwise the first part that is no QRP-like or maritime-mobile marker.
    if (ForEachPart(text, [&base](std::string_view part) {
            if (part.size() < 2 || part.front() == 'Q' || SameText(part, "MM"))
                return false;
            base = part;
            return true;
        }))
        return base;
    return HomeCallOf(call);
}

} // namespace

bool IsJAStation(std::string_view call) {
    if (SameText(call, "8J1RL") || SameText(call, "8J1RM"))
        return false;
    // A call of one part has no "/JD1" and no parts to walk.
    const size_t slash = FindByte(call, '/');
    if (slash != std::string_view::npos) {
        if (call.find("/JD1", slash) != std::string_view::npos)
            return false;
        int verdict = -1;
        ForEachPart(call.substr(0, CallWalkLimit), [&verdict](std::string_view part) {
            if (part.size() < 2 || !IsDigit(part.back()))
                return false;
            verdict = JaPrefix(part);
            return verdict >= 0;
        });
        if (verdict >= 0)
            return verdict == 1;
    }
    return JaPrefix(call) == 1;
}

void ApplyAreaSuffix(std::string& text) {
    size_t n = text.size();
    ApplyAreaSuffixTo(text.data(), n);
    text.resize(n);
}

std::string BaseCall(std::string_view call) {
    std::array<char, CallWalkLimit> copy;
    return std::string(BaseCallOf(call, copy));
}

char AreaDigit(std::string_view call) {
    std::array<char, CallWalkLimit> copy;
    return LastDigit(BaseCallOf(call, copy));
}

bool LooksLikeCall(std::string_view text) {
    size_t n = text.size();
    if (n > 16 || n < 3)
        return false;
    if (IsDigit(text[0]) && (n <= 3 || IsDigit(text[1])))
        return false;
    if (IsDigit(text[n - 1]) && n <= 4)
        return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (IsDigit(text[i]))
            return true;
    return false;
}

std::string HomeCall(std::string_view call) {
    return std::string(HomeCallOf(call));
}

std::string PrefixContinent(std::string_view call) {
    if (DxccTable.GetEntityCount() == 0)
        return std::string();
    std::array<char, CallWalkLimit> copy;
    const std::string base(BaseCallOf(call.substr(0, QSOREC::CallSize), copy));
    const int entity = DxccTable.Lookup(base.c_str());
    if (entity == 0)
        return std::string();
    std::string_view continent = DxccTable.EntityContinentText(entity);
    return IsKnownTag(continent) ? std::string(continent.substr(0, TagLimit)) : std::string();
}

namespace {

// OPT1 and OPT2 of a QSO as the run gives them: from the call and the prefix
// table where they tell, else as the log has them.
void ClassifyMultiplier(QSOREC& record) {
    // The call stays in place: only points, OPT1 and OPT2 change below.
    std::string_view call = record.call();
    // The base call is worked out once, for the prefix table and the call
    // area, and kept zero-terminated for the lookup.
    std::array<char, CallWalkLimit> copy;
    std::string_view baseView = BaseCallOf(call, copy);
    std::array<char, QSOREC::CallSize + 1> base{};
    const size_t baseSize = std::min(baseView.size(), size_t(QSOREC::CallSize));
    std::memcpy(base.data(), baseView.data(), baseSize);
    baseView = std::string_view(base.data(), baseSize);
    if (IsJAStation(call)) {
        record.setOPT1(WithAreaDigit("JA", baseView).View());
    } else {
        if (DxccTable.GetEntityCount() > 0) {
            int entity = DxccTable.Lookup(base.data());
            if (entity != 0) {
                std::string_view name = DxccTable.EntityNameText(entity);
                if (IsKnownTag(name))
                    record.setOPT1(name.substr(0, TagLimit));
                std::string_view continent = DxccTable.EntityContinentText(entity);
                if (IsKnownTag(continent))
                    record.setOPT2(continent.substr(0, TagLimit));
            }
        }
        std::string_view multiplier = record.OPT1();
        // A text beginning with "*" is a mark of the program ("*DUP*",
        // "*INV*"), never a multiplier: one that reached the user's log (an
        // older correction, or typed in the logging program) would make the
        // scoring pass skip the QSO as marked. It is taken as no multiplier,
        // so the QSO is reported as unknown and can be corrected.
        if (multiplier.starts_with("*")) {
            record.setOPT1("");
            multiplier = record.OPT1();
        }
        if (SameText(multiplier, "W") || SameText(multiplier, "VE") || SameText(multiplier, "VK"))
            record.setOPT1(WithAreaDigit(multiplier, baseView).View());
    }
}

} // namespace

RUNMULTIPLIER RunMultiplierOf(const QSOREC& record) {
    // A text no log holds and no rule makes: what stays of it was the log's.
    static constexpr const char* Probe = "\x01";
    QSOREC probe = record;
    probe.setOPT1(Probe);
    probe.setOPT2(Probe);
    ClassifyMultiplier(probe);
    RUNMULTIPLIER run;
    run.Multiplier = probe.OPT1() != Probe;
    run.Continent = probe.OPT2() != Probe;
    if (run.Multiplier)
        run.OPT1 = probe.OPT1();
    if (run.Continent)
        run.OPT2 = probe.OPT2();
    return run;
}

void ClassifyQso(QSOREC& record, uint32_t& invalidCount) {
    ClassifyQso(record, invalidCount, SysSet.Continent);
}

void ClassifyQso(QSOREC& record, uint32_t& invalidCount, std::string_view stationContinent) {
    // Points by the continent the log gives, before the prefix table may replace it.
    std::string_view logContinent = record.OPT2();
    record.setPoints(logContinent.empty() || SameText(logContinent, stationContinent) ? "2" : "3");
    ClassifyMultiplier(record);

    char report[QSOREC::RcvdSize + 1] = {};
    std::string_view rcvd = record.rcvd();
    std::memcpy(report, rcvd.data(), rcvd.size());
    if (CheckReport(report)) {
        if (rcvd != report)
            record.setRcvd(report);
    } else {
        record.setPoints("0");
        record.setOPT1("*INV*");
        ++invalidCount;
    }
}
