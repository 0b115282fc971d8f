// SPDX-License-Identifier: GPL-3.0-or-later
// The Cabrillo log of a small contest log, byte for byte against
// tests/data/cabrillo/JA1ZZZ.log (its CREATED-BY line carries "@VERSION@" in
// place of the program's version). KORVANT_UPDATE_GOLDEN=1 writes the actual
// log there instead, for review.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "formats/CabrilloWriter.h"
#include "reports/Reports.h"
#include "reports/ReportsFixture.h"
#include "support/Golden.h"

namespace {

// Checks the Cabrillo text written for a contest log: the whole file against a stored one, QSO
// lines column by column, and the messages shown when dates are impossible or the target cannot be
// written. The file tests follow one path: the fixture fills in the station data, Add() puts QSOs
// into the work log, Run() processes them, and WriteCabrillo writes the file that Cabrillo() reads
// back. CabrilloPath is empty until Run() has been called. Tests of a single line skip this path
// and hand a record straight to CabrilloQsoLine.
const std::string GoldenPath = std::string(KORVANT_TEST_DATA) + "/cabrillo/JA1ZZZ.log";
const std::string VersionMark = "@VERSION@";

// Puts the program's version in place of the first mark. Text without a mark is returned
// unchanged; the check is needed because replace() at npos would throw std::out_of_range.
std::string WithVersion(std::string text) {
    size_t at = text.find(VersionMark);
    if (at != std::string::npos)
        text.replace(at, VersionMark.size(), KORVANT_VERSION);
    return text;
}

class CabrilloTest : public ReportsTest {
  protected:
    // The base SetUp has to be called here, since GoogleTest runs only the most derived one. The
    // station data is set after it, and some tests overwrite parts of it before Run().
    void SetUp() override {
        ReportsTest::SetUp();
        SysSet.Class = "Single-Op.";
        SysSet.Name = "Ichiro Suzuki";
        SysSet.Mail = "ja1zzz@example.jp";
        // The second line holds Shift-JIS text; 83 5C has the backslash code as its second byte.
        SysSet.Equipments = "FT-991A 50W\r\n\x83\x5C\x83\x74\x83\x67 GP antenna\r\n";
    }
    std::string Cabrillo() const { return Dir.Read("JA1ZZZ.log"); }
};

} // namespace

TEST_F(CabrilloTest, LogOfSampleMatchesExpectedFile) {
    Add(Q(B40, 1124, 23, 2, "JA2AAA", "59945", "59962", "2", "JA2"));
    Add(Q(B40, 1124, 23, 12, "JA2AAA", "59945", "59962", "2", "JA2")); // duplicate
    Add(Q(B20, 1125, 0, 31, "w6xyz", "59945", "59977", "3", "W6"));    // logged in lower case
    Add(Q(B20, 1125, 1, 22, "UA9XYZ", "59945", "59", "0", "*INV*"));   // invalid exchange
    Add(Q(B20, 1125, 1, 30, "VK9/JA1ABCDEFG", "59945", "59931", "3", "VK9"));
    Add(Q(B15, 1125, 3, 0, "BV2AA", "59945", "59950", "2", "BV"));
    Add(Q(B10, 1125, 4, 12, "KH0/JA1ABC", "59945", "59930", "2", "KH0"));
    Add(Q(B80, 1125, 10, 50, "JA0QRP", "59945", "599100", "2", "JA0"));
    // Matches the one QSO marked *INV* above.
    Contest.InvalidCount = 1;
    ASSERT_TRUE(Run());
    ASSERT_EQ(CabrilloPath(Contest), Dir.File("JA1ZZZ.log"));
    ASSERT_TRUE(WriteCabrillo(Contest, CabrilloPath(Contest)));
    EXPECT_TRUE(Boxes.Boxes.empty());

    const std::string actual = Cabrillo();
    if (UpdateGoldenRequested()) {
        std::string stored = actual;
        // Swaps the first occurrence of the version for the mark, the reverse of WithVersion, so
        // the stored file stays valid when the version changes.
        stored.replace(stored.find(KORVANT_VERSION), std::strlen(KORVANT_VERSION), VersionMark);
        TempDir::WriteFile(GoldenPath, stored);
        // An update run ends here: it compares nothing and leaves the score unchecked.
        return;
    }
    const std::string expected = WithVersion(TempDir::ReadFile(GoldenPath));
    ASSERT_FALSE(expected.empty()) << "missing " << GoldenPath;
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
    // Checked apart from the stored file, so that a log refreshed with a score other than the
    // contest's still fails on the next ordinary run.
    EXPECT_NE(actual.find("CLAIMED-SCORE: " + std::to_string(Contest.Score()) + "\r\n"),
              std::string::npos);
}

