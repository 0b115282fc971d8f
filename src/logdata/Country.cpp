// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/Country.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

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
        if (*in != '\t')
            *out++ = *in;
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
    while (p < start.size() && p < end.size() && start[p] == end[p])
        ++p;
    if (p >= start.size() || p >= end.size())
        return out;
    const int from = static_cast<unsigned char>(start[p]);
    int n = static_cast<unsigned char>(end[p]) - from + 1;
    if (n > 26)
        n = 26;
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
            if (*c == '\0')
                return false;
            c += CharLength(c);
            ++p;
        } else if (*p == '\\') {
            if (*c != '\0')
                return false;
            ++p;
        } else if (*p == '*') {
            const char* rest = p + 1;
            if (*rest == '\0')
                return *c != '\0';
            const size_t restLength = std::strlen(rest);
            while (*c && std::strncmp(c, rest, restLength) != 0)
                c += CharLength(c);
            if (*c == '\0')
                return false;
            // The first character of the rest matched here; go on after it.
            const int length = CharLength(rest);
            p = rest + length;
            c += length;
        } else {
            const int length = CharLength(p);
            if (std::strncmp(p, c, length) != 0)
                return false;
            p += length;
            c += length;
        }
    }
    return !wholeCall || *c == '\0';
}

} // namespace

void CCountry::ClearTable() {
    textTree.clear();
    textEdges.clear();
    exactCalls.clear();
    exactSlots.clear();
    exactMask = 0;
    for (std::vector<PatternRef>& list : patternsByFirstByte)
        list.clear();
    wildPatterns.clear();
    entities.clear();
    entityCount = 0;
}

namespace {

// The warning of a table that cannot be used: why, then what it means.
void WarnNoTable(const std::string& englishWhy, const std::string& japaneseWhy) {
    if (Language) {
        WarningBox("%s\r\n\r\nYou cannot use a re-creating DX entity function.\r\n"
                   "This is not a problem if you do not need it",
                   englishWhy.c_str());
    } else {
        WarningBox("%s\r\n\r\nDXエンティティの再構築機能は使用できません.", japaneseWhy.c_str());
    }
}

void WarnCannotRead(OpenFailure failure, int error) {
    WarnNoTable("'ARRL.DX' cannot be read: " + OpenFailureText(failure, error, true) + ".",
                "'ARRL.DX'を読めません: " + OpenFailureText(failure, error, false) + ".");
}

} // namespace

void CCountry::LoadTable(const char* path) {
    ClearTable();
    // Only a regular file is read, and the open never waits: a FIFO or a
    // device would hang the start-up.
    const OPENEDFILE opened = OpenRegularFile(path, false);
    std::FILE* file = opened.Fd >= 0 ? fdopen(opened.Fd, "rb") : nullptr;
    if (!file) {
        if (opened.Failure == OpenFailure::Missing)
            WarnNoTable("'ARRL.DX' was not found.", "'ARRL.DX'が見つかりません.");
        else
            WarnCannotRead(opened.Failure,
                           opened.Failure == OpenFailure::None ? errno : opened.Error);
        if (opened.Fd >= 0)
            close(opened.Fd);
        return;
    }
    entities.reserve(MaxEntities);
    char line[MaxLineBytes + 1];
    bool ended = false; // a '$' line or the end of the file
    // Lines that are no entry ("multiplier;prefixes;..." text): each keeps
    // its entity number but matches no call, and they are counted for the
    // warning (a damaged table, or a file that is no table).
    int noEntry = 0, lines = 0;
    while (entityCount < MaxEntities) {
        if (!std::fgets(line, sizeof line, file) || line[0] == '$') {
            ended = true;
            break;
        }
        CutAtLineEnd(line);
        RemoveTabs(line);
        if (line[0] == '!')
            continue;
        ++lines;
        if (line[0] != 0 && !IsEntryLine(line)) {
            ++noEntry;
            line[0] = 0;
        }
        AddEntry(line);
    }
    // The table is full: the lines that would still have been entries are
    // counted for the warning.
    int leftOver = 0;
    while (!ended && std::fgets(line, sizeof line, file) && line[0] != '$') {
        CutAtLineEnd(line);
        RemoveTabs(line);
        if (line[0] != '!')
            ++leftOver;
    }
    const bool readError = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    BuildIndex();

    // The entries read so far stay; a table that gives nothing, or not all
    // of the file, is told rather than left silent.
    if (readError)
        WarnCannotRead(OpenFailure::Other, error);
    if (entityCount == 0) {
        if (Language) {
            WarningBox("%s", "'ARRL.DX' holds no DXCC entry: every DX QSO stays \"DXCC Unknown\"."
                             "\r\n\r\nThe file is empty, holds only comments, is no text file, "
                             "or its lines do not end with LF or CR LF.");
        } else {
            WarningBox("%s",
                       "'ARRL.DX'にエントリがありません: DXの交信はすべて\"DXCC Unknown\"に"
                       "なります.\r\n\r\nファイルが空か, コメントだけか, テキストファイルでないか, "
                       "行末がLFまたはCR LFではありません.");
        }
    } else if (noEntry > 0) {
        if (Language) {
            WarningBox("The prefix table '%s' looks damaged: %d of its %d lines are no entry "
                       "(\"multiplier;prefixes;...\" text) and match no call. Make the table "
                       "again (Help: Update prefix table).",
                       path, noEntry, lines);
        } else {
            WarningBox(
                "プリフィックステーブル'%s'が壊れているようです: %d行のうち%d行は"
                "エントリ(\"マルチ;プリフィックス;...\")ではなく, どのコールにも一致しません. "
                "テーブルを作り直して下さい (ヘルプ: プリフィックステーブルの更新).",
                path, lines, noEntry);
        }
    }
    if (entityCount > 0 && leftOver > 0) {
        if (Language) {
            WarningBox("'ARRL.DX' holds more entries than the %d a table takes: the last %d "
                       "lines are not read.",
                       MaxEntities, leftOver);
        } else {
            WarningBox("'ARRL.DX'のエントリが上限の%dを超えています: 最後の%d行は読み込まれません.",
                       MaxEntities, leftOver);
        }
    }
}

