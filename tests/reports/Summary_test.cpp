// SPDX-License-Identifier: GPL-3.0-or-later
// The summary sheet.
#include "ReportsFixture.h"
#include "reports/Reports.h"

namespace {

// The tests compare the text of the summary report with literals, since headings, blank runs and
// line ends are all part of its layout. Two of them go through Run() with QSOs added or with none
// and fetch the report by its extension. The other two set a report path themselves and call
// WriteSummaryNow, so the totals come straight from the Contest fields. S supplies the blank runs
// of the score table, and Declaration the fixed paragraph between mail address and name.
std::string S(int n) {
    return std::string(size_t(n), ' ');
}

// Line ends are bare LF because the whole expected sheet goes through Crlf before it is compared;
// a CR written here would not belong.
const char* const Declaration =
    "-----------------------------------------------------------\n"
    "I have observed all competition rules as well as all regulations\n"
    "established for amateur radio in my country. My report is correct\n"
    "and true to the best of my knowledge. I agree to be bound by the\n"
    "decisions of the awards committee of BELKO RTTY Contest.\n\n";

} // namespace

// The first QSO keeps its defaults and counts 2 points on 20m, the second 3 points on 40m. With
// one multiplier on each band the final line is (2 + 3) x (1 + 1) = 10.
TEST_F(ReportsTest, SummarySheetCarriesStationScoreAndDeclaration) {
    SysSet.Continent = "AS";
    SysSet.Class = "Single-Op.";
    SysSet.Equipments = "IC-7300 100W\r\nDipole";
    SysSet.Mail = "ja1zzz@example.jp";
    SysSet.Name = "Taro Yamada";
    Qso first;
    first.Band = B20;
    Add(first);
    Qso second;
    second.Band = B40;
    second.Call = "W1AW";
    second.Opt1 = "W1";
    second.Points = "3";
    Add(second);
    EXPECT_TRUE(Run());

    std::string expected = "\n2023 BELKO RTTY CONTEST SUMMARY SHEET\n\n"
                           "[Callsign]-------------------------------------------------\n"
                           "JA1ZZZ\n\n"
                           "[Continent]------------------------------------------------\n"
                           "AS\n\n"
                           "[Entry Class]----------------------------------------------\n"
                           "Single-Op.\n\n"
                           "[All Operators callsign for Multi-Op Entry]----------------\n"
                           "\n\n"
                           "[AGE (you sent as each contest messsage)]------------------\n"
                           "45\n\n"
                           "[Score Table]----------------------------------------------\n"
                           "Band        QSO's        Points         Multi\n";
    // A number fills at least five places after nine fixed blanks, so a single digit has 4 + 9 =
    // 13 blanks before it.
    expected += "80m" + S(13) + "0" + S(13) + "0" + S(13) + "0\n";
    expected += "40m" + S(13) + "1" + S(13) + "3" + S(13) + "1\n";
    expected += "20m" + S(13) + "1" + S(13) + "2" + S(13) + "1\n";
    expected += "15m" + S(13) + "0" + S(13) + "0" + S(13) + "0\n";
    expected += "10m" + S(13) + "0" + S(13) + "0" + S(13) + "0\n";
    // "Total" is two letters longer than "80m", so two blanks fewer keep the column straight: 5 +
    // 11 = 3 + 13.
    expected += "Total" + S(11) + "2" + S(13) + "5" + S(13) + "2\n";
    expected += "\n"
                "[Final Score ( Total Points x Total Multi )]---------------\n"
                "(5 x 2) = 10\n\n"
                "[Station Description]--------------------------------------\n"
                "IC-7300 100W\nDipole\n\n"
                "[Comments(English)]----------------------------------------\n"
                "\n\n"
                "[E-mail Address]-------------------------------------------\n"
                "ja1zzz@example.jp\n\n";
    expected += Declaration;
    expected += "[Full Name]------------------------------------------------\n"
                "Taro Yamada\n";
    // The description's CR LF is written once, not as CR CR LF.
    EXPECT_EQ(Report(".sum"), Crlf(expected));
}

TEST_F(ReportsTest, SummaryOfEmptyWorkLogIsCompleteWithZeros) {
    SysSet.Call.clear();
    EXPECT_TRUE(Run());
    std::string text = Report(".sum");
    // rfind from position 0 can match at the very start only, so this tests how the sheet begins.
    // With no QSO the heading shows the year 2000.
    EXPECT_EQ(text.rfind("\r\n2000 BELKO RTTY CONTEST SUMMARY SHEET\r\n\r\n", 0), 0u);
    // An empty value still takes its line: the heading's line end, the empty value and the empty
    // line between sections make three.
    EXPECT_NE(text.find("[Callsign]-------------------------------------------------\r\n\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("messsage)]------------------\r\n\r\n\r\n[Score Table]"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nTotal" + S(11) + "0" + S(13) + "0" + S(13) + "0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("(0 x 0) = 0\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Full Name]------------------------------------------------\r\n\r\n"),
              std::string::npos);
}

TEST_F(ReportsTest, LargeNumbersWidenTheirColumns) {
    Contest.ReportPath[ReportSummary] = Dir.File("wide.sum");
    // Index 5 feeds the Total row. 1234567 is wider than five places, so just the nine fixed
    // blanks stand before it and the line grows instead of cutting digits.
    Contest.BandQsos[5] = 123456;
    Contest.BandPoints[5] = 1234567;
    Contest.BandMultis[5] = 2;
    SysSet.Year = 2024;
    ASSERT_TRUE(WriteSummaryNow(Contest));
    std::string text = Dir.Read("wide.sum");
    EXPECT_NE(text.find("\r\nTotal       123456         1234567             2\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n(1234567 x 2) = 2469134\r\n"), std::string::npos);
}

TEST_F(ReportsTest, ShiftJisStationTextsAreWrittenAsBytes) {
    Contest.ReportPath[ReportSummary] = Dir.File("sjis.sum");
    SysSet.Name = "\x8e\x52\x93\x63\x91\xbe\x98\x59";   // a name in Shift-JIS
    SysSet.Equipments = "\x83\x5c\x83\x74\x83\x67\r\n"; // the second bytes are '\' and 't'
    ASSERT_TRUE(WriteSummaryNow(Contest));
    std::string text = Dir.Read("sjis.sum");
    EXPECT_NE(text.find("\r\n\x8e\x52\x93\x63\x91\xbe\x98\x59\r\n"), std::string::npos);
    // Three line ends follow: the one inside the value, the one closing the value and the empty
    // line between sections.
    EXPECT_NE(text.find("\r\n\x83\x5c\x83\x74\x83\x67\r\n\r\n\r\n[Comments"), std::string::npos);
}