TEST_F(CabrilloTest, QsoLineFieldsSitInTheTemplatesColumns) {
    Qso q = Q(B20, 1125, 9, 5, "DL1ABC", "59945", "59935", "3", "DL");
    // Year byte 99 gives 1999 in the line. The own call is passed in lower case below to show that
    // the line holds it in capitals.
    q.Year = 99;
    const std::string line = CabrilloQsoLine(q.Record(), "ja1zzz");
    // Columns counted from 1: freq 6-10, mode 12-13, date 15-24, time 26-29,
    // sent call 31-43, RST 45-47, number 49-54, received call 56-68, RST 70-72,
    // number from 74 on.
    EXPECT_EQ(line, "QSO: 14000 RY 1999-11-25 0905 JA1ZZZ        599 45     DL1ABC        599 35");
    EXPECT_EQ(line.substr(5, 5), "14000");
    EXPECT_EQ(line.substr(30, 6), "JA1ZZZ");
    EXPECT_EQ(line.substr(55, 6), "DL1ABC");
    EXPECT_EQ(line.substr(73), "35");

    const uint8_t bands[] = {B80, B40, B15, B10};
    const char* const edges[] = {" 3500", " 7000", "21000", "28000"};
    for (int i = 0; i < 4; ++i) {
        // Only the band changes, so the frequency column follows from it: the lower edge in kHz,
        // right-aligned in five places, as in " 3500" for 80 m.
        q.Band = bands[i];
        EXPECT_EQ(CabrilloQsoLine(q.Record(), "JA1ZZZ").substr(5, 5), edges[i]);
    }
}

TEST_F(CabrilloTest, EntryClassGivesTheCategories) {
    struct Row {
        const char* Class;
        const char* Operator;
        bool Listener;
    };
    // The class is matched without regard to case or punctuation: "multi op" counts like
    // "Multi-Op.". The empty string and the unrecognised Shift-JIS text fall back to SINGLE-OP,
    // and a listener class keeps SINGLE-OP as well.
    const Row rows[] = {
        {"Single-Op.", "SINGLE-OP", false},
        {"Multi-Op.", "MULTI-OP", false},
        {"multi op", "MULTI-OP", false},
        {"SWL", "SINGLE-OP", true},
        {"", "SINGLE-OP", false},
        {"\x83\x56\x83\x93\x83\x4F\x83\x8B", "SINGLE-OP", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Class);
        EXPECT_STREQ(CabrilloOperatorCategory(row.Class), row.Operator);
        EXPECT_EQ(IsListenerClass(row.Class), row.Listener);
    }

    SysSet.Class = "SWL";
    ASSERT_TRUE(Run());
    ASSERT_TRUE(WriteCabrillo(Contest, CabrilloPath(Contest)));
    // The expected text spans three lines, so it also fixes their order. The transmitter line
    // appears here for the listener; the log of a single operator in the next test has none.
    EXPECT_NE(Cabrillo().find("CATEGORY-OPERATOR: SINGLE-OP\r\nCATEGORY-TRANSMITTER: SWL\r\n"
                              "CATEGORY-BAND: ALL\r\n"),
              std::string::npos)
        << Cabrillo();
}

TEST_F(CabrilloTest, EmptyWorkLogAndEmptyStationData) {
    SysSet.Name.clear();
    SysSet.Mail.clear();
    SysSet.Equipments.clear();
    ASSERT_TRUE(Run());
    ASSERT_TRUE(WriteCabrillo(Contest, CabrilloPath(Contest)));
    // Empty station data leaves NAME: and EMAIL: as bare tags with no blank after the colon, while
    // cleared equipment gives no line at all.
    EXPECT_EQ(Cabrillo(),
              WithVersion("START-OF-LOG: 3.0\r\nCONTEST: BELKO-RTTY\r\nCALLSIGN: JA1ZZZ\r\n"
                          "CATEGORY-OPERATOR: SINGLE-OP\r\nCATEGORY-BAND: ALL\r\n"
                          "CATEGORY-MODE: RTTY\r\nCLAIMED-SCORE: 0\r\nNAME:\r\nEMAIL:\r\n"
                          "CREATED-BY: KORVANT @VERSION@\r\nEND-OF-LOG:\r\n"));
}