bool CCountry::IsEntryLine(const char* line) {
    // Control bytes (tabs are gone already) are in no table's text.
    for (const char* p = line; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20)
            return false;
    }
    // At least a multiplier and its prefixes, neither empty.
    const char* semicolon = std::strchr(line, ';');
    if (!semicolon || semicolon == line)
        return false;
    const char* prefixes = semicolon + 1;
    while (*prefixes == ' ')
        ++prefixes;
    return *prefixes != 0 && *prefixes != ';';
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
    auto addCandidate = [&entry](std::string_view candidate, bool guarded) {
        const char head = candidate.empty() ? '\0' : candidate[0];
        // A guarded range yields nothing for a call that begins with another
        // character than its start, wildcard or not.
        const bool wild = !guarded && (head == '?' || head == '*' || head == '\0');
        entry.Offsets.push_back(static_cast<uint32_t>(entry.Pool.size()));
        entry.Pool += candidate;
        entry.Pool += '\0';
        entry.Wild.push_back(wild);
    };
    if (entry.FieldCount >= 2) {
        // Without ranges the candidates take the field's own bytes, a zero in
        // place of each ','.
        const std::string& field = entry.Field[1];
        const size_t items = size_t(std::count(field.begin(), field.end(), ',')) + 1;
        entry.Pool.reserve(field.size() + 1);
        entry.Offsets.reserve(items);
        entry.Wild.reserve(items);
        std::vector<char> text(entry.Field[1].begin(), entry.Field[1].end());
        text.push_back('\0');
        char* cursor = text.data();
        while (*cursor) {
            const char* item = SplitToken(cursor, ',', &cursor);
            const char* dash = std::strchr(item, '-');
            if (dash) {
                const bool guarded = item[0] == dash[1];
                for (const std::string& candidate : ExpandRange(item, dash))
                    addCandidate(candidate, guarded);
            } else {
                addCandidate(item, false);
            }
        }
    }
    entities.push_back(std::move(entry));
    ++entityCount;
}

namespace {

// True for a pattern that matches exactly the calls that begin with it
// (leading-part pass) or equal it (whole-call pass): single-byte characters
// other than the wildcards. Double-byte text is left to the matcher.
bool IsPlainText(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '?' || c == '*' || c == '\\')
            return false;
    }
    return true;
}

// The set bits of v, counted in the word itself: std::popcount becomes a
// library call on processors without a bit count instruction.
inline unsigned BitCount(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return unsigned((v * 0x0101010101010101ull) >> 56);
}

} // namespace

unsigned CCountry::SymbolOf(unsigned char byte) {
    static constexpr std::array<uint8_t, 256> symbols = [] {
        std::array<uint8_t, 256> table{};
        table.fill(uint8_t(OtherSymbol));
        unsigned next = 0;
        for (unsigned char c = '0'; c <= '9'; ++c)
            table[c] = uint8_t(next++);
        for (unsigned char c = 'A'; c <= 'Z'; ++c)
            table[c] = uint8_t(next++);
        for (unsigned char c = 'a'; c <= 'z'; ++c)
            table[c] = uint8_t(next++);
        table['/'] = uint8_t(next++);
        return table;
    }();
    return symbols[byte];
}

