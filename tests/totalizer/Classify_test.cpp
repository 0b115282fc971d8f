// SPDX-License-Identifier: GPL-3.0-or-later
// The callsign rules and the tagging of contest QSOs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "logdata/Country.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "totalizer/Classify.h"

// Heap allocations of this test program, counted while CountAllocations is set.
namespace {
bool CountAllocations = false;
int Allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    if (CountAllocations)
        ++Allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct CallCase {
    const char* call;
    bool expected;
};

TEST(Classify, IsJAStation) {
    const CallCase cases[] = {
        {"JA1ABC", true},
        {"JS3XYZ", true},
        {"7K4QQQ", true},
        {"8N1ABC", true},
        {"JA1ABC/P", true},
        {"W1AW/JA1", true},
        {"JR0AAA/3", true},
        {"JAABC", true},
        {"JD1ABC", false},
        {"JA1ABC/JD1", false},
        {"KH0/JA1ABC", false},
        {"JA1ABC/KH0", false},
        {"8J1RL", false},
        {"8J1RM", false},
        {"8J1RN", true},
        {"JT1ABC", false},
        {"7O1ABC", false},
        {"W1AW", false},
        {"J", false},
        {"", false},
        // A part without a final digit does not decide; the whole call does.
        {"JA1ABC/QRP", true},
        {"JA1ABC/MM", true},
        // A J part outside the ranges passes the decision on to the next part,
        // and with no part deciding, the whole call's prefix decides.
        {"JT1/JA1", true},
        {"JT1/JA1ABC", false},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(IsJAStation(c.call), c.expected);
    }
}

TEST(Classify, IsJAStationLooksAtTheFirst16CharactersOfACompoundCall) {
    // The decisive "KH0" part starts beyond the walk's limit, so the whole
    // call's own prefix decides.
    EXPECT_TRUE(IsJAStation("JA1ABCDEFGHIJKL/KH0"));
    EXPECT_FALSE(IsJAStation("JA1ABCDEFGHI/KH0"));
}

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(Classify, ApplyAreaSuffix) {
    const TextCase cases[] = {
        {"JA1ABC/3", "JA3ABC"},
        {"W1AW/4", "W4AW"},
        {"7K1XYZ/0", "7K0XYZ"},
        {"JA1ABC", "JA1ABC"},
        {"JA1ABC/P", "JA1ABC/P"},
        {"JA1ABC/33", "JA1ABC/33"},
        // Only from the second character on: a digit in front is no call area.
        {"2ABC/3", "2ABC/3"},
        {"/3", "/3"},
        {"A/3", "A/3"},
        {"A1/3", "A3"},
        {"KH0/JA1ABC/5", "KH0/JA5ABC"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        ApplyAreaSuffix(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(Classify, BaseCall) {
    const TextCase cases[] = {
        {"W1AW", "W1AW"},
        {"W1AW/4", "W4AW"},
        {"JA1ABC/KH0", "KH0"},
        {"QRP/W1AW", "W1AW"},
        {"5B4AAA", "5B4AAA"},
        {"KH0/JA1ABC", "KH0"},
        {"3D2ABC/P", "3D2ABC"},
        {"JA1ABC/P", "JA1ABC"},
        {"MM/W1AW", "W1AW"},
        {"W1AW/MM", "W1AW"},
        {"JA1ABC/3", "JA3ABC"},
        {"KAAA", "KAAA"},
        // Nothing but markers: the home call of the full call.
        {"QRP/MM", "QRP"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(BaseCall(c.input), c.expected);
    }
}

TEST(Classify, AreaDigit) {
    EXPECT_EQ(AreaDigit("JA1ABC/3"), '3');
    EXPECT_EQ(AreaDigit("7K1XYZ"), '1');
    EXPECT_EQ(AreaDigit("W1AW/4"), '4');
    EXPECT_EQ(AreaDigit("3D2ABC"), '2');
    EXPECT_EQ(AreaDigit("JA10AB"), '0'); // the last digit
    EXPECT_EQ(AreaDigit("JAABC"), '\0');
}

TEST(Classify, HomeCall) {
    const TextCase cases[] = {
        {"JA1ABC", "JA1ABC"},
        {"KH0/JA1ABC", "JA1ABC"},
        {"JA1ABC/KH0", "JA1ABC"},
        {"JA1ABC/P", "JA1ABC"},
        {"KH0/JA1ABC/P", "JA1ABC"},
        {"W1AW/KH6", "W1AW"},
        {"W1AW/4", "W1AW"},
        {"KH6/W1AW", "W1AW"},
        {"JA1ABC/QRP", "JA1ABC"},
        // Three or more parts: the longer last part may keep a '/'.
        {"W/K/JA1ABC/P", "JA1ABC/P"},
        {"KH0/KH2/JA1ABC", "JA1ABC"},
        {"VERYLONG/A/JA1ABC", "VERYLONG"},
        // The first part is taken from the first 16 characters only.
        {"ABCDEFGHIJKLMNOPQ/R", "ABCDEFGHIJKLMNOP"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(HomeCall(c.input), c.expected);
    }
}

TEST(Classify, LooksLikeCall) {
    const CallCase cases[] = {
        {"JA1ABC", true},
        {"7K1XYZ", true},
        {"W1AW", true},
        {"JA1ABC/P", true},
        {"3D2A", true},
        {"JA", false},
        {"QRP", false},
        {"1A1", false},
        {"12ABC", false},
        {"ABC1", false},
        {"MM", false},
        {"ABCDEFGHIJKLMNOPQ1R", false},
        {"ABCDEFGHIJKLMN1P", true},
        {"ABCDEFGHIJKLMNO1P", false},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(LooksLikeCall(c.call), c.expected);
    }
}

// ClassifyQso against the test prefix table and the station continent "AS".
class ClassifyQsoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SysSet = SYSSET{};
        SysSet.Continent = "AS";
        DxccTable.LoadTable(KORVANT_TEST_DATA "/ARRL-test.DX");
        ASSERT_GT(DxccTable.GetEntityCount(), 0);
    }
    void TearDown() override {
        DxccTable.ClearTable();
        SysSet = SYSSET{};
    }

    static QSOREC Qso(const char* call, const char* opt1, const char* opt2,
                      const char* rcvd = "59945") {
        QSOREC rec = MakeQso(call, 24, 106, TimeOf(1, 0));
        rec.setRcvd(rcvd);
        rec.setOPT1(opt1);
        rec.setOPT2(opt2);
        return rec;
    }
};

struct TagCase {
    const char* call;
    const char* opt1; // as the log holds it
    const char* opt2;
    const char* points;
    const char* multiplier;
    const char* continent;
};

TEST_F(ClassifyQsoTest, TagsPointsMultiplierAndContinent) {
    const TagCase cases[] = {
        {"JA1ABC", "", "", "2", "JA1", ""},
        {"JA1ABC", "", "AS", "2", "JA1", "AS"},
        {"JA1ABC/3", "JA", "AS", "2", "JA3", "AS"},
        {"7K1XYZ", "", "", "2", "JA1", ""},
        {"JAABC", "", "", "2", "JA", ""},
        {"W1AW", "", "NA", "3", "W1", "NA"},
        {"W1AW/4", "", "NA", "3", "W4", "NA"},
        {"VE3ABC", "", "", "2", "VE3", "NA"},
        {"VK2XX", "VK", "OC", "3", "VK2", "OC"},
        {"KAAA", "", "NA", "3", "W", "NA"},
        {"DL1ABC", "", "EU", "3", "DL", "EU"},
        // The points come from the log's continent, before the table rewrites it.
        {"DL1ABC", "", "AS", "2", "DL", "EU"},
        {"KH0/JA1ABC", "", "AS", "2", "KH0", "OC"},
        {"JA1ABC/KH0", "", "AS", "2", "KH0", "OC"},
        {"JD1ABC", "", "AS", "2", "JD1", "AS"},
        // Station in Japan by its prefix, but a special-event call goes to the table.
        {"8J1RL", "8J1", "AS", "2", "8J1", "AS"},
        // Texts with '?' and unknown calls keep what the log holds.
        {"QQ1AB", "", "EU", "3", "Mystery", "EU"},
        {"XX1AB", "XX", "SA", "3", "XX", "EU"},
        {"5B4AAA", "5B", "AS", "2", "5B", "AS"},
        {"5B4AAA", "", "", "2", "", ""},
        // An entity name is cut to 8 characters.
        {"ZZ1AB", "", "EU", "3", "LongEnti", "EU"},
        // A log's own "W" gets its area digit as well.
        {"5B4AAA", "W", "", "2", "W4", ""},
        // A mark of the program in the log is no multiplier: the QSO stays
        // unclassified instead of passing as one already marked.
        {"5B4AAA", "*DUP*", "AS", "2", "", "AS"},
        {"XX1AB", "*INV*", "SA", "3", "", "EU"},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.opt1 + " " + c.opt2);
        QSOREC rec = Qso(c.call, c.opt1, c.opt2);
        uint32_t invalid = 0;
        ClassifyQso(rec, invalid);
        EXPECT_EQ(rec.points(), c.points);
        EXPECT_EQ(rec.OPT1(), c.multiplier);
        EXPECT_EQ(rec.OPT2(), c.continent);
        EXPECT_EQ(rec.rcvd(), "59945");
        EXPECT_EQ(invalid, 0u);
    }
}

TEST_F(ClassifyQsoTest, WithoutAPrefixTableTheLogsTextsStayAndAreasStillApply) {
    DxccTable.ClearTable();
    const TagCase cases[] = {
        {"DL1ABC", "DL", "EU", "3", "DL", "EU"},  {"W1AW/4", "W", "NA", "3", "W4", "NA"},
        {"VE3ABC", "VE", "NA", "3", "VE3", "NA"}, {"VK2XX", "VK", "", "2", "VK2", ""},
        {"KAAA", "W", "NA", "3", "W", "NA"},      {"JA1ABC", "", "", "2", "JA1", ""},
        {"DL1ABC", "*DUP*", "EU", "3", "", "EU"},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.call);
        QSOREC rec = Qso(c.call, c.opt1, c.opt2);
        uint32_t invalid = 0;
        ClassifyQso(rec, invalid);
        EXPECT_EQ(rec.points(), c.points);
        EXPECT_EQ(rec.OPT1(), c.multiplier);
        EXPECT_EQ(rec.OPT2(), c.continent);
    }
}

TEST_F(ClassifyQsoTest, ReceivedReportIsCheckedAndNormalized) {
    const struct {
        const char* rcvd;
        bool valid;
        const char* stored;
    } cases[] = {
        {"599", false, "599"},     {"599200", false, "599200"},   {"599151", false, "599151"},
        {"59A45", false, "59A45"}, {"5991234", false, "5991234"}, {"", false, ""},
        {"5995", true, "59905"},   {"599045", true, "59945"},     {"599150", true, "599150"},
        {"59925", true, "59925"},  {"599100", true, "599100"},    {"5990", true, "59900"},
    };
    uint32_t invalid = 0;
    uint32_t expectedInvalid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rcvd);
        QSOREC rec = Qso("W1AW", "", "NA", c.rcvd);
        ClassifyQso(rec, invalid);
        if (!c.valid)
            ++expectedInvalid;
        EXPECT_EQ(invalid, expectedInvalid);
        EXPECT_EQ(rec.rcvd(), c.stored);
        EXPECT_EQ(rec.points(), c.valid ? "3" : "0");
        EXPECT_EQ(rec.OPT1(), c.valid ? "W1" : "*INV*");
        EXPECT_EQ(rec.OPT2(), "NA");
    }
}

TEST_F(ClassifyQsoTest, AnInvalidReportMarksAStationInJapanToo) {
    QSOREC rec = Qso("JA1ABC", "", "", "59");
    uint32_t invalid = 5;
    ClassifyQso(rec, invalid);
    EXPECT_EQ(invalid, 6u);
    EXPECT_EQ(rec.points(), "0");
    EXPECT_EQ(rec.OPT1(), "*INV*");
}

TEST_F(ClassifyQsoTest, OtherStationContinentSettingDecidesPoints) {
    SysSet.Continent = "EU";
    QSOREC rec = Qso("DL1ABC", "", "EU");
    uint32_t invalid = 0;
    ClassifyQso(rec, invalid);
    EXPECT_EQ(rec.points(), "2");
    rec = Qso("JA1ABC", "", "AS");
    ClassifyQso(rec, invalid);
    EXPECT_EQ(rec.points(), "3");
}

TEST_F(ClassifyQsoTest, BytesOutsideTheTaggedFieldsAreCarried) {
    QSOREC rec = Qso("W1AW", "", "NA");
    for (int i = 70; i < 121; ++i)
        rec.raw[size_t(i)] = uint8_t(i);
    for (int i = 123; i < 238; ++i)
        rec.raw[size_t(i)] = uint8_t(i);
    QSOREC before = rec;
    uint32_t invalid = 0;
    ClassifyQso(rec, invalid);
    for (int i = 0; i < RecordSize; ++i) {
        bool tagged = (i >= QSOREC::PointsAt && i < QSOREC::PointsAt + QSOREC::PointsSize) ||
                      (i >= QSOREC::Opt1At && i < QSOREC::Opt1At + QSOREC::Opt1Size) ||
                      (i >= QSOREC::Opt2At && i < QSOREC::Opt2At + QSOREC::Opt2Size);
        if (!tagged) {
            ASSERT_EQ(rec.raw[size_t(i)], before.raw[size_t(i)]) << "byte " << i;
        }
    }
}

// A work log is tagged QSO by QSO: the tagging works beside the record,
// whatever the call, up to a call that fills its whole field.
TEST_F(ClassifyQsoTest, TaggingTakesNothingFromTheHeap) {
    const char* const calls[] = {"W1AWXXXXXXXXXXXX", "JA1ABC/KH0/QRPXX", "KH0/JA1ABCDEFGHI",
                                 "W1AW/4ABCDEFGH/4", "VE3ABCDEFGHIJKLM", "QRP/MM/QRP/MM/QR",
                                 "DL1ABC",           "JA1ABC/3"};
    std::vector<QSOREC> records;
    for (const char* call : calls)
        records.push_back(Qso(call, "", "EU"));
    QSOREC full = Qso("", "", "EU", "59");
    for (int i = 0; i < QSOREC::CallSize; ++i)
        full.raw[size_t(QSOREC::CallAt + i)] = uint8_t(i == 3 ? '/' : 'K' + i % 3);
    records.push_back(full);
    uint32_t invalid = 0;
    Allocations = 0;
    CountAllocations = true;
    for (QSOREC& rec : records)
        ClassifyQso(rec, invalid);
    CountAllocations = false;
    EXPECT_EQ(Allocations, 0);
    EXPECT_EQ(invalid, 1u);
    EXPECT_EQ(records[0].OPT1(), "W1");
    EXPECT_EQ(records[2].OPT1(), "KH0");
    EXPECT_EQ(records[4].OPT1(), "VE3");
    EXPECT_EQ(records[7].OPT1(), "JA3");
    EXPECT_EQ(records.back().OPT1(), "*INV*");
}

} // namespace
