// SPDX-License-Identifier: GPL-3.0-or-later
// CMULT: the multiplier and callsign sets of the scoring pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "totalizer/Mult.h"

namespace {

std::vector<std::string> Texts(const CMULT& set) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < set.count; ++i)
        texts.emplace_back(set.At(i).text);
    return texts;
}

TEST(Mult, AddCountsOccurrencesAndGetReadsThem) {
    CMULT set;
    EXPECT_TRUE(set.Add("JA1"));
    EXPECT_EQ(set.Get("JA1"), 1);
    EXPECT_FALSE(set.Add("JA1"));
    EXPECT_EQ(set.Get("JA1"), 2);
    EXPECT_EQ(set.Get("JA2"), 0);
    EXPECT_EQ(set.count, 1);
}

TEST(Mult, TextsDifferingInLetterCaseAreTwoEntries) {
    CMULT set;
    EXPECT_TRUE(set.Add("W1"));
    EXPECT_TRUE(set.Add("w1"));
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.Get("W1"), 1);
    EXPECT_EQ(set.Get("w1"), 1);
}

TEST(Mult, GrowsFrom256To512KeepingEveryEntryInOrder) {
    CMULT set;
    EXPECT_EQ(set.GetCapacity(), 0);
    for (int i = 0; i < 256; ++i)
        set.Set(("C" + std::to_string(i)).c_str(), i * 3);
    EXPECT_EQ(set.GetCapacity(), 256);
    EXPECT_TRUE(set.Add("C256"));
    EXPECT_EQ(set.GetCapacity(), 512);
    ASSERT_EQ(set.count, 257);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(set.At(i).text, "C" + std::to_string(i));
        ASSERT_EQ(set.At(i).value, i * 3);
    }
    EXPECT_EQ(set.At(256).text, "C256");
    EXPECT_EQ(set.At(256).value, 1);
}

TEST(Mult, SetReplacesAnExistingValueOrAppends) {
    CMULT set;
    set.Set("X", 3);
    EXPECT_FALSE(set.Set("X", 7));
    EXPECT_EQ(set.Get("X"), 7);
    EXPECT_TRUE(set.Set("Y", 7));
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"X", "Y"}));
}

TEST(Mult, SortByTextIsUnsignedByteOrderWithPrefixesFirst) {
    CMULT set;
    for (const char* t : {"JA2", "\x81\x40", "JA10", "3D2", "JA1", "Z"})
        set.Add(t);
    set.SortByText();
    // A Shift-JIS lead byte (81 hex) is above every ASCII byte.
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"3D2", "JA1", "JA10", "JA2", "Z", "\x81\x40"}));
}

TEST(Mult, SortByValueIsDescendingWithTextsBreakingTies) {
    CMULT set;
    set.Set("C", 2);
    set.Set("A", 2);
    set.Set("B", 5);
    set.SortByValue();
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(set.Get("B"), 5); // entries keep their values through a sort
}

// Large sets are sorted another way than small ones: both must give the
// order of the plain comparison, on texts that share their first eight bytes,
// are the beginnings of others, carry bytes above 7F hex, and on values of
// every sign and size.
TEST(Mult, LargeSetsSortAsThePlainComparisonDoes) {
    auto byteLess = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    };
    for (int size : {5000, 32767, 32768, 40000}) { // both sides of the radix sort's threshold
        SCOPED_TRACE(size);
        uint32_t seed = uint32_t(size);
        auto next = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        // The last stems make texts on both sides of what an entry holds
        // in itself.
        const std::string stems[] = {"JA1",          "JA1ABCDE",    "JA1ABCDEF",        "W",
                                     "\x81\x40\x82", "DL0ABCDEFGH", "KH0/JA1ABCDEFGHIJ"};
        std::vector<std::pair<std::string, int32_t>> entries;
        CMULT byText, byValue;
        while (int(entries.size()) < size) {
            std::string text = stems[next(7)];
            const uint32_t tail = next(5);
            for (uint32_t k = 0; k < tail; ++k)
                text += char(next(4) == 0 ? 0x80 + next(0x7F) : 'A' + next(26));
            const int32_t values[] = {
                1, 2, 3, int32_t(next(100000)), -int32_t(next(5)), INT32_MAX, INT32_MIN};
            const int32_t value = values[next(7)];
            if (!byText.Set(text, value))
                continue; // each text once
            byValue.Set(text, value);
            entries.emplace_back(text, value);
        }
        byText.SortByText();
        byValue.SortByValue();
        std::vector<std::pair<std::string, int32_t>> want = entries;
        std::sort(want.begin(), want.end(),
                  [&](const auto& a, const auto& b) { return byteLess(a.first, b.first); });
        for (int32_t i = 0; i < byText.count; ++i)
            ASSERT_EQ(byText.At(i).text, want[size_t(i)].first) << "by text, entry " << i;
        std::sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : byteLess(a.first, b.first);
        });
        for (int32_t i = 0; i < byValue.count; ++i) {
            ASSERT_EQ(byValue.At(i).text, want[size_t(i)].first) << "by value, entry " << i;
            ASSERT_EQ(byValue.At(i).value, want[size_t(i)].second) << "by value, entry " << i;
        }
        // The index finds every entry at its new place.
        for (const auto& [text, value] : entries)
            ASSERT_EQ(byValue.Get(text), value);
    }
}

