// SPDX-License-Identifier: GPL-3.0-or-later
#include "totalizer/Mult.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

uint64_t Load64(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

uint64_t Load32(const char* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

uint64_t Mix(uint64_t h) {
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// The text's bytes taken eight at a time; the last one to seven bytes in one
// step more (two overlapping four-byte reads, or the first, middle and last
// byte), so that a callsign costs one or two multiplications. Only bytes of
// the text are read. The value depends on the host's byte order, which the
// set never shows: it decides slots only.
inline uint32_t HashText(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    uint64_t h = Mix(n + 0x2545F4914F6CDD1Dull);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        h = Mix(h ^ Load64(p + i));
    const size_t rest = n - i;
    if (rest >= 4)
        h = Mix(h ^ (Load32(p + i) | Load32(p + n - 4) << 32));
    else if (rest > 0)
        h = Mix(h ^ (uint64_t(static_cast<unsigned char>(p[i])) |
                     uint64_t(static_cast<unsigned char>(p[i + rest / 2])) << 8 |
                     uint64_t(static_cast<unsigned char>(p[n - 1])) << 16));
    h *= 0xBF58476D1CE4E5B9ull;
    return uint32_t(h ^ (h >> 32));
}

// Slots of the index for a set of up to `entries` entries: at most two entries
// for three slots, so that a search seldom looks at more than two slots.
size_t SlotsFor(int32_t entries) {
    size_t slots = 512;
    while (slots < size_t(entries) + size_t(entries) / 2)
        slots *= 2;
    return slots;
}

} // namespace

void CMULT::Clear() {
    std::vector<Entry>().swap(items);
    std::vector<uint32_t>().swap(hashes);
    std::vector<Slot>().swap(hashSlots);
    indexStale = false;
    inTextOrder = false;
    count = 0;
    capacity = 0;
    room = 0;
}

void CMULT::Reserve(int32_t n) {
    if (n > room)
        MakeRoom(n, capacity);
}

void CMULT::Grow() {
    int32_t newCapacity = capacity == 0 ? 256 : capacity * 2;
    if (newCapacity > room) {
        MakeRoom(newCapacity, newCapacity);
    } else if (hashSlots.size() < SlotsFor(newCapacity)) {
        // The entries stay where they are; only the index grows with them.
        std::vector<Slot> biggerHashSlots(SlotsFor(newCapacity));
        hashSlots.swap(biggerHashSlots);
        RebuildIndex();
    }
    capacity = newCapacity;
}

void CMULT::MakeRoom(int32_t newRoom, int32_t indexed) {
    // Built aside and swapped in, so a failed allocation leaves the set as it was.
    std::vector<Entry> bigger;
    bigger.reserve(static_cast<size_t>(newRoom));
    std::vector<uint32_t> biggerHashes;
    biggerHashes.reserve(static_cast<size_t>(newRoom));
    std::vector<Slot> biggerHashSlots(SlotsFor(std::max(indexed, count)));
    for (int32_t i = 0; i < count; ++i)
        bigger.push_back(std::move(items[size_t(i)]));
    biggerHashes.assign(hashes.begin(), hashes.end());
    items.swap(bigger);
    hashes.swap(biggerHashes);
    hashSlots.swap(biggerHashSlots);
    room = newRoom;
    RebuildIndex();
}

void CMULT::RebuildIndex() const {
    indexStale = false;
    if (hashSlots.empty())
        hashSlots.resize(SlotsFor(capacity)); // given back by a sort
    else
        std::fill(hashSlots.begin(), hashSlots.end(), Slot());
    const size_t mask = hashSlots.size() - 1;
    for (int32_t i = 0; i < count; ++i) {
        size_t slot = hashes[size_t(i)] & mask;
        while (hashSlots[slot].entry >= 0)
            slot = (slot + 1) & mask;
        hashSlots[slot] = {hashes[size_t(i)], i};
    }
}

// The entry holding text, found by the same byte-for-byte equality as a walk
// from the first entry would use (texts are unique, so the first equal one is
// the only one).
inline int32_t CMULT::Find(std::string_view text, uint32_t hash, size_t& slot) const {
    if (indexStale)
        RebuildIndex();
    if (hashSlots.empty())
        return -1;
    const size_t mask = hashSlots.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& at = hashSlots[slot];
        if (at.entry < 0)
            return -1;
        if (at.hash == hash && items[size_t(at.entry)].text == text)
            return at.entry;
    }
}

void CMULT::Append(std::string_view text, uint32_t hash, int32_t value, size_t slot) {
    if (count >= capacity) {
        Grow();
        const size_t mask = hashSlots.size() - 1;
        slot = hash & mask;
        while (hashSlots[slot].entry >= 0)
            slot = (slot + 1) & mask;
    }
    // Memory for room entries is reserved: this never moves the entries.
    Entry& entry = items.emplace_back();
    entry.text.Assign(text);
    entry.value = value;
    hashes.push_back(hash);
    hashSlots[slot] = {hash, count};
    ++count;
    inTextOrder = false;
}

bool CMULT::Add(std::string_view text) {
    const uint32_t hash = HashText(text);
    size_t slot = 0;
    int32_t i = Find(text, hash, slot);
    if (i >= 0) {
        ++items[size_t(i)].value;
        return false;
    }
    Append(text, hash, 1, slot);
    return true;
}

bool CMULT::Set(std::string_view text, int32_t value) {
    const uint32_t hash = HashText(text);
    size_t slot = 0;
    int32_t i = Find(text, hash, slot);
    if (i >= 0) {
        items[size_t(i)].value = value;
        return false;
    }
    Append(text, hash, value, slot);
    return true;
}

// Both sorts order a list of keys and move every entry once to its place: the
// first eight bytes of a text, read as one big-endian number, decide most
// comparisons without touching the texts (a text that ends first has zero
// bytes there, so it comes before the longer one, as in byte order).
struct CMULT::SortKey {
    uint64_t head;
    int32_t value;
    int32_t entry;
};

uint64_t CMULT::HeadOf(std::string_view text) {
    const size_t n = text.size();
    if (n >= 8 && std::endian::native == std::endian::big)
        return Load64(text.data());
    uint64_t head = 0;
    if (n >= 8 && std::endian::native == std::endian::little) {
        // The eight bytes in one read, turned around into big-endian order.
        const uint64_t word = Load64(text.data());
        for (int k = 0; k < 8; ++k)
            head = head << 8 | ((word >> (8 * k)) & 0xFF);
        return head;
    }
    // A shorter text: its bytes, then zero bytes up to eight.
    if (n == 0)
        return 0;
    for (size_t i = 0; i < n; ++i)
        head = head << 8 | static_cast<unsigned char>(text[i]);
    return head << (8 * (8 - n));
}

namespace {

// Orders keys stably by the byte of key(k) at each place from the lowest to
// the highest (a least-significant-digit radix sort); a place at which every
// key has the same byte is skipped. spare: room for as many keys.
template <class Key, class Field>
void RadixSort(std::vector<Key>& keys, std::vector<Key>& spare, int bytes, Field field) {
    const size_t n = keys.size();
    for (int place = 0; place < bytes; ++place) {
        const int shift = 8 * place;
        size_t starts[256] = {};
        for (const Key& k : keys)
            ++starts[(field(k) >> shift) & 0xFF];
        if (starts[(field(keys[0]) >> shift) & 0xFF] == n)
            continue;
        size_t at = 0;
        for (size_t& start : starts)
            at += std::exchange(start, at);
        for (const Key& k : keys)
            spare[starts[(field(k) >> shift) & 0xFF]++] = k;
        keys.swap(spare);
    }
}

} // namespace

void CMULT::SortBy(bool byValue, std::vector<int32_t>* from) {
    std::vector<SortKey> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        keys[size_t(i)] = {HeadOf(items[size_t(i)].text), items[size_t(i)].value, i};
    const std::vector<Entry>& entries = items;
    auto textBefore = [&entries](const SortKey& a, const SortKey& b) {
        if (a.head != b.head)
            return a.head < b.head;
        // The same first eight bytes: a text no longer than that is the
        // beginning of the other one (or the same text).
        const std::string_view ta = entries[size_t(a.entry)].text;
        const std::string_view tb = entries[size_t(b.entry)].text;
        if (ta.size() <= 8 || tb.size() <= 8)
            return ta.size() < tb.size();
        return ta.substr(8) < tb.substr(8);
    };
    auto valueBefore = [&textBefore](const SortKey& a, const SortKey& b) {
        if (a.value != b.value)
            return a.value > b.value;
        return textBefore(a, b);
    };
    // A radix sort by value pays from some ten thousand keys on (the analysis
    // file's calls of a whole log); it takes room for a second copy of them.
    // The sort by text (the sets of one band, sorted side by side) keeps to
    // the one copy.
    if (!byValue || count < 32768) {
        if (byValue)
            std::sort(keys.begin(), keys.end(), valueBefore);
        else
            std::sort(keys.begin(), keys.end(), textBefore);
    } else {
        // A large set: the keys in order of their first eight bytes, then
        // (stably) of their values, highest first, by radix sorts; then each
        // run of keys that agree in what was sorted on in the order of their
        // whole texts.
        // The texts are distinct, so the order is the one the comparison
        // alone gives.
        std::vector<SortKey> spare(keys.size());
        RadixSort(keys, spare, 8, [](const SortKey& k) { return k.head; });
        if (byValue)
            RadixSort(keys, spare, 4, [](const SortKey& k) {
                return ~(uint32_t(k.value) ^ 0x80000000u); // the highest value first
            });
        spare = {};
        for (size_t from = 0; from < keys.size();) {
            size_t to = from + 1;
            while (to < keys.size() && keys[to].head == keys[from].head &&
                   (!byValue || keys[to].value == keys[from].value))
                ++to;
            if (to - from > 1)
                std::sort(keys.begin() + std::ptrdiff_t(from), keys.begin() + std::ptrdiff_t(to),
                          textBefore);
            from = to;
        }
    }
    if (from)
        for (int32_t s = 0; s < count; ++s)
            (*from)[size_t(s)] = keys[size_t(s)].entry;
    // Entry i takes the place keys[i] names, along the cycles of the order,
    // in place: a set of a whole log's calls needs no second copy.
    for (int32_t s = 0; s < count; ++s) {
        if (keys[size_t(s)].entry == s)
            continue;
        Entry first = std::move(items[size_t(s)]);
        const uint32_t firstHash = hashes[size_t(s)];
        for (int32_t k = s;;) {
            const int32_t source = keys[size_t(k)].entry;
            keys[size_t(k)].entry = k;
            if (source == s) {
                items[size_t(k)] = std::move(first);
                hashes[size_t(k)] = firstHash;
                break;
            }
            items[size_t(k)] = std::move(items[size_t(source)]);
            hashes[size_t(k)] = hashes[size_t(source)];
            k = source;
        }
    }
    // The index is made again at the next search.
    std::vector<Slot>().swap(hashSlots);
    indexStale = true;
}

void CMULT::SortByText(std::vector<int32_t>* from) {
    if (from) {
        from->resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            (*from)[size_t(i)] = i;
    }
    if (count >= 2 && !inTextOrder)
        SortBy(false, from);
    inTextOrder = true;
}

void CMULT::SortByValue() {
    inTextOrder = false;
    if (count < 2)
        return;
    SortBy(true, nullptr);
}

int32_t CMULT::Get(std::string_view text) const {
    size_t slot = 0;
    int32_t i = Find(text, HashText(text), slot);
    return i >= 0 ? items[size_t(i)].value : 0;
}

int32_t CMULT::Total() const {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += items[size_t(i)].value;
    return sum;
}
