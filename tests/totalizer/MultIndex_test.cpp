// SPDX-License-Identifier: GPL-3.0-or-later
// CMULT finds its texts through a hash index; here it is held against a plain
// list searched from the first entry, on long random sequences of every
// operation: same results, same values, same entries in the same order, the
// same capacity.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "totalizer/Mult.h"

namespace {

// The set as a list in insertion order, searched linearly.
class PlainSet {
  public:
    bool Add(const std::string& text) {
        for (auto& e : Entries)
            if (e.first == text) {
                ++e.second;
                return false;
            }
        Append(text, 1);
        return true;
    }
    bool Set(const std::string& text, int32_t value) {
        for (auto& e : Entries)
            if (e.first == text) {
                e.second = value;
                return false;
            }
        Append(text, value);
        return true;
    }
    int32_t Get(const std::string& text) const {
        for (const auto& e : Entries)
            if (e.first == text)
                return e.second;
        return 0;
    }
    int32_t Total() const {
        int32_t sum = 0;
        for (const auto& e : Entries)
            sum += e.second;
        return sum;
    }
    void SortByText() {
        std::sort(Entries.begin(), Entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    void SortByValue() {
        std::sort(Entries.begin(), Entries.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    }
    void Clear() {
        Entries.clear();
        Capacity = 0;
    }

    std::vector<std::pair<std::string, int32_t>> Entries;
    int32_t Capacity = 0;

  private:
    void Append(const std::string& text, int32_t value) {
        if (int32_t(Entries.size()) >= Capacity)
            Capacity = Capacity ? Capacity * 2 : 256;
        Entries.emplace_back(text, value);
    }
};

void ExpectSame(const CMULT& set, const PlainSet& plain, int step) {
    ASSERT_EQ(set.count, int32_t(plain.Entries.size())) << "step " << step;
    ASSERT_EQ(set.GetCapacity(), plain.Capacity) << "step " << step;
    for (int32_t i = 0; i < set.count; ++i) {
        ASSERT_EQ(set.At(i).text, plain.Entries[size_t(i)].first)
            << "step " << step << " entry " << i;
        ASSERT_EQ(set.At(i).value, plain.Entries[size_t(i)].second)
            << "step " << step << " entry " << i;
    }
}

// Callsign-like texts from a small pool, so that most operations meet texts
// already there; with letter case, the empty text, Shift-JIS bytes and texts
// that begin one another.
std::string PickText(std::mt19937& rnd, int pool) {
    const int n = int(rnd() % unsigned(pool));
    // Texts that share their first eight bytes and differ after them, and an
    // eight-byte text that begins longer ones.
    static const char* const Prefixes[] = {"JA",       "ja", "W",  "JA1",      "",
                                           "\x82\xa0", "7K", "VK", "KH0/JA1A", "KH0/JA1"};
    std::string text = Prefixes[n % 10];
    if (n >= 10)
        text += std::to_string(n / 10);
    if (n % 5 == 0)
        text += "/P";
    return text;
}

} // namespace

TEST(MultIndexTest, RandomOperationsGiveThePlainListsResults) {
    for (const int pool : {20, 600, 5000}) {
        SCOPED_TRACE("pool " + std::to_string(pool));
        std::mt19937 rnd{static_cast<unsigned>(pool)};
        CMULT set;
        PlainSet plain;
        for (int step = 0; step < 30000; ++step) {
            const std::string text = PickText(rnd, pool);
            const unsigned op = rnd() % 1000;
            if (op < 700) {
                ASSERT_EQ(set.Add(text.c_str()), plain.Add(text)) << "step " << step;
            } else if (op < 850) {
                const int32_t value = int32_t(rnd() % 7) - 2;
                ASSERT_EQ(set.Set(text.c_str(), value), plain.Set(text, value)) << "step " << step;
            } else if (op < 990) {
                ASSERT_EQ(set.Get(text.c_str()), plain.Get(text)) << "step " << step;
            } else if (op < 994) {
                set.SortByText();
                plain.SortByText();
            } else if (op < 998) {
                set.SortByValue();
                plain.SortByValue();
            } else if (op < 999) {
                ASSERT_EQ(set.Total(), plain.Total());
            } else if (rnd() % 4 == 0) {
                set.Clear();
                plain.Clear();
            }
            if (step % 997 == 0 || op >= 990)
                ExpectSame(set, plain, step);
        }
        ExpectSame(set, plain, -1);
        // After sorts, every text is still found where it now stands.
        for (const auto& entry : plain.Entries)
            ASSERT_EQ(set.Get(entry.first.c_str()), entry.second);
    }
}

// A band of a big contest: thousands of worked callsigns, every one found again.
TEST(MultIndexTest, ThousandsOfCallsignsAreEachFoundOnce) {
    CMULT set;
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(set.Add(("JA" + std::to_string(i)).c_str()));
    EXPECT_EQ(set.GetCapacity(), 32768);
    for (int i = 0; i < 20000; ++i)
        ASSERT_FALSE(set.Add(("JA" + std::to_string(i)).c_str()));
    EXPECT_EQ(set.Total(), 40000);
    EXPECT_EQ(set.Get("JA19999"), 2);
    EXPECT_EQ(set.Get("JA20000"), 0);
    EXPECT_EQ(set.At(12345).text, "JA12345");
}
