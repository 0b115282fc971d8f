// SPDX-License-Identifier: GPL-3.0-or-later
// The DXCC prefix table read from ARRL.DX: maps a callsign to its DXCC entity,
// whose name becomes the QSO's multiplier and whose continent decides its
// points.
//
// ARRL.DX is a Shift-JIS text file, one entry per line (at most 512), each
// line cut into up to five fields at ';':
//   1 entity name (the multiplier text)   2 prefix list   3 (not used)
//   4 continent code                      5 (not used)
// Lines starting with '!' are comments; a line starting with '$' ends the
// file. Field 2 is a comma-separated list of patterns ('?' any character,
// '\' end of the call, '*' a run of characters up to what follows it; a '*'
// at the end needs at least one more character and takes the rest of the
// call) and ranges (K1-K4 stands for K1, K2, K3, K4).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCountry {
  public:
    static constexpr int MaxEntities = 512;

    CCountry() = default;
    // The lookup index points into the entries: a table is never copied.
    CCountry(const CCountry&) = delete;
    CCountry& operator=(const CCountry&) = delete;

    // Empties the table, then reads the file (lines end with LF or CR LF; a
    // CR alone ends no line). A file that is missing or cannot be read (a
    // folder, a FIFO, no permission) leaves the table empty and shows a
    // warning; so does a file that gives no entry, and one with entry lines
    // left over when the table is full (with their number).
    void LoadTable(const char* path);
    void ClearTable();
    int GetEntityCount() const { return entityCount; }

    // 1-based number of the entry that claims the call, 0 when the table or
    // the call is empty or no entry matches. Whole-call pass first, then the
    // leading-part pass; in each the first entry in file order wins.
    int Lookup(const char* call);

    // The texts below point into the table itself: each stays valid until the
    // table is loaded again or cleared.

    // Field 1 of entity n; "?" for 0.
    const char* EntityName(int n);
    // Field 4 of entity n; "?" for 0 or when the line has no field 4.
    const char* EntityContinent(int n);
    // The same two texts as views, for callers that want their length.
    std::string_view EntityNameText(int n);
    std::string_view EntityContinentText(int n);
    // "" for an empty table; "?" for an empty call, no match or no field 4;
    // otherwise field 4 of the matching entry.
    const char* ContinentOf(const char* call);

  private:
    struct DxEntry {
        std::array<std::string, 5> Field;
        int FieldCount = 0;
        // The candidate patterns of field 2 in the order a lookup tries them,
        // split once when the table is read: zero-terminated texts in Pool at
        // Offsets. Wild marks those that can match a call beginning with
        // another byte than their own first one ('?', '*', the empty pattern;
        // never the candidates of a range whose start and end begin alike).
        std::string Pool;
        std::vector<uint32_t> Offsets;
        std::vector<uint8_t> Wild;
    };

    // A candidate that the index leaves to the pattern matcher.
    struct PatternRef {
        int32_t Entry; // 0-based
        const char* Pattern;
    };

    // Whether a table line (tabs removed) is an entry: a multiplier and its
    // prefixes, separated by ';', in text without control bytes.
    static bool IsEntryLine(const char* line);
    void AddEntry(char* line);
    void BuildIndex();
    // The first entry in file order (0-based) among those of the list that has
    // a pattern matching the call and comes before limit; limit when none does.
    static int32_t FirstMatch(const std::vector<PatternRef>& patterns, const char* call,
                              bool wholeCall, int32_t limit);

    int32_t entityCount = 0;
    std::vector<DxEntry> entities;

    // The lookup index, built once the whole file is read. Plain patterns
    // (letters, digits and the like, no wildcard) sit in a tree of their
    // bytes: walking the call down it meets every plain pattern that is a
    // leading part of the call, and at the call's end the one equal to it.
    // Each node holds the first entry that lists its text. A plain text
    // followed by '\\' (an exact callsign) matches the call itself in both
    // passes: those are kept in exactCalls, each with the first entry that
    // lists it. Every other pattern is tried by the matcher: those that begin
    // with a plain byte only for calls that begin with that byte, the wild
    // ones for every call; both lists are in file order.
    struct TextNode {
        int32_t Plain = NoEntry; // first entry listing the node's text as a pattern
        // The node's children: textEdges[FirstEdge] on, in the order of
        // SymbolOf their bytes, one for each bit set in Symbols below bit
        // OtherSymbol; those of other bytes after them, ordered by byte.
        uint64_t Symbols = 0;
        uint32_t FirstEdge = 0;
        uint32_t EdgeCount = 0;
    };
    struct TextEdge {
        unsigned char Byte;
        int32_t Node;
    };
    static constexpr int32_t NoEntry = MaxEntities;
    // Digits, letters of both cases and '/' each have a symbol below
    // OtherSymbol, the bit of their child in a node's Symbols; every other
    // byte has OtherSymbol.
    static constexpr unsigned OtherSymbol = 63;
    static unsigned SymbolOf(unsigned char byte);
    // The child of node for byte, -1 when there is none.
    int32_t ChildOf(int32_t node, unsigned char byte) const;
    std::vector<TextNode> textTree; // node 0: the empty text
    std::vector<TextEdge> textEdges;
    // The exact calls in a hash table of open addressing: a slot holds
    // 1 + the place of a call in exactCalls (0 for a free slot) and the
    // call's hash, at the slot of its hash or, when that is taken, at the
    // next free one after it. The table is kept at most half full, so that a
    // call that is none (nearly every call of a log) meets a free slot at
    // once, and a slot of another hash is passed without a look at its call.
    struct ExactCall {
        std::string_view Text; // into the entry's Pool
        int32_t Entry;
    };
    struct ExactSlot {
        uint32_t Place = 0;
        uint32_t Hash = 0;
    };
    static uint32_t HashOf(std::string_view text);
    std::vector<ExactCall> exactCalls;
    std::vector<ExactSlot> exactSlots;
    uint32_t exactMask = 0; // exactSlots.size() - 1
    // The first entry that lists the call (of that HashOf) as an exact call;
    // NoEntry when none does.
    int32_t ExactEntry(std::string_view call, uint32_t hash) const;
    void AddExactCall(std::string_view text, int32_t entry);
    std::array<std::vector<PatternRef>, 256> patternsByFirstByte;
    std::vector<PatternRef> wildPatterns;
};

extern CCountry DxccTable;
