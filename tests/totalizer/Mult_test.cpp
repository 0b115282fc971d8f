// CMULT: the multiplier and callsign sets of the scoring pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "totalizer/Mult.h"

namespace {

std::vector<std::string> Texts(const CMULT& set) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < set.count; ++i)
        texts.push_back(set.At(i).text);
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
        EXPECT_TRUE(a.value > b.value || (a.value == b.value && a.text < b.text)) << b.text;
    }
}

} // namespace
