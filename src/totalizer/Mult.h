// SPDX-License-Identifier: GPL-3.0-or-later
// CMULT: a set of distinct texts with a value each (a count of occurrences when
// filled with Add). The scoring pass keeps one per multiplier category and band,
// and one of worked callsigns per band for duplicate detection.
//
// The entries stay in insertion order (until a sort) in an array that grows
// by doubling from 256; a hash index beside it finds a text without walking
// the entries, so that a band of thousands of worked callsigns is filled in
// time proportional to its size. Each slot of the index keeps its text's hash,
// so that a search looks at an entry's text only when the hashes agree, and
// the index is rebuilt after a growth or a sort without hashing a text again.
//
// The capacity is the set's own count of room, 256 doubled as often as the
// entries need. Memory may be reserved ahead of it (Reserve) for a set whose
// size is known to be large: it then grows without moving its entries. The
// index follows the capacity, not the memory reserved: a set reserved for
// every QSO of a log that holds far fewer different texts takes index memory
// only for those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The text of a set's entry: up to InlineSize bytes (every callsign and
// multiplier) held in the entry itself, a longer one in memory of its own.
// A set of a whole log's calls holds a hundred thousand of them: they take
// 20 bytes each, not the 32 of a std::string.
class CSetText {
  public:
    static constexpr size_t InlineSize = 19;

    CSetText() { Bytes[InlineSize] = 0; }
    explicit CSetText(std::string_view text) { Take(text); }
    CSetText(const CSetText& other) { Take(other.View()); }
    CSetText(CSetText&& other) noexcept {
        std::memcpy(Bytes, other.Bytes, sizeof Bytes);
        other.Bytes[InlineSize] = 0;
    }
    CSetText& operator=(const CSetText& other) {
        if (this != &other)
            *this = CSetText(other);
        return *this;
    }
    CSetText& operator=(CSetText&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(Bytes, other.Bytes, sizeof Bytes);
            other.Bytes[InlineSize] = 0;
        }
        return *this;
    }
    ~CSetText() { Release(); }

    // Replaces the text (empty when the memory for a long one runs out,
    // which is then thrown).
    void Assign(std::string_view text) {
        Release();
        Take(text);
    }
    std::string_view View() const {
        if (!OnHeap())
            return std::string_view(Bytes, static_cast<unsigned char>(Bytes[InlineSize]));
        const char* text;
        size_t size;
        std::memcpy(&text, Bytes, sizeof text);
        std::memcpy(&size, Bytes + sizeof text, sizeof size);
        return std::string_view(text, size);
    }
    operator std::string_view() const { return View(); }
    size_t size() const { return View().size(); }
    friend bool operator==(const CSetText& a, std::string_view b) { return a.View() == b; }

  private:
    static constexpr unsigned char HeapMark = 0xFF;
    static_assert(sizeof(char*) + sizeof(size_t) <= InlineSize);
    bool OnHeap() const { return static_cast<unsigned char>(Bytes[InlineSize]) == HeapMark; }
    // Fills an empty text.
    void Take(std::string_view text) {
        Bytes[InlineSize] = 0;
        if (text.size() <= InlineSize) {
            if (!text.empty())
                std::memcpy(Bytes, text.data(), text.size());
            Bytes[InlineSize] = char(text.size());
            return;
        }
        char* copy = new char[text.size()];
        std::memcpy(copy, text.data(), text.size());
        const size_t size = text.size();
        std::memcpy(Bytes, &copy, sizeof copy);
        std::memcpy(Bytes + sizeof copy, &size, sizeof size);
        Bytes[InlineSize] = char(HeapMark);
    }
    void Release() {
        if (OnHeap())
            delete[] View().data();
        Bytes[InlineSize] = 0;
    }

    char Bytes[InlineSize + 1]; // the text, its length last; or where it is
};

class CMULT {
  public:
    struct Entry {
        CSetText text;
        int32_t value = 0;
    };
    static_assert(sizeof(Entry) == 24);

    CMULT() = default;
    void Clear();
    // Memory for at least n entries, so that filling the set moves nothing;
    // the capacity stays as the entries make it.
    void Reserve(int32_t n);
    // True when new (value 1), false when counted again.
    bool Add(std::string_view text);
    bool Set(std::string_view text, int32_t value); // true when appended, false when replaced
    // Ascending, byte order (unsigned). from, when given, receives for each
    // place the number the entry there had before. A set already in this
    // order since its last new entry is left as it is.
    void SortByText(std::vector<int32_t>* from = nullptr);
    // Sorted by text, and nothing added since.
    bool InTextOrder() const { return inTextOrder; }
    void SortByValue();                       // descending value, equal values by text
    int32_t Get(std::string_view text) const; // 0 when absent
    int32_t Total() const;
    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }
    const Entry& At(int32_t i) const { return items[size_t(i)]; }

    int32_t count = 0; // entries in use, read directly as the set's size
  private:
    struct Slot {
        uint32_t hash = 0;
        int32_t entry = -1; // -1: a free slot
    };
    void Grow();
    // Makes the memory hold newRoom entries (at least capacity), with an
    // index for `indexed` entries (at least those there are).
    void MakeRoom(int32_t newRoom, int32_t indexed);
    // Entry number of text, -1 when absent; slot gets the slot where text is
    // or would go.
    int32_t Find(std::string_view text, uint32_t hash, size_t& slot) const;
    void Append(std::string_view text, uint32_t hash, int32_t value, size_t slot);
    void RebuildIndex() const;
    struct SortKey;
    static uint64_t HeadOf(std::string_view text);
    void SortBy(bool byValue, std::vector<int32_t>* from);
    int32_t capacity = 0;
    int32_t room = 0;             // entries the memory holds, at least capacity
    std::vector<Entry> items;     // count entries, memory reserved for room
    std::vector<uint32_t> hashes; // the hash of each entry's text
    // Open addressing over a power of two of slots, at least 1.5 * capacity.
    // Empty while the set has no array.
    // A sort gives its memory back and leaves it to be made again at the next
    // search: a set that is sorted to be printed is seldom searched again.
    mutable std::vector<Slot> hashSlots;
    mutable bool indexStale = false;
    bool inTextOrder = false; // sorted by text, and no entry appended since
};