TEST_F(CabrilloTest, NoPathBeforeTheFirstPass) {
    EXPECT_EQ(CabrilloPath(Contest), "");
}

// Error paths.

TEST_F(CabrilloTest, ReadOnlyTargetIsReportedAndKeepsItsContent) {
    ASSERT_TRUE(Run());
    Dir.Write("JA1ZZZ.log", "old");
    ASSERT_EQ(chmod(Dir.File("JA1ZZZ.log").c_str(), 0444), 0);
    EXPECT_FALSE(WriteCabrillo(Contest, Dir.File("JA1ZZZ.log")));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find(Dir.File("JA1ZZZ.log")), std::string::npos);
    EXPECT_EQ(Cabrillo(), "old");
}

TEST_F(CabrilloTest, MissingFolderIsReported) {
    ASSERT_TRUE(Run());
    EXPECT_FALSE(WriteCabrillo(Contest, Dir.File("no/such/folder/JA1ZZZ.log")));
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
}

// Readers split a QSO line on white space: every line must give all eleven
// columns, whatever field of the record is empty or damaged.
TEST_F(CabrilloTest, QsoLineHasEveryColumnWhenFieldsAreMissing) {
    // Reading with >> treats a run of blanks as one separator, so an empty field would vanish and
    // shift the columns after it; the count of 11 below catches that.
    auto columns = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string column; in >> column;)
            out.push_back(column);
        return out;
    };
    struct Row {
        const char* Name;
        const char* Call;
        const char* Sent;
        const char* Rcvd;
        const char* Expected; // the columns from the station's call on
    };
    // A report is split after its third character and each part is then tidied: blanks at the ends
    // go, a blank or tab inside becomes an underscore, and an empty part becomes a dash. So
    // "5\t99\r\n" splits into "5\t9" and "9\r\n" and gives 5_9 and 9, while "59 9 1" gives 59 and
    // 9_1.
    const Row rows[] = {
        {"all fields", "DL1ABC", "59945", "59935", "JA1ZZZ 599 45 DL1ABC 599 35"},
        {"no age received", "DL1ABC", "59945", "599", "JA1ZZZ 599 45 DL1ABC 599 -"},
        {"short received RST", "DL1ABC", "59945", "59", "JA1ZZZ 599 45 DL1ABC 59 -"},
        {"nothing received", "DL1ABC", "59945", "", "JA1ZZZ 599 45 DL1ABC - -"},
        {"nothing sent", "DL1ABC", "", "59935", "JA1ZZZ - - DL1ABC 599 35"},
        {"no callsign", "", "59945", "59935", "JA1ZZZ 599 45 - 599 35"},
        {"blanks in the fields", " JA1 AB", "59945", "59 9 1", "JA1ZZZ 599 45 JA1_AB 59 9_1"},
        {"tab and line end", "DL1ABC\t", "59945", "5\t99\r\n", "JA1ZZZ 599 45 DL1ABC 5_9 9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Qso q = Q(B20, 1125, 9, 5, row.Call, row.Sent, row.Rcvd, "0", "*INV*");
        const std::vector<std::string> got = columns(CabrilloQsoLine(q.Record(), "JA1ZZZ"));
        ASSERT_EQ(got.size(), 11u);
        EXPECT_EQ(got[0], "QSO:");
        EXPECT_EQ(got[3], "2023-11-25");
        std::string tail;
        // Columns 5 to 10 are the own call, RST and number sent, then the other call, RST and
        // number received.
        for (size_t i = 5; i < got.size(); ++i)
            tail += (i > 5 ? " " : "") + got[i];
        EXPECT_EQ(tail, row.Expected);
    }
    // The placeholder keeps the template's columns.
    Qso q = Q(B20, 1125, 9, 5, "DL1ABC", "59945", "599", "0", "*INV*");
    EXPECT_EQ(CabrilloQsoLine(q.Record(), "JA1ZZZ"),
              "QSO: 14000 RY 2023-11-25 0905 JA1ZZZ        599 45     DL1ABC        599 -");
}