// An entry's text, short or long, copied, moved and replaced keeps its bytes.
TEST(Mult, EntryTextsOfEveryLengthKeepTheirBytes) {
    for (size_t n :
         {size_t(0), size_t(1), CSetText::InlineSize, CSetText::InlineSize + 1, size_t(300)}) {
        SCOPED_TRACE(n);
        std::string bytes;
        for (size_t k = 0; k < n; ++k)
            bytes += char(k * 37 + 1); // the longest with a NUL byte among them
        CSetText text(bytes);
        EXPECT_TRUE(text == bytes);
        CSetText copy(text);
        CSetText moved(std::move(text));
        EXPECT_TRUE(text == ""); // NOLINT(bugprone-use-after-move): a moved text is empty
        EXPECT_TRUE(copy == bytes);
        EXPECT_TRUE(moved == bytes);
        copy = moved;
        moved.Assign("JA1ABC");
        text = std::move(copy);
        EXPECT_TRUE(text == bytes);
        EXPECT_TRUE(moved == "JA1ABC");
        EXPECT_EQ(moved.size(), 6u);
    }
}

TEST(Mult, TotalSumsTheValues) {
    CMULT set;
    EXPECT_EQ(set.Total(), 0);
    set.Add("A");
    set.Add("A");
    set.Set("B", 40);
    EXPECT_EQ(set.Total(), 42);
}

TEST(Mult, ClearReturnsTheSetToNewAndItCanBeFilledAgain) {
    CMULT set;
    set.SortByText();
    set.SortByValue();
    set.Clear();
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.GetCapacity(), 0);

    set.Add("JA1");
    set.Add("JA2");
    set.Clear();
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.GetCapacity(), 0);
    EXPECT_EQ(set.Get("JA1"), 0);
    EXPECT_TRUE(set.Add("JA1"));
    EXPECT_EQ(set.Get("JA1"), 1);
}

// Texts of every length up to 40 bytes that differ in one byte only, at the
// start, in the middle or at the end, some of them with Shift-JIS bytes: each
// is its own entry, found again with its count, and the sorts give byte order
// across the eighth byte.
TEST(Mult, TextsOfEveryLengthDifferingInOneByteStayApart) {
    std::vector<std::string> texts;
    for (size_t n = 1; n <= 40; ++n)
        for (size_t at : {size_t(0), n / 2, n - 1})
            for (char c : {'A', 'B', '\x81', '\xFC'}) {
                std::string t(n, 'J');
                t[at] = c;
                texts.push_back(t);
            }
    texts.push_back("");
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    ASSERT_GT(texts.size(), 400u); // a set as large as a band's callsigns is sorted otherwise

    CMULT set;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t k = 0; k <= i % 3; ++k)
            set.Add(texts[texts.size() - 1 - i]);
    ASSERT_EQ(set.GetCount(), int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(set.Get(texts[texts.size() - 1 - i]), int32_t(i % 3 + 1)) << texts[i];
    EXPECT_EQ(set.Get(std::string(41, 'J')), 0);
    EXPECT_EQ(set.Get("JJJJJJJJJ"), 0);

    set.SortByText();
    EXPECT_EQ(Texts(set), texts);
    set.SortByValue();
    for (int32_t i = 1; i < set.GetCount(); ++i) {
        const CMULT::Entry& a = set.At(i - 1);
        const CMULT::Entry& b = set.At(i);
        EXPECT_TRUE(a.value > b.value || (a.value == b.value && a.text.View() < b.text.View()))
            << b.text.View();
    }
}

} // namespace
