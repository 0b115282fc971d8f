// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/StationCheck.h"

#include <string>

#include <gtest/gtest.h>

// Both checks take the text as it stands: case does not matter, but blanks around it are refused,
// so a caller trims first.
TEST(StationCheckTest, ContinentIsOneOfTheSevenCodesInAnyCase) {
    for (const char* code : {"AF", "AN", "AS", "EU", "NA", "OC", "SA", "eu", "Oc", "aN"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(IsContinentCode(code));
    }
    // The last text starts with 82 60, a double-byte letter A, which does not count as the
    // single-byte one.
    for (const char* text :
         {"", "XX", " AS", "AS ", "A", "ASI", "ASIA", "A S", "JA", "\x82\x60S"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsContinentCode(text));
    }
    EXPECT_STREQ(ContinentCodeList, "AF AN AS EU NA OC SA");
}

TEST(StationCheckTest, StationCallsign) {
    for (const char* call : {"JA1ZZZ", "ja1zzz", "KH0/JA1ABC/P", "JA1ABC/3", "JA1-12345", "W1AW",
                             "VK9/JA1ABCDEFG", "J"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(IsStationCallsign(call));
    }
    // The limit is inclusive: a call of MaxStationCallLength characters passes, and one character
    // more is refused at the end of this test.
    EXPECT_TRUE(IsStationCallsign(std::string(MaxStationCallLength, 'A')));

    for (const char* call :
         {"", "JA1 ABC", " JA1ABC", "JA1ABC ", "JA1ABC\t", "/JA1ABC", "JA1ABC/", "JA1ABC//P", "/",
          "JA1\\ABC", "JA1.ABC", "JA1ABC\x83/P", "\x83\x5C", "JA1ABC\r\n"}) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(IsStationCallsign(call));
    }
    EXPECT_FALSE(IsStationCallsign(std::string(MaxStationCallLength + 1, 'A')));
}
