#include "totalizer/Mult.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// FNV-1a over the text's bytes.
uint32_t HashText(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return uint32_t(h ^ (h >> 29) ^ (h >> 32));
}

} // namespace

void CMULT::Clear() {
    std::vector<Entry>().swap(items);
    std::vector<uint32_t>().swap(hashes);
    std::vector<Slot>().swap(hashSlots);
    count = 0;
    capacity = 0;
}

void CMULT::Grow() {
    int32_t newCapacity = capacity == 0 ? 256 : capacity * 2;
    // Built aside and swapped in, so a failed allocation leaves the set as it was.
    std::vector<Entry> bigger;
    bigger.reserve(static_cast<size_t>(newCapacity));
    std::vector<uint32_t> biggerHashes;
    biggerHashes.reserve(static_cast<size_t>(newCapacity));
    std::vector<Slot> biggerHashSlots(2 * static_cast<size_t>(newCapacity));
    for (int32_t i = 0; i < count; ++i)
        bigger.push_back(std::move(items[size_t(i)]));
    biggerHashes.assign(hashes.begin(), hashes.end());
    items.swap(bigger);
    hashes.swap(biggerHashes);
    hashSlots.swap(biggerHashSlots);
    capacity = newCapacity;
    RebuildIndex();
}

void CMULT::RebuildIndex() {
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
int32_t CMULT::Find(std::string_view text, uint32_t hash, size_t& slot) const {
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
    // Room for capacity entries is reserved: this never moves the entries.
    items.push_back(Entry{std::string(text), value});
    hashes.push_back(hash);
    hashSlots[slot] = {hash, count};
    ++count;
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

uint64_t CMULT::HeadOf(const std::string& text) {
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return head;
}

void CMULT::SortBy(bool byValue) {
    std::vector<SortKey> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        keys[size_t(i)] = {HeadOf(items[size_t(i)].text), items[size_t(i)].value, i};
    const std::vector<Entry>& entries = items;
    auto textBefore = [&entries](const SortKey& a, const SortKey& b) {
        if (a.head != b.head)
            return a.head < b.head;
        // The same first eight bytes: a text no longer than that is the
        // beginning of the other one (or the same text).
        const std::string& ta = entries[size_t(a.entry)].text;
        const std::string& tb = entries[size_t(b.entry)].text;
        if (ta.size() <= 8 || tb.size() <= 8)
            return ta.size() < tb.size();
        return ta.compare(8, std::string::npos, tb, 8, std::string::npos) < 0;
    };
    if (byValue) {
        std::sort(keys.begin(), keys.end(), [&textBefore](const SortKey& a, const SortKey& b) {
            if (a.value != b.value)
                return a.value > b.value;
            return textBefore(a, b);
        });
    } else {
        std::sort(keys.begin(), keys.end(), textBefore);
    }
    std::vector<Entry> sorted;
    sorted.reserve(static_cast<size_t>(capacity));
    std::vector<uint32_t> sortedHashes;
    sortedHashes.reserve(static_cast<size_t>(capacity));
    for (int32_t i = 0; i < count; ++i) {
        const size_t from = size_t(keys[size_t(i)].entry);
        sorted.push_back(std::move(items[from]));
        sortedHashes.push_back(hashes[from]);
    }
    items.swap(sorted);
    hashes.swap(sortedHashes);
    RebuildIndex();
}

void CMULT::SortByText() {
    if (count < 2)
        return;
    SortBy(false);
}

void CMULT::SortByValue() {
    if (count < 2)
        return;
    SortBy(true);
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
