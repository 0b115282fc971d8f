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

// Expands one range item START-END into its candidates, in the order they are
// tried; none for a malformed range (no differing character, or an end below
// the start).
std::vector<std::string> ExpandRange(const char* item, const char* dash) {
    std::vector<std::string> out;
    const std::string start(item, dash);
    const std::string end(dash + 1);
    size_t p = 0;
    while (p < start.size() && p < end.size() && start[p] == end[p]) ++p;
    if (p >= start.size() || p >= end.size()) return out;
    const int from = static_cast<unsigned char>(start[p]);
    int n = static_cast<unsigned char>(end[p]) - from + 1;
    if (n > 26) n = 26;
    for (int k = 0; k < n; ++k) {
        std::string candidate = start;
        candidate[p] = static_cast<char>(from + k);
        out.push_back(std::move(candidate));
    }
    return out;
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
    auto addCandidate = [&entry](const std::string& candidate, bool guarded) {
        const char head = candidate.empty() ? '\0' : candidate[0];
        // A guarded range yields nothing for a call that begins with another
        // character than its start, wildcard or not.
        const bool wild = !guarded && (head == '?' || head == '*' || head == '\0');
        entry.Offsets.push_back(static_cast<uint32_t>(entry.Pool.size()));
        entry.Pool += candidate;
        entry.Pool += '\0';
        entry.Heads += head;
        entry.Wild.push_back(wild);
        const unsigned char byte = head;
        if (wild) {
            entry.AnyWild = true;
        } else {
            entry.FirstBytes[byte >> 6] |= uint64_t{1} << (byte & 63);
        }
    };
    if (entry.FieldCount >= 2) {
        std::vector<char> text(entry.Field[1].begin(), entry.Field[1].end());
        text.push_back('\0');
        char* cursor = text.data();
        while (*cursor) {
            const char* item = SplitToken(cursor, ',', &cursor);
            const char* dash = std::strchr(item, '-');
            if (dash) {
                const bool guarded = item[0] == dash[1];
                for (const std::string& candidate : ExpandRange(item, dash)) addCandidate(candidate, guarded);
            } else {
                addCandidate(item, false);
            }
        }
    }
    entities.push_back(std::move(entry));
    ++entityCount;
}

int CCountry::Lookup(const char* call) {
    if (entityCount == 0 || !call || call[0] == '\0') return 0;
    const char first = call[0];
    const unsigned char byte = first;
    for (const bool wholeCall : {true, false}) {
        for (int e = 0; e < entityCount; ++e) {
            const DxEntry& entry = entities[e];
            if (!entry.AnyWild && !(entry.FirstBytes[byte >> 6] >> (byte & 63) & 1)) continue;
            const char* pool = entry.Pool.data();
            const uint32_t* offsets = entry.Offsets.data();
            const char* heads = entry.Heads.data();
            const uint8_t* wild = entry.Wild.data();
            const size_t count = entry.Offsets.size();
            for (size_t i = 0; i < count; ++i) {
                // A pattern that begins with a plain byte other than the
                // call's cannot match.
                if (heads[i] != first && !wild[i]) continue;
                if (MatchPattern(pool + offsets[i], call, wholeCall)) return e + 1;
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