TEST_F(CabrilloTest, ImpossibleDateOrTime) {
    struct Row {
        const char* Name;
        uint8_t Year;
        uint16_t Date;
        int Hour, Minute;
        bool Possible;
    };
    // Dates are month times 100 plus day, so 25 is day 25 of month 0 and 1100 is day 0 of
    // November. The year byte runs from 0 to 99; 2000 has a 29 February because it divides by 400.
    const Row rows[] = {
        {"ordinary", 23, 1125, 9, 5, true},
        {"last minute of the day", 23, 1231, 23, 59, true},
        {"29 February of a leap year", 24, 229, 12, 0, true},
        {"29 February of another year", 23, 229, 12, 0, false},
        {"year byte 00 is 2000, a leap year", 0, 229, 12, 0, true},
        {"month 0", 23, 25, 9, 5, false},
        {"month 13", 23, 1325, 9, 5, false},
        {"day 0", 23, 1100, 9, 5, false},
        {"31 April", 23, 431, 9, 5, false},
        {"no date and time at all", 23, 0, 0, 0, false},
        {"hour 24", 23, 1125, 24, 0, false},
        {"year byte above 99", 123, 1125, 9, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Qso q = Q(B20, row.Date, row.Hour, row.Minute, "DL1ABC", "59945", "59935", "3", "DL");
        q.Year = row.Year;
        EXPECT_EQ(IsPossibleQsoTime(q.Record()), row.Possible);
        const std::string line = CabrilloQsoLine(q.Record(), "JA1ZZZ");
        // Comparing with !Possible tests both ways: an impossible moment must give the 1900 text,
        // and a possible one must not.
        EXPECT_EQ(line.find("RY 1900-01-01 0000 JA1ZZZ ") != std::string::npos, !row.Possible)
            << line;
    }
}

TEST_F(CabrilloTest, QsosWithImpossibleDatesAreWrittenFirstAndCounted) {
    Add(Q(B20, 1125, 9, 5, "DL1ABC", "59945", "59935", "3", "DL"));
    // Month 13 here and hour 25 in the next QSO: either one makes the whole moment impossible, so
    // the good half of it is dropped too.
    Add(Q(B20, 1325, 9, 6, "F5ABC", "59945", "59936", "3", "F"));
    Add(Q(B40, 1125, 25, 0, "G4ABC", "59945", "59937", "3", "G"));
    ASSERT_TRUE(Run());
    Boxes.Boxes.clear();
    ASSERT_TRUE(WriteCabrillo(Contest, CabrilloPath(Contest)));
    const std::string log = Cabrillo();
    EXPECT_NE(log.find("RY 2023-11-25 0905 JA1ZZZ        599 45     DL1ABC "), std::string::npos);
    EXPECT_NE(log.find("RY 1900-01-01 0000 JA1ZZZ        599 45     F5ABC "), std::string::npos);
    EXPECT_NE(log.find("RY 1900-01-01 0000 JA1ZZZ        599 45     G4ABC "), std::string::npos);
    // The stand-in moment is the earliest: the QSO lines stay in time order.
    EXPECT_LT(log.find("F5ABC"), log.find("DL1ABC"));
    EXPECT_LT(log.find("G4ABC"), log.find("DL1ABC"));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Warning);
    EXPECT_EQ(Boxes.Boxes[0].Text,
              "2 QSO(s) with an impossible date or time were written first to '" +
                  CabrilloPath(Contest) + "', as 1900-01-01 0000.");

    // 0 selects the Japanese texts. The log is written again over the first one, which brings no
    // further message.
    Language = 0;
    Boxes.Boxes.clear();
    ASSERT_TRUE(WriteCabrillo(Contest, CabrilloPath(Contest)));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "日付または時刻が正しくない 2 QSOを 1900-01-01 0000 として'" +
                                       CabrilloPath(Contest) + "'の先頭に書き込みました.");
}
