// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicate check list, written straight from the state a pass leaves:
// the bands' scoring QSO counts and callsign sets.
#include "ReportsFixture.h"
#include "reports/Reports.h"

namespace {

// Sets band counts and callsign sets by hand, has the check list written, and compares the file
// with text built here. FillBand prepares one band's state and Row gives one expected line, so the
// layout is checked without the writer's own formatting code. The tests cover which bands are
// listed, sorting, the column layout and a file that cannot be created.
class CheckListTest : public ReportsTest {
  protected:
    void SetUp() override {
        ReportsTest::SetUp();
        Contest.ReportPath[ReportCheckList] = Dir.File("JA1ZZZ.chk");
    }
    // Band `band` with `qsos` scoring QSOs and the callsigns C0000 .. C(n-1).
    void FillBand(int band, uint32_t qsos, int n) {
        // The count and the set are independent: 200 QSOs may go with 3 callsigns, which shows
        // which of the two a result depends on.
        Contest.BandQsos[band] = qsos;
        for (int i = n - 1; i >= 0; --i) { // reversed, so the writer has to sort
            char call[16];
            // Four padded digits make byte order equal number order, so C0009 sorts before C0010.
            std::snprintf(call, sizeof call, "C%04d", i);
            Contest.Multipliers[MultCalls][band].Add(call);
        }
    }
    std::string Row(int number, std::initializer_list<const char*> calls) {
        char head[16];
        std::snprintf(head, sizeof head, "%-4d ", number);
        std::string row = head;
        for (const char* c : calls) {
            std::string cell = c;
            // This would cut a callsign longer than 13 bytes, so Row only suits shorter ones; the
            // long callsign test spells out its line itself.
            cell.resize(13, ' ');
            row += cell + " ";
        }
        return row + "\r\n";
    }
};

} // namespace

TEST_F(CheckListTest, ThresholdOfTwoHundredCountsScoringQsos) {
    SysSet.CheckOver200 = 1;
    FillBand(0, 199, 3);
    // Exactly 200 already qualifies. Both bands hold 3 callsigns, so only the QSO count can tell
    // them apart.
    FillBand(1, 200, 3);
    EXPECT_EQ(WriteCheckListNow(Contest), CheckListResult::Written);
    std::string text = Report(".chk");
    EXPECT_EQ(text.find("Check list 80m"), std::string::npos);
    // rfind from position 0 matches only at the very start, so no other band can precede 40m. The
    // heading shows the 3 callsigns, not the 200 QSOs.
    EXPECT_EQ(text.rfind("Check list 40m (3 valid QSOs)\r\n", 0), 0u);
}

TEST_F(CheckListTest, WithoutTheThresholdEveryScoringBandIsListed) {
    FillBand(0, 1, 1);
    FillBand(2, 0, 0);
    FillBand(4, 5, 2);
    EXPECT_EQ(WriteCheckListNow(Contest), CheckListResult::Written);
    std::string text = Report(".chk");
    EXPECT_NE(text.find("Check list 80m (1 valid QSOs)\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Check list 20m"), std::string::npos);
    EXPECT_NE(text.find("Check list 10m (2 valid QSOs)\r\n"), std::string::npos);
    EXPECT_LT(text.find("80m"), text.find("10m"));
}

TEST_F(CheckListTest, NoQualifyingBandLeavesNoCheckList) {
    Dir.Write("JA1ZZZ.chk", "older list\r\n");
    SysSet.CheckOver200 = 1;
    FillBand(2, 150, 150);
    CReportFile f;
    EXPECT_EQ(WriteCheckList(Contest, f), CheckListResult::NotDue);
    EXPECT_FALSE(f.IsOpen());
    // The pass removes the older list together with putting the new set in place.
    Add(Qso{});
    EXPECT_TRUE(Run());
    EXPECT_FALSE(Dir.Exists("JA1ZZZ.chk"));
    EXPECT_TRUE(Dir.Exists("JA1ZZZ.sum"));
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(View.Calls, (std::vector<std::string>{"warnings", "open 4", "open 1", "open 2"}));
}

TEST_F(CheckListTest, ThreeCallsignsFillOneBlockOfFiftyRows) {
    Contest.BandQsos[3] = 4;
    // Byte order is expected: '9' before 'J' before 'j', and JA1AB before the longer JA1ABC. Case
    // is not folded, so ja1abc stays a callsign of its own.
    for (const char* call : {"JA1ABC", "9A1A", "JA1AB", "ja1abc"})
        Contest.Multipliers[MultCalls][3].Add(call);
    EXPECT_EQ(WriteCheckListNow(Contest), CheckListResult::Written);

    std::string expected = "Check list 15m (4 valid QSOs)\r\n";
    expected += Row(1, {"9A1A"});
    expected += Row(2, {"JA1AB"});
    expected += Row(3, {"JA1ABC"});
    expected += Row(4, {"ja1abc"});
    for (int k = 5; k <= 50; ++k)
        expected += Row(k, {});
    expected += "\r\n";
    EXPECT_EQ(Report(".chk"), expected);
}

TEST_F(CheckListTest, CallsignsRunDownColumnsInBlocksOf250) {
    // One callsign more than a block of 5 columns by 50 rows holds, so a second block must start.
    FillBand(1, 251, 251);
    EXPECT_EQ(WriteCheckListNow(Contest), CheckListResult::Written);
    std::string text = Report(".chk");

    std::string expected = "Check list 40m (251 valid QSOs)\r\n";
    for (int k = 0; k < 50; ++k) {
        char c[5][8];
        for (int col = 0; col < 5; ++col)
            std::snprintf(c[col], sizeof c[col], "C%04d", col * 50 + k);
        // Row 1 holds C0000, C0050, C0100, C0150 and C0200.
        expected += Row(k + 1, {c[0], c[1], c[2], c[3], c[4]});
    }
    expected += "\r\n";
    // Row numbers continue from the callsigns, not the rows: the second block starts at 251, not
    // 51.
    expected += Row(251, {"C0250"});
    for (int k = 252; k <= 300; ++k)
        expected += Row(k, {});
    expected += "\r\n";
    EXPECT_EQ(text, expected);
    // The set stays sorted for whoever reads it next.
    EXPECT_EQ(Contest.Multipliers[MultCalls][1].At(0).text, "C0000");
}

TEST_F(CheckListTest, LongCallsignWidensItsColumn) {
    Contest.BandQsos[0] = 1;
    // 14 characters, one more than the column: the callsign is kept whole and still followed by
    // its space.
    Contest.Multipliers[MultCalls][0].Add("KH0/JA1ABCDE/P");
    EXPECT_EQ(WriteCheckListNow(Contest), CheckListResult::Written);
    EXPECT_NE(Report(".chk").find("1    KH0/JA1ABCDE/P \r\n2    \r\n"), std::string::npos);
}

TEST_F(CheckListTest, CheckListThatCannotBeCreatedIsReported) {
    Contest.ReportPath[ReportCheckList] = Dir.File("missing/JA1ZZZ.chk");
    FillBand(0, 1, 1);
    EXPECT_EQ(WriteCheckListNow(Contest), CheckListResult::Failed);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + Dir.File("missing/JA1ZZZ.chk") + "'");
}
