#include "totalizer/Mult.h"

#include <algorithm>
#include <utility>

namespace {

// Byte order, unsigned, a text that begins a longer one first: std::string's
// comparison does exactly this (char_traits<char> compares as unsigned char).
bool TextBefore(const CMULT::Entry& a, const CMULT::Entry& b) {
    return a.text < b.text;
}

bool ValueBefore(const CMULT::Entry& a, const CMULT::Entry& b) {
    if (a.value != b.value)
        return a.value > b.value;
    return a.text < b.text;
}

} // namespace

void CMULT::Clear() {
    std::vector<Entry>().swap(items);
    count = 0;
    capacity = 0;
}

void CMULT::Grow() {
    int32_t newCapacity = capacity == 0 ? 256 : capacity * 2;
    // Built aside and swapped in, so a failed allocation leaves the set as it was.
    std::vector<Entry> bigger(static_cast<size_t>(newCapacity));
    for (int32_t i = 0; i < count; ++i)
        bigger[size_t(i)] = std::move(items[size_t(i)]);
    items.swap(bigger);
    capacity = newCapacity;
}

int32_t CMULT::Find(const char* text) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[size_t(i)].text == text)
            return i;
    return -1;
}

void CMULT::Append(const char* text, int32_t value) {
    if (count >= capacity)
        Grow();
    Entry& e = items[size_t(count)];
    e.text = text;
    e.value = value;
    ++count;
}

bool CMULT::Add(const char* text) {
    int32_t i = Find(text);
    if (i >= 0) {
        ++items[size_t(i)].value;
        return false;
    }
    Append(text, 1);
    return true;
}

bool CMULT::Set(const char* text, int32_t value) {
    int32_t i = Find(text);
    if (i >= 0) {
        items[size_t(i)].value = value;
        return false;
    }
    Append(text, value);
    return true;
}

void CMULT::SortByText() {
    if (count < 2)
        return;
    std::sort(items.begin(), items.begin() + count, TextBefore);
}

void CMULT::SortByValue() {
    if (count < 2)
        return;
    std::sort(items.begin(), items.begin() + count, ValueBefore);
}

int32_t CMULT::Get(const char* text) const {
    int32_t i = Find(text);
    return i >= 0 ? items[size_t(i)].value : 0;
}

int32_t CMULT::Total() const {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += items[size_t(i)].value;
    return sum;
}
