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
#include <vector>

class CCountry {
public:
    static constexpr int MaxEntities = 512;

    // Empties the table, then reads the file. A file that cannot be opened
    // leaves the table empty and shows a warning.
    void LoadTable(const char* path);
    void ClearTable();
    int GetEntityCount() const { return entityCount; }

    // 1-based number of the entry that claims the call, 0 when the table or
    // the call is empty or no entry matches. Whole-call pass first, then the
    // leading-part pass; in each the first entry in file order wins.
    int Lookup(const char* call);

    // The texts below point into the table's own buffer: each stays valid only
    // until the next call on the table.

    // Field 1 of entity n; "?" for 0.
    const char* EntityName(int n);
    // Field 4 of entity n; "?" for 0 or when the line has no field 4.
    const char* EntityContinent(int n);
    // "" for an empty table; "?" for an empty call, no match or no field 4;
    // otherwise field 4 of the matching entry.
    const char* ContinentOf(const char* call);

private:
    struct DxEntry {
        std::array<std::string, 5> Field;
        int FieldCount = 0;
        // The candidate patterns of field 2 in the order a lookup tries them,
        // split once when the table is read: zero-terminated texts in Pool at
        // Offsets. Heads holds each one's first byte; Wild marks those that
        // can match a call beginning with another byte ('?', '*', the empty
        // pattern). FirstBytes and AnyWild sum them up for the whole entry.
        std::string Pool;
        std::vector<uint32_t> Offsets;
        std::string Heads;
        std::vector<uint8_t> Wild;
        std::array<uint64_t, 4> FirstBytes{};
        bool AnyWild = false;
    };

    void AddEntry(char* line);
    const char* ReturnText(const std::string& text);

    int32_t entityCount = 0;
    std::vector<DxEntry> entities;
    std::string workText;
};

extern CCountry DxccTable;
