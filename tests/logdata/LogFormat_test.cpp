// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/LogFormat.h"

#include <gtest/gtest.h>

#include "support/LogBuilder.h"

namespace {

TEST(CompareQsoTime, OrdersByFullYearThenDateThenTime) {
    struct Row {
        const char* name;
        QSOREC a, b;
        int sign; // of CompareQsoTime(a, b)
    } rows[] = {
        {"49 is 2049, after 1999", MakeQso("A", 49, 101, 0), MakeQso("B", 99, 1231, 0), +1},
        {"50 is 1950, before 2000", MakeQso("A", 50, 1231, 0), MakeQso("B", 0, 101, 0), -1},
        {"last day of a year before the next", MakeQso("A", 23, 1231, TimeOf(23, 59)),
         MakeQso("B", 24, 101, 0), -1},
        {"date before time", MakeQso("A", 24, 902, 0), MakeQso("B", 24, 901, TimeOf(23, 0)), +1},
        {"time", MakeQso("A", 24, 901, TimeOf(10, 0)), MakeQso("B", 24, 901, TimeOf(10, 0, 2)), -1},
        {"date compared unsigned", MakeQso("A", 24, 0xffff, 0), MakeQso("B", 24, 1, 0), +1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int r = CompareQsoTime(row.a, row.b);
        EXPECT_EQ((r > 0) - (r < 0), row.sign);
        int back = CompareQsoTime(row.b, row.a);
        EXPECT_EQ((back > 0) - (back < 0), -row.sign);
    }
}

TEST(CompareQsoTime, IgnoresSecondTimeAndCallsign) {
    QSOREC a = MakeQso("JA1AAA", 24, 901, 1234);
    QSOREC b = MakeQso("W1ZZZ", 24, 901, 1234, 1, 10);
    a.setTime2(100);
    b.setTime2(9000);
    EXPECT_EQ(CompareQsoTime(a, b), 0);
}

TEST(BandName, Table) {
    struct Row {
        int code;
        const char* name;
    } rows[] = {{0, ""},     {1, "1.9"},  {2, "3.5"}, {3, "3.8"},    {4, "7"},      {6, "14"},
                {8, "21"},   {10, "28"},  {11, "50"}, {17, "10.1G"}, {18, "10.4G"}, {24, "4630"},
                {25, "220"}, {26, "SAT"}, {27, ""},   {255, ""},     {-1, ""}};
    for (const Row& row : rows)
        EXPECT_STREQ(BandName(row.code), row.name) << "code " << row.code;
}

TEST(ModeName, FixedAndUserCodes) {
    LOGHEAD head;
    head.InitNew();
    head.setModeName(0, "MYMODE"); // six characters: no terminator inside the entry
    head.setModeName(2, "GAP");    // after the first empty entry: names nothing
    struct Row {
        int code;
        const char* name;
    } rows[] = {{0, ""},        {1, "CW"}, {5, "RTTY"}, {15, "A3A"}, {43, "PSK"}, {47, "MFSK"},
                {48, "MYMODE"}, {49, ""},  {50, ""},    {79, ""},    {80, ""},    {255, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(ModeName(head, row.code), row.name) << "code " << row.code;

    for (int k = 0; k < UserModeCount; ++k)
        head.setModeName(k, "U" + std::to_string(k));
    EXPECT_EQ(ModeName(head, 49), "U1");
    EXPECT_EQ(ModeName(head, 79), "U31");
    EXPECT_EQ(ModeName(head, 80), "");
}

TEST(LogFormat, SixteenCharacterCallKeepsItsTerminatorInsideTheRecord) {
    QSOREC r;
    r.raw.fill(0xff);
    r.setCall("JA1ABCDEFGHIJKLM");
    EXPECT_EQ(r.raw[23], 0);
    EXPECT_EQ(r.raw[24], 0xff); // the next field is not touched
    EXPECT_EQ(r.call(), "JA1ABCDEFGHIJKLM");
    r.setCall("JA1ABCDEFGHIJKLMN"); // one too many: cut
    EXPECT_EQ(r.call(), "JA1ABCDEFGHIJKLM");
}

TEST(LogFormat, MagicNeedsTheEndOfFileByte) {
    LOGHEAD head;
    head.InitNew();
    EXPECT_TRUE(head.HasMagic());
    head.raw[18] = 0; // "NAVRO DATA Ver1.00" and a zero byte
    EXPECT_FALSE(head.HasMagic());
}

// A text field is read up to its first zero byte or to its end, for fields of
// every size the record has, with the zero at every place and bytes of every
// kind before it; the bytes after the field are never part of the text.
TEST(LogFormat, TextFieldsEndAtTheirFirstZeroByteOrTheirEnd) {
    for (int size : {2, 6, 9, 17, 21}) {
        for (int zeroAt = 0; zeroAt <= size; ++zeroAt) {
            uint8_t bytes[40];
            for (int k = 0; k < 40; ++k)
                bytes[k] = uint8_t(k % 3 == 0 ? 0x81 : k % 3 == 1 ? 0x01 : 0x80 + k);
            if (zeroAt < size)
                bytes[zeroAt] = 0;
            // Zero bytes after the first one and after the field change nothing.
            if (zeroAt + 2 < size)
                bytes[zeroAt + 2] = 0;
            bytes[size + 1] = 0;
            std::string_view text = logfield::GetText(bytes, size);
            EXPECT_EQ(text.data(), reinterpret_cast<const char*>(bytes));
            EXPECT_EQ(text.size(), size_t(zeroAt)) << "size " << size << " zero at " << zeroAt;
        }
    }
}

} // namespace
