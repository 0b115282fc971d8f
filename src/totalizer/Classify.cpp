#include "totalizer/Classify.h"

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

// The parts of a call between its '/' characters, empty parts included, kept
// beside the call rather than on the heap: the rules split at most
// CallWalkLimit bytes, which have at most CallWalkLimit + 1 parts.
struct CallParts {
    std::array<std::string_view, CallWalkLimit + 1> Part;
    size_t Count = 0;
    const std::string_view* begin() const { return Part.data(); }
    const std::string_view* end() const { return Part.data() + Count; }
};

CallParts SplitParts(std::string_view text) {
    CallParts parts;
    size_t start = 0;
    for (;;) {
        size_t slash = text.find('/', start);
        // A longer text than the rules ever split keeps the rest in its last part.
        if (slash == std::string_view::npos || parts.Count + 1 == parts.Part.size()) {
            parts.Part[parts.Count++] = text.substr(start);
            return parts;
        }
        parts.Part[parts.Count++] = text.substr(start, slash - start);
        start = slash + 1;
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
    return !text.empty() && text.find('?') == std::string_view::npos;
}

// "JA", "W", "VE" or "VK" followed by the call area digit, the last digit of
// the base call (nothing when it has none).
std::string WithAreaDigit(std::string_view prefix, std::string_view base) {
    std::string tag(prefix);
    char digit = LastDigit(base);
    if (digit != '\0')
        tag += digit;
    return tag;
}

} // namespace

bool IsJAStation(std::string_view call) {
    if (call == "8J1RL" || call == "8J1RM")
        return false;
    if (call.find("/JD1") != std::string_view::npos)
        return false;
    if (call.find('/') != std::string_view::npos) {
        for (std::string_view part : SplitParts(call.substr(0, CallWalkLimit))) {
            if (part.size() < 2 || !IsDigit(part.back()))
                continue;
            int verdict = JaPrefix(part);
            if (verdict >= 0)
                return verdict == 1;
        }
    }
    return JaPrefix(call) == 1;
}

void ApplyAreaSuffix(std::string& text) {
    size_t n = text.size();
    if (n < 2 || !IsDigit(text[n - 1]) || text[n - 2] != '/')
        return;
    // The nearest digit before the "/", down to the second character.
    for (size_t i = n - 2; i-- > 1;) {
        if (IsDigit(text[i])) {
            text[i] = text[n - 1];
            text.resize(n - 2);
            return;
        }
    }
}

std::string BaseCall(std::string_view call) {
    // A call of one part is its own base: the rules below give it back as it is.
    if (call.size() <= CallWalkLimit && call.find('/') == std::string_view::npos)
        return std::string(call);
    std::string copy(call.substr(0, CallWalkLimit));
    ApplyAreaSuffix(copy);
    CallParts parts = SplitParts(copy);
    // A prefix-like part: KH6, 3D2ABC, 7K1XYZ.
    for (std::string_view part : parts) {
        if (part.size() < 2)
            continue;
        if (IsDigit(part.front()) || IsDigit(part.back()))
            return std::string(part);
    }
    // Otherwise the first part that is no QRP-like or maritime-mobile marker.
    for (std::string_view part : parts) {
        if (part.size() < 2 || part.front() == 'Q' || part == "MM")
            continue;
        return std::string(part);
    }
    return HomeCall(call);
}

char AreaDigit(std::string_view call) {
    return LastDigit(BaseCall(call));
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
    size_t first = call.find('/');
    if (first == std::string_view::npos)
        return std::string(call);
    std::string_view a = call.substr(0, first < CallWalkLimit ? first : CallWalkLimit);
    std::string_view rest = call.substr(first + 1);
    size_t second = rest.find('/');
    if (second == std::string_view::npos) {
        if (rest.size() >= a.size() + 1 && LooksLikeCall(rest))
            return std::string(rest);
        return std::string(a);
    }
    std::string_view b = rest.substr(0, second);
    std::string_view c = rest.substr(second + 1);
    if (c.size() >= b.size() + 2 && LooksLikeCall(c))
        return std::string(c.size() >= a.size() + 1 ? c : a);
    if (b.size() + 1 >= a.size() && LooksLikeCall(rest))
        return std::string(b);
    return std::string(a);
}

void ClassifyQso(QSOREC& record, uint32_t& invalidCount) {
    // Points by the continent the log gives, before the prefix table may replace it.
    std::string_view logContinent = record.OPT2();
    record.setPoints(logContinent.empty() || logContinent == SysSet.Continent ? "2" : "3");

    std::string call(record.call());
    // The base call is worked out once, for the prefix table and the call area.
    std::string base = BaseCall(call);
    if (IsJAStation(call)) {
        record.setOPT1(WithAreaDigit("JA", base));
    } else {
        if (DxccTable.GetEntityCount() > 0) {
            int entity = DxccTable.Lookup(base.c_str());
            if (entity != 0) {
                std::string_view name = DxccTable.EntityName(entity);
                if (IsKnownTag(name))
                    record.setOPT1(name.substr(0, TagLimit));
                std::string_view continent = DxccTable.EntityContinent(entity);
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
        if (multiplier == "W" || multiplier == "VE" || multiplier == "VK")
            record.setOPT1(WithAreaDigit(std::string(multiplier), base));
    }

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
