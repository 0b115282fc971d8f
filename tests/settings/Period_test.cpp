// SPDX-License-Identifier: GPL-3.0-or-later
// The contest period in the settings: its text form and its two keys in
// KORVANT.ini, which a station that never set a period never sees.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

namespace {

// The derived class gives these tests a suite name of their own, since TEST_F takes the suite name
// from the fixture.
class PeriodSettingsTest : public SettingsFixture {};

// What a save writes when just the call is set and the rest has its start values. [Options] comes
// last, so the round-trip test can append the period keys to this text to get its expected file.
const std::string NoPeriodFile = "[Language]\r\nEnglish=1\r\n"
                                 "[Folder]\r\nLog=\r\n"
                                 "[Define]\r\nCall=JA1ABC\r\nClass=Single-Op.\r\nName=\r\nMail=\r\n"
                                 "Equipments=\"\"\r\n"
                                 "[Options]\r\nCheckOver200=1\r\n";

} // namespace

// Pairs each text with the moment it must give; NoPeriodTime is the answer for everything that is
// refused. The accepted form is exactly "YYYY-MM-DD HH:MM", with blanks allowed around it.
TEST(PeriodTimeText, ReadsOnlyRealMomentsOfTheLogsYears) {
    struct Row {
        const char* Text;
        int64_t Moment;
    };
    // The first six rows are accepted: trimmed blanks, both inclusive ends of the range 1950 to
    // 2049, and two leap days. 2000 is a leap year because it divides by 400, while 2023 has no 29
    // February.
    const Row rows[] = {
        {"2023-11-25 00:00", PeriodTime(2023, 11, 25, 0, 0)},
        {"  2023-11-26 23:59\t", PeriodTime(2023, 11, 26, 23, 59)},
        {"1950-01-01 00:00", PeriodTime(1950, 1, 1, 0, 0)},
        {"2049-12-31 23:59", PeriodTime(2049, 12, 31, 23, 59)},
        {"2024-02-29 12:00", PeriodTime(2024, 2, 29, 12, 0)},
        {"2000-02-29 12:00", PeriodTime(2000, 2, 29, 12, 0)},
        {"", NoPeriodTime},
        {"2023-02-29 12:00", NoPeriodTime}, // no such day
        {"2023-04-31 12:00", NoPeriodTime},
        {"2023-13-01 12:00", NoPeriodTime},
        {"2023-00-10 12:00", NoPeriodTime},
        {"2023-11-00 12:00", NoPeriodTime},
        {"2023-11-25 24:00", NoPeriodTime},
        {"2023-11-25 12:60", NoPeriodTime},
        {"1949-12-31 23:59", NoPeriodTime}, // a two-digit log year cannot reach it
        {"2050-01-01 00:00", NoPeriodTime},
        {"2023-11-25", NoPeriodTime},
        {"2023-11-25 9:00", NoPeriodTime},
        {"2023/11/25 09:00", NoPeriodTime},
        {"2023-11-25T09:00", NoPeriodTime},
        {"2023-11-25 09:00:00", NoPeriodTime},
        {"2023-1a-25 09:00", NoPeriodTime},
        {"+023-11-25 09:00", NoPeriodTime},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(ParsePeriodTime(row.Text), row.Moment);
    }
    // Single digits are padded, 5 to "05" and 7 to "07", because the parser refuses short fields
    // such as "9:00".
    EXPECT_EQ(FormatPeriodTime(PeriodTime(2023, 11, 5, 9, 7)), "2023-11-05 09:07");
    EXPECT_EQ(FormatPeriodTime(NoPeriodTime), "");
}

TEST_F(PeriodSettingsTest, WithoutAPeriodTheFileIsAsBefore) {
    SysSet.Call = "JA1ABC";
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Ini(), NoPeriodFile);
    // Saving an existing file again leaves it byte for byte.
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Ini(), NoPeriodFile);
}

// Follows a period from memory to the file and back.
TEST_F(PeriodSettingsTest, PeriodRoundTrip) {
    SysSet.Call = "JA1ABC";
    SysSet.PeriodStart = PeriodTime(2023, 11, 25, 0, 0);
    SysSet.PeriodEnd = PeriodTime(2023, 11, 26, 23, 59);
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Ini(),
              NoPeriodFile + "PeriodStart=2023-11-25 00:00\r\nPeriodEnd=2023-11-26 23:59\r\n");

    // Without the reset the fields would still hold the saved period, and the checks after the
    // load would prove nothing.
    ResetSettings();
    EXPECT_EQ(SysSet.PeriodStart, NoPeriodTime);
    LoadSettings();
    EXPECT_EQ(SysSet.PeriodStart, PeriodTime(2023, 11, 25, 0, 0));
    EXPECT_EQ(SysSet.PeriodEnd, PeriodTime(2023, 11, 26, 23, 59));
}

// Once the keys are in the file, clearing the period empties them instead of removing them. A
// missing key would leave the value in memory alone at the next load, whereas an empty one resets
// it.
TEST_F(PeriodSettingsTest, ClearedPeriodIsStoredEmptyAndReadsAsNotSet) {
    SysSet.PeriodStart = PeriodTime(2023, 11, 25, 0, 0);
    SysSet.PeriodEnd = PeriodTime(2023, 11, 26, 23, 59);
    ASSERT_TRUE(SaveSettings());
    SysSet.PeriodStart = SysSet.PeriodEnd = NoPeriodTime;
    ASSERT_TRUE(SaveSettings());
    EXPECT_NE(Ini().find("[Options]\r\nCheckOver200=1\r\nPeriodStart=\r\nPeriodEnd=\r\n"),
              std::string::npos)
        << Ini();

    // The fields are moved away from NoPeriodTime so that the load itself has to put it back.
    SysSet.PeriodStart = SysSet.PeriodEnd = 1;
    LoadSettings();
    EXPECT_EQ(SysSet.PeriodStart, NoPeriodTime);
    EXPECT_EQ(SysSet.PeriodEnd, NoPeriodTime);
}

TEST_F(PeriodSettingsTest, UnreadableValueCountsAsNotSetAndMissingKeyKeepsTheValue) {
    // The lower-case key and the bare line feeds are accepted. Had periodstart not been matched,
    // the start would keep its 2020 value instead of becoming NoPeriodTime.
    Dir.Write("KORVANT.ini", "[Options]\nperiodstart=25 Nov 2023\nPeriodEnd=2023-11-26 23:59\n");
    SysSet.PeriodStart = PeriodTime(2020, 1, 1, 0, 0);
    LoadSettings();
    EXPECT_EQ(SysSet.PeriodStart, NoPeriodTime);
    EXPECT_EQ(SysSet.PeriodEnd, PeriodTime(2023, 11, 26, 23, 59));
    // A period text that cannot be read is dropped without a message box.
    EXPECT_TRUE(Presenter.Boxes.empty());

    Dir.Write("KORVANT.ini", "[Options]\nCheckOver200=1\n");
    SysSet.PeriodStart = PeriodTime(2020, 1, 1, 0, 0);
    LoadSettings();
    EXPECT_EQ(SysSet.PeriodStart, PeriodTime(2020, 1, 1, 0, 0));
}

// An unset side gets no key when the file has none yet, unlike a cleared side whose key already
// exists.
TEST_F(PeriodSettingsTest, OneSideAloneIsWrittenAlone) {
    SysSet.PeriodEnd = PeriodTime(2023, 11, 26, 23, 59);
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Ini().find("PeriodStart"), std::string::npos);
    EXPECT_NE(Ini().find("CheckOver200=1\r\nPeriodEnd=2023-11-26 23:59\r\n"), std::string::npos);
}