inline int32_t CCountry::ChildOf(int32_t node, unsigned char byte) const {
    const TextNode& n = textTree[size_t(node)];
    const unsigned symbol = SymbolOf(byte);
    const uint64_t below = (uint64_t(1) << symbol) - 1;
    if (symbol != OtherSymbol) {
        // The children of the callsign bytes are found by counting the bits
        // of the ones before.
        if (!(n.Symbols >> symbol & 1))
            return -1;
        return textEdges[n.FirstEdge + BitCount(n.Symbols & below)].Node;
    }
    if (!(n.Symbols >> OtherSymbol & 1))
        return -1;
    const TextEdge* edge = textEdges.data() + n.FirstEdge + BitCount(n.Symbols & below);
    const TextEdge* end = textEdges.data() + n.FirstEdge + n.EdgeCount;
    for (; edge < end && edge->Byte <= byte; ++edge)
        if (edge->Byte == byte)
            return edge->Node;
    return -1;
}

namespace {

// FNV-1a, a byte at a time, and its last mixing step.
constexpr uint32_t HashStart = 2166136261u;
inline uint32_t HashByte(uint32_t h, unsigned char byte) {
    return (h ^ byte) * 16777619u;
}
inline uint32_t HashEnd(uint32_t h) {
    return h ^ (h >> 15);
}

} // namespace

uint32_t CCountry::HashOf(std::string_view text) {
    uint32_t h = HashStart;
    for (const char c : text)
        h = HashByte(h, static_cast<unsigned char>(c));
    return HashEnd(h);
}

void CCountry::AddExactCall(std::string_view text, int32_t entry) {
    const uint32_t hash = HashOf(text);
    uint32_t slot = hash & exactMask;
    for (; exactSlots[slot].Place != 0; slot = (slot + 1) & exactMask) {
        // An earlier entry keeps the call: entries are taken in file order.
        if (exactSlots[slot].Hash == hash && exactCalls[exactSlots[slot].Place - 1].Text == text)
            return;
    }
    exactCalls.push_back({text, entry});
    exactSlots[slot] = {uint32_t(exactCalls.size()), hash};
}

int32_t CCountry::ExactEntry(std::string_view call, uint32_t hash) const {
    if (exactCalls.empty())
        return NoEntry;
    for (uint32_t slot = hash & exactMask; exactSlots[slot].Place != 0;
         slot = (slot + 1) & exactMask) {
        if (exactSlots[slot].Hash != hash)
            continue;
        const ExactCall& exact = exactCalls[exactSlots[slot].Place - 1];
        if (exact.Text == call)
            return exact.Entry;
    }
    return NoEntry;
}

void CCountry::BuildIndex() {
    // Room for every candidate as an exact call, at most half of the slots.
    size_t candidates = 0;
    for (const DxEntry& entry : entities)
        candidates += entry.Offsets.size();
    size_t slots = 16;
    while (slots < 2 * candidates)
        slots *= 2;
    exactSlots.assign(slots, ExactSlot());
    exactMask = uint32_t(slots - 1);
    exactCalls.reserve(candidates);
    // The tree is grown with its edges in a hash map (node and byte to
    // child), then laid out with the children of each node side by side in
    // textEdges.
    std::unordered_map<uint64_t, int32_t> edges;
    textTree.assign(1, TextNode());
    auto nodeFor = [this, &edges](std::string_view text) -> TextNode& {
        int32_t node = 0;
        for (const char c : text) {
            const uint64_t key = uint64_t(node) << 8 | static_cast<unsigned char>(c);
            const auto [at, made] = edges.try_emplace(key, int32_t(textTree.size()));
            if (made)
                textTree.emplace_back();
            node = at->second;
        }
        return textTree[size_t(node)];
    };

    for (int32_t e = 0; e < entityCount; ++e) {
        const DxEntry& entry = entities[size_t(e)];
        for (size_t i = 0; i < entry.Offsets.size(); ++i) {
            const char* pattern = entry.Pool.data() + entry.Offsets[i];
            const std::string_view text(pattern);
            // An earlier entry keeps a text: entries are taken in file order.
            if (IsPlainText(text)) {
                TextNode& node = nodeFor(text);
                node.Plain = std::min(node.Plain, e);
                continue;
            }
            // A plain text ended by '\\' (one or more): the call itself.
            const size_t end = text.find_last_not_of('\\');
            const std::string_view stem =
                text.substr(0, end == std::string_view::npos ? 0 : end + 1);
            if (stem.size() < text.size() && IsPlainText(stem)) {
                AddExactCall(stem, e);
                continue;
            }
            if (entry.Wild[i]) {
                wildPatterns.push_back({e, pattern});
            } else {
                patternsByFirstByte[static_cast<unsigned char>(pattern[0])].push_back({e, pattern});
            }
        }
    }

    struct Edge {
        int32_t parent;
        unsigned char byte;
        int32_t child;
    };
    std::vector<Edge> list;
    list.reserve(edges.size());
    for (const auto& [key, child] : edges)
        list.push_back({int32_t(key >> 8), static_cast<unsigned char>(key & 0xFF), child});
    std::sort(list.begin(), list.end(), [](const Edge& a, const Edge& b) {
        if (a.parent != b.parent)
            return a.parent < b.parent;
        const unsigned sa = SymbolOf(a.byte), sb = SymbolOf(b.byte);
        return sa != sb ? sa < sb : a.byte < b.byte;
    });
    textEdges.clear();
    textEdges.reserve(list.size());
    for (const Edge& edge : list) {
        TextNode& node = textTree[size_t(edge.parent)];
        if (node.EdgeCount == 0)
            node.FirstEdge = uint32_t(textEdges.size());
        ++node.EdgeCount;
        node.Symbols |= uint64_t(1) << SymbolOf(edge.byte);
        textEdges.push_back({edge.byte, edge.child});
    }
}

