#include "logdata/Country.h"

#include <cstdio>
#include <cstring>

#include "common/MsgBox.h"
#include "common/TextUtil.h"
#include "settings/Settings.h"

CCountry DxccTable;

namespace {

// ARRL.DX is read in pieces of at most this many bytes: a longer line counts
// as several lines.
constexpr int MaxLineBytes = 511;

// Length in bytes of the character at p: a lead byte and the byte after it
// form one character.
int CharLength(const char* p) {
    return (IsLeadByte(static_cast<unsigned char>(p[0])) && p[1] != '\0') ? 2 : 1;
}

void RemoveTabs(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != '\t') *out++ = *in;
    }
    *out = '\0';
}

// Expands one range item START-END into its candidates; leaves the list empty
// for a malformed range (no differing character, or an end below the start).
void ExpandRange(const char* item, const char* dash, std::vector<std::string>& out,
                 bool& guard, char& firstChar) {
    const std::string start(item, dash);
    const std::string end(dash + 1);
    firstChar = start.empty() ? '\0' : start[0];
    guard = (start.empty() ? '\0' : start[0]) == (end.empty() ? '\0' : end[0]);

    size_t p = 0;
    while (p < start.size() && p < end.size() && start[p] == end[p]) ++p;
    if (p >= start.size() || p >= end.size()) return;
    const int from = static_cast<unsigned char>(start[p]);
    int n = static_cast<unsigned char>(end[p]) - from + 1;
    if (n > 26) n = 26;
    for (int k = 0; k < n; ++k) {
        std::string candidate = start;
        candidate[p] = static_cast<char>(from + k);
        out.push_back(std::move(candidate));
    }
}

// Matches a pattern against the call, either the whole call or a leading part
// of it. Comparison is byte for byte; a double-byte character counts as one
// character for '?'.
//
// A '*' that ends the pattern requires at least one more character of the call
// and then takes the rest of the call: "K*" matches KH6 and K1ABC in both
// passes, but not K alone.
bool MatchPattern(const char* pattern, const char* call, bool wholeCall) {
    const char* p = pattern;
    const char* c = call;
    while (*p) {
        if (*p == '?') {
            if (*c == '\0') return false;
            c += CharLength(c);
            ++p;
        } else if (*p == '\\') {
            if (*c != '\0') return false;
            ++p;
        } else if (*p == '*') {
            const char* rest = p + 1;
            if (*rest == '\0') return *c != '\0';
            const size_t restLength = std::strlen(rest);
            while (*c && std::strncmp(c, rest, restLength) != 0) c += CharLength(c);
            if (*c == '\0') return false;
            // The first character of the rest matched here; go on after it.
            const int length = CharLength(rest);
            p = rest + length;
            c += length;
        } else {
            const int length = CharLength(p);
            if (std::strncmp(p, c, length) != 0) return false;
            p += length;
            c += length;
        }
    }
    return !wholeCall || *c == '\0';
}

} // namespace

void CCountry::ClearTable() {
    entities.clear();
    entityCount = 0;
}

void CCountry::LoadTable(const char* path) {
    ClearTable();
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        if (Language) {
            WarningBox("%s", "'ARRL.DX' was not found.\r\n\r\nYou cannot use a re-creating DX "
                             "entity function.\r\nThis is not a problem if you do not need it");
        } else {
            WarningBox("%s", "'ARRL.DX'が見つかりません.\r\n\r\n"
                             "DXエンティティの再構築機能は使用できません.");
        }
        return;
    }
    char line[MaxLineBytes + 1];
    while (entityCount < MaxEntities && std::fgets(line, sizeof line, file)) {
        if (line[0] == '$') break;
        CutAtLineEnd(line);
        RemoveTabs(line);
        if (line[0] == '!') continue;
        AddEntry(line);
    }
    std::fclose(file);
}

void CCountry::AddEntry(char* line) {
    DxEntry entry;
    char field[MaxLineBytes + 1];
    const char* rest = line;
    while (rest && entry.FieldCount < 5) {
        rest = ClipToDelimiter(field, rest, ';', MaxLineBytes);
        TrimRight(field);
        entry.Field[entry.FieldCount++] = field;
    }

    // Field 2 is cut into its items here, once; a lookup then walks the
    // candidates in the same order as splitting the field afresh would give.
    // An empty field 2 has no items (only "," makes the empty item).
    if (entry.FieldCount >= 2) {
        std::vector<char> text(entry.Field[1].begin(), entry.Field[1].end());
        text.push_back('\0');
        char* cursor = text.data();
        while (*cursor) {
            char* item = SplitToken(cursor, ',', &cursor);
            PrefixItem prefixItem;
            const char* dash = std::strchr(item, '-');
            if (dash) {
                ExpandRange(item, dash, prefixItem.Candidates, prefixItem.FirstCharGuard,
                            prefixItem.FirstChar);
            } else {
                prefixItem.Candidates.emplace_back(item);
            }
            entry.Items.push_back(std::move(prefixItem));
        }
    }
    for (const PrefixItem& item : entry.Items) {
        for (const std::string& candidate : item.Candidates) {
            const unsigned char first = candidate.empty() ? 0 : candidate[0];
            if (first == 0 || first == '?' || first == '*') {
                entry.AnyFirstByte = true;
            } else {
                entry.FirstBytes[first >> 6] |= uint64_t{1} << (first & 63);
            }
        }
    }
    entities.push_back(std::move(entry));
    ++entityCount;
}

int CCountry::Lookup(const char* call) {
    if (entityCount == 0 || !call || call[0] == '\0') return 0;
    const unsigned char first = call[0];
    for (const bool wholeCall : {true, false}) {
        for (int e = 0; e < entityCount; ++e) {
            const DxEntry& entry = entities[e];
            if (!entry.AnyFirstByte && !(entry.FirstBytes[first >> 6] >> (first & 63) & 1)) {
                continue;
            }
            for (const PrefixItem& item : entry.Items) {
                if (item.FirstCharGuard && item.FirstChar != call[0]) continue;
                for (const std::string& candidate : item.Candidates) {
                    if (MatchPattern(candidate.c_str(), call, wholeCall)) return e + 1;
                }
            }
        }
    }
    return 0;
}

const char* CCountry::ReturnText(const std::string& text) {
    workText = text;
    return workText.c_str();
}

const char* CCountry::EntityName(int n) {
    if (n < 1 || n > entityCount) return ReturnText("?");
    return ReturnText(entities[n - 1].Field[0]);
}

const char* CCountry::EntityContinent(int n) {
    if (n < 1 || n > entityCount || entities[n - 1].FieldCount < 4) return ReturnText("?");
    return ReturnText(entities[n - 1].Field[3]);
}

const char* CCountry::ContinentOf(const char* call) {
    if (entityCount == 0) return ReturnText("");
    return EntityContinent(Lookup(call));
}
