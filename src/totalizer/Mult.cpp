#include "totalizer/Mult.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// FNV-1a over the text's bytes; also gives the text's length.
size_t HashText(const char* text, size_t& length) {
    uint64_t h = 1469598103934665603ull;
    const char* p = text;
    for (; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    length = size_t(p - text);
    return size_t(h ^ (h >> 29));
}

size_t SlotOf(const std::string& text, size_t mask) {
    size_t length = 0;
    return HashText(text.c_str(), length) & mask;
}

} // namespace

void CMULT::Clear() {
    std::vector<Entry>().swap(items);
    std::vector<int32_t>().swap(hashSlots);
    count = 0;
    capacity = 0;
}

void CMULT::Grow() {
    int32_t newCapacity = capacity == 0 ? 256 : capacity * 2;
    // Built aside and swapped in, so a failed allocation leaves the set as it was.
    std::vector<Entry> bigger;
    bigger.reserve(static_cast<size_t>(newCapacity));
    std::vector<int32_t> biggerHashSlots(2 * static_cast<size_t>(newCapacity), -1);
    for (int32_t i = 0; i < count; ++i)
        bigger.push_back(std::move(items[size_t(i)]));
    items.swap(bigger);
    hashSlots.swap(biggerHashSlots);
    capacity = newCapacity;
    RebuildIndex();
}

void CMULT::RebuildIndex() {
    std::fill(hashSlots.begin(), hashSlots.end(), -1);
    const size_t mask = hashSlots.size() - 1;
    for (int32_t i = 0; i < count; ++i) {
        size_t slot = SlotOf(items[size_t(i)].text, mask);
        while (hashSlots[slot] >= 0)
            slot = (slot + 1) & mask;
        hashSlots[slot] = i;
    }
}

// The entry holding text, found by the same byte-for-byte equality as a walk
// from the first entry would use (texts are unique, so the first equal one is
// the only one). slot gets the free slot where text would go.
int32_t CMULT::Find(const char* text, size_t& slot) const {
    if (hashSlots.empty())
        return -1;
    size_t length = 0;
    const size_t mask = hashSlots.size() - 1;
    slot = HashText(text, length) & mask;
    for (;; slot = (slot + 1) & mask) {
        const int32_t i = hashSlots[slot];
        if (i < 0)
            return -1;
        const std::string& entry = items[size_t(i)].text;
        if (entry.size() == length && std::memcmp(entry.data(), text, length) == 0)
            return i;
    }
}

void CMULT::Append(const char* text, int32_t value, size_t slot) {
    if (count >= capacity) {
        Grow();
        size_t length = 0;
        const size_t mask = hashSlots.size() - 1;
        slot = HashText(text, length) & mask;
        while (hashSlots[slot] >= 0)
            slot = (slot + 1) & mask;
    }
    // Room for capacity entries is reserved: this never moves the entries.
    items.push_back(Entry{text, value});
    hashSlots[slot] = count;
    ++count;
}

bool CMULT::Add(const char* text) {
    size_t slot = 0;
    int32_t i = Find(text, slot);
    if (i >= 0) {
        ++items[size_t(i)].value;
        return false;
    }
    Append(text, 1, slot);
    return true;
}

bool CMULT::Set(const char* text, int32_t value) {
    size_t slot = 0;
    int32_t i = Find(text, slot);
    if (i >= 0) {
        items[size_t(i)].value = value;
        return false;
    }
    Append(text, value, slot);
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
    for (int32_t i = 0; i < count; ++i)
        sorted.push_back(std::move(items[size_t(keys[size_t(i)].entry)]));
    items.swap(sorted);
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

int32_t CMULT::Get(const char* text) const {
    size_t slot = 0;
    int32_t i = Find(text, slot);
    return i >= 0 ? items[size_t(i)].value : 0;
}

int32_t CMULT::Total() const {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += items[size_t(i)].value;
    return sum;
}