int32_t CCountry::FirstMatch(const std::vector<PatternRef>& patterns, const char* call,
                             bool wholeCall, int32_t limit) {
    for (const PatternRef& ref : patterns) {
        if (ref.Entry >= limit)
            break;
        if (MatchPattern(ref.Pattern, call, wholeCall))
            return ref.Entry;
    }
    return limit;
}

// Each pass gives the first entry in file order that has a matching pattern:
// the least entry number over the plain texts the call can meet and the
// patterns the matcher finds, which is the entry a walk over the whole table
// would stop at.
int CCountry::Lookup(const char* call) {
    if (entityCount == 0 || !call || call[0] == '\0')
        return 0;
    const std::vector<PatternRef>& byFirstByte =
        patternsByFirstByte[static_cast<unsigned char>(call[0])];

    // Down the tree of plain texts as far as the call goes: the least entry of
    // the leading parts met on the way, and of the call itself at its end.
    // The call's hash for the exact calls is made on the same walk.
    int32_t leading = textTree[0].Plain;
    int32_t node = 0;
    bool inTree = true;
    uint32_t hash = HashStart;
    const char* c = call;
    for (; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        hash = HashByte(hash, byte);
        if (inTree) {
            const int32_t next = ChildOf(node, byte);
            if (next < 0) {
                inTree = false;
                continue;
            }
            node = next;
            leading = std::min(leading, textTree[size_t(node)].Plain);
        }
    }
    int32_t whole = inTree ? textTree[size_t(node)].Plain : NoEntry;
    whole = std::min(whole, ExactEntry(std::string_view(call, size_t(c - call)), HashEnd(hash)));

    // The matcher is left out where it has nothing to try (in the shipped
    // table every pattern is a plain text or an exact call).
    const bool anyPattern = !byFirstByte.empty() || !wildPatterns.empty();
    int32_t best = std::min(whole, entityCount);
    if (anyPattern) {
        best = FirstMatch(byFirstByte, call, true, best);
        best = FirstMatch(wildPatterns, call, true, best);
    }
    if (best < entityCount)
        return best + 1;

    best = std::min(leading, entityCount);
    if (anyPattern) {
        best = FirstMatch(byFirstByte, call, false, best);
        best = FirstMatch(wildPatterns, call, false, best);
    }
    return best < entityCount ? best + 1 : 0;
}

const char* CCountry::EntityName(int n) {
    if (n < 1 || n > entityCount)
        return "?";
    return entities[n - 1].Field[0].c_str();
}

const char* CCountry::EntityContinent(int n) {
    if (n < 1 || n > entityCount || entities[n - 1].FieldCount < 4)
        return "?";
    return entities[n - 1].Field[3].c_str();
}

std::string_view CCountry::EntityNameText(int n) {
    if (n < 1 || n > entityCount)
        return "?";
    return entities[n - 1].Field[0];
}

std::string_view CCountry::EntityContinentText(int n) {
    if (n < 1 || n > entityCount || entities[n - 1].FieldCount < 4)
        return "?";
    return entities[n - 1].Field[3];
}

const char* CCountry::ContinentOf(const char* call) {
    if (entityCount == 0)
        return "";
    return EntityContinent(Lookup(call));
}
