// CMULT: a set of distinct texts with a value each (a count of occurrences when
// filled with Add). The scoring pass keeps one per multiplier category and band,
// and one of worked callsigns per band for duplicate detection.
//
// The entries stay in insertion order (until a sort) in an array that grows
// by doubling from 256; a hash index beside it finds a text without walking
// the entries, so that a band of thousands of worked callsigns is filled in
// time proportional to its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMULT {
public:
    struct Entry {
        std::string text;
        int32_t value = 0;
    };

    CMULT() = default;
    void Clear();
    bool Add(const char* text);                // true when new (value 1), false when counted again
    bool Set(const char* text, int32_t value); // true when appended, false when replaced
    void SortByText();                         // ascending, byte order (unsigned)
    void SortByValue();                        // descending value, equal values by text
    int32_t Get(const char* text) const;       // 0 when absent
    int32_t Total() const;
    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }
    const Entry& At(int32_t i) const { return items[size_t(i)]; }

    int32_t count = 0; // entries in use, read directly as the set's size
private:
    void Grow();
    int32_t Find(const char* text, size_t& slot) const; // entry number, -1 when absent
    void Append(const char* text, int32_t value, size_t slot);
    void RebuildIndex();
    struct SortKey;
    static uint64_t HeadOf(const std::string& text);
    void SortBy(bool byValue);
    int32_t capacity = 0;
    std::vector<Entry> items; // count entries, room reserved for capacity
    // Open addressing over 2 * capacity slots: an entry number, or -1 for a free
    // slot. Empty while the set has no array.
    std::vector<int32_t> hashSlots;
};
