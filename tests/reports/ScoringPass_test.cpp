// SPDX-License-Identifier: GPL-3.0-or-later
// The scoring pass: duplicates, multiplier categories, totals, the warnings
// text, the log sheet and the closing step through the view.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "ReportsFixture.h"
#include "reports/Reports.h"

namespace {

// The parentheses matter: they give 47 hyphens, while braces would be read as a list of two
// characters. The run closes the header line of a band in the log sheet.
const std::string Hyphens47(47, '-');

// Varies just the fields that decide duplicates and multipliers. The rest keeps the defaults of
// Qso: 25 November 2023, sent 59945, received 59930 and 2 points, so the totals expected below
// count 2 points per scoring QSO.
Qso At(uint8_t band, int hour, int minute, const std::string& call, const std::string& opt1) {
    Qso q;
    q.Band = band;
    q.Hour = hour;
    q.Minute = minute;
    q.Call = call;
    q.Opt1 = opt1;
    return q;
}

// Splits at CR LF and keeps empty lines in the middle: "a\r\n\r\nb" gives "a", "" and "b". A CR LF
// at the very end adds no empty line after it, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // The warnings text ends in its "Total" line without a CR LF, so the unterminated rest has
        // to count as a line too.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

TEST_F(ReportsTest, EmptyWorkLogGivesEmptySheetAndZeroTotals) {
    // A leftover age shows that the pass clears it when there is no first QSO to take it from. The
    // year then comes out as 2000, the same as for a first QSO of year 0.
    SysSet.Age = "old";
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Dir.Exists("JA1ZZZ.txt"));
    EXPECT_EQ(Report(".txt"), "");
    EXPECT_EQ(Contest.WarningsText, "No Warning\r\n\r\nTotal\t0 x 0 = 0");
    EXPECT_EQ(View.Warnings, Contest.WarningsText);
    EXPECT_EQ(SysSet.Year, 2000);
    EXPECT_EQ(SysSet.Age, "");
    EXPECT_EQ(Contest.Score(), 0u);
    // No band has a QSO, so there is no check list to open.
    EXPECT_FALSE(Dir.Exists("JA1ZZZ.chk"));
    // The numbers are report kinds: 4 is the analysis, 1 the log sheet and 2 the summary. Kind 3,
    // the check list, is skipped because none was written.
    EXPECT_EQ(View.Calls, (std::vector<std::string>{"warnings", "open 4", "open 1", "open 2"}));
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ReportsTest, ReportPathsComeFromProgramFolderAndBaseName) {
    // Without a base name the reports are called OUTPUT, and the paths differ just in their
    // extension.
    EXPECT_TRUE(MakeReports(Contest, nullptr));
    EXPECT_EQ(Contest.ReportPath[ReportLogSheet], Dir.File("OUTPUT.txt"));
    EXPECT_EQ(Contest.ReportPath[ReportSummary], Dir.File("OUTPUT.sum"));
    EXPECT_EQ(Contest.ReportPath[ReportCheckList], Dir.File("OUTPUT.chk"));
    EXPECT_EQ(Contest.ReportPath[ReportAnalysis], Dir.File("OUTPUT.ana"));
    // A compound home call cannot lead a report out of the program folder.
    EXPECT_TRUE(MakeReports(Contest, "KH0/JA1ABC\\P"));
    EXPECT_EQ(Contest.ReportPath[ReportLogSheet], Dir.File("KH0_JA1ABC_P.txt"));
    EXPECT_TRUE(Dir.Exists("KH0_JA1ABC_P.sum"));
}

TEST_F(ReportsTest, DuplicateOnOneBandIsMarkedButNotAcrossBands) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    Add(At(B20, 12, 5, "JA1ABC", "JA1"));
    Add(At(B40, 12, 10, "JA1ABC", "JA1"));
    Add(At(B20, 12, 15, "JA2XYZ", "JA2"));
    EXPECT_TRUE(Run());

    // The pass writes its verdict back into the work log: the duplicate loses its points, and the
    // mark replaces its multiplier text. The record therefore has to be read again after the run.
    QSOREC dup = Read(1);
    EXPECT_EQ(dup.points(), "0");
    EXPECT_EQ(dup.OPT1(), "*DUP*");
    EXPECT_EQ(Read(2).OPT1(), "JA1");
    EXPECT_EQ(Contest.DupCount, 1u);

    // The sheet goes band by band, 40 m before 20 m although the 40 m QSO was logged third. Within
    // a band the log order stays. The header names the band in metres, the first column in MHz.
    EXPECT_EQ(Report(".txt"), Crlf("[JA1ZZZ.40]" + Hyphens47 +
                                   "\n"
                                   "7    11/25 1210 JA1ABC        599 45  599 30  JA1      2\n"
                                   "[JA1ZZZ.20]" +
                                   Hyphens47 +
                                   "\n"
                                   "14   11/25 1200 JA1ABC        599 45  599 30  JA1      2\n"
                                   "14   11/25 1205 JA1ABC        599 45  599 30  *DUP*    0\n"
                                   "14   11/25 1215 JA2XYZ        599 45  599 30  JA2      2\n"));
    // A warning line starts with the QSO's number counted from 1, so record 1 appears as 2. Three
    // scoring QSOs of 2 points make 6, and JA1 on 40 m plus JA1 and JA2 on 20 m make 3
    // multipliers: 6 x 3 = 18.
    EXPECT_EQ(Contest.WarningsText,
              "2    11/25 1205Z    14 JA1ABC        59945   59930   : *DUP*\r\n"
              "Warning\tDUP(1)\t\r\n"
              "\r\n"
              "Total\t6 x 3 = 18");
    // Index 1 is 40 m, 2 is 20 m and 5 holds the sum over the bands. A multiplier counts once per
    // band, so JA1 adds to both bands and twice to the sum.
    EXPECT_EQ(Contest.BandQsos[1], 1u);
    EXPECT_EQ(Contest.BandQsos[2], 2u);
    EXPECT_EQ(Contest.BandQsos[5], 3u);
    EXPECT_EQ(Contest.BandPoints[2], 4u);
    EXPECT_EQ(Contest.BandMultis[1], 1u);
    EXPECT_EQ(Contest.BandMultis[2], 2u);
    EXPECT_EQ(Contest.BandMultis[5], 3u);
    // The two sets count differently: the duplicate raises the count of its callsign to 2, but
    // adds nothing to its multiplier, which stays at 1.
    EXPECT_EQ(Contest.Multipliers[MultJA][2].Get("JA1"), 1);
    EXPECT_EQ(Contest.Multipliers[MultCalls][2].Get("JA1ABC"), 2);
}

// The same letters in another case are another station here, so anything that feeds calls into the
// log must settle their case beforehand.
TEST_F(ReportsTest, CallsignsAreComparedWithLetterCase) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    Add(At(B20, 12, 5, "ja1abc", "JA1"));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Contest.DupCount, 0u);
}

// A station whose first exchange was invalid may be worked again for credit. If the pass entered
// the callsign of an *INV* QSO into the band's set, the good QSO five minutes later would be
// marked as a duplicate and lose its points.
TEST_F(ReportsTest, InvalidQsoDoesNotOccupyItsCallsign) {
    Qso invalid = At(B20, 12, 0, "JA1ABC", "*INV*");
    invalid.Rcvd = "599";
    invalid.Points = "0";
    Add(invalid);
    Add(At(B20, 12, 5, "JA1ABC", "JA1"));
    // The pass neither clears nor raises this count, it just prints it: without this line the
    // warnings text would lack its "Invalid(1)".
    Contest.InvalidCount = 1; // raised while the work log was built
    EXPECT_TRUE(Run());

    EXPECT_EQ(Contest.DupCount, 0u);
    EXPECT_EQ(Read(1).OPT1(), "JA1");
    // The one entry comes from the second QSO.
    EXPECT_EQ(Contest.Multipliers[MultCalls][2].count, 1);
    EXPECT_EQ(Report(".txt"), Crlf("[JA1ZZZ.20]" + Hyphens47 +
                                   "\n"
                                   "14   11/25 1200 JA1ABC        599 45  599     *INV*    0\n"
                                   "14   11/25 1205 JA1ABC        599 45  599 30  JA1      2\n"));
    EXPECT_EQ(Contest.WarningsText,
              "1    11/25 1200Z    14 JA1ABC        59945   599     : *INV*\r\n"
              "Warning\tInvalid(1)\t\r\n"
              "\r\n"
              "Total\t2 x 1 = 2");
}

// JA takes one or two digits here, but VE and W exactly one: VE3 is filed under VE, while VE12
// falls through to DXCC like a plain letter prefix. A bare JA, a text of digits, one with a
// question mark and an empty one belong to no category.
TEST_F(ReportsTest, MultiplierTextsAreFiledByCategory) {
    struct Row {
        const char* Text;
        int Category; // -1: unclassified
    };
    const Row rows[] = {
        {"JA", -1},      {"123", -1},       {"K?", -1},         {"", -1},
        {"JA1", MultJA}, {"JA10", MultJA},  {"VE3", MultVE},    {"VK2", MultVK},
        {"W6", MultW},   {"VE", MultDXCC},  {"VE12", MultDXCC}, {"VEX", MultDXCC},
        {"W", MultDXCC}, {"W10", MultDXCC}, {"WA", MultDXCC},   {"DL", MultDXCC},
    };
    int n = 0;
    for (const Row& row : rows) {
        // The counter goes into both the minute and the call, K0AA at 10:00 up to K15AA at 10:15,
        // so no row becomes a duplicate and drops out of the counts.
        Add(At(B15, 10, n, "K" + std::to_string(n) + "AA", row.Text));
        ++n;
    }
    EXPECT_TRUE(Run());

    uint32_t unknown = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text);
        // Looks into the neighbouring categories as well, so that a text filed twice would also
        // fail. For an unclassified row the expected count is 0 throughout.
        for (int category = MultJA; category <= MultDXCC; ++category)
            EXPECT_EQ(Contest.Multipliers[category][3].Get(row.Text),
                      category == row.Category ? 1 : 0);
        if (row.Category < 0) {
            ++unknown;
            EXPECT_NE(
                Contest.WarningsText.find(std::string(": DXCC Unknown [") + row.Text + "]\r\n"),
                std::string::npos);
        }
    }
    EXPECT_EQ(Contest.UnknownCount, unknown);
    // Unclassified QSOs still score, but count for no multiplier.
    EXPECT_EQ(Contest.BandQsos[3], uint32_t(n));
    // With 16 rows, 4 of them unclassified, the 15 m band has 32 points but 12 multipliers.
    EXPECT_EQ(Contest.BandPoints[3], uint32_t(2 * n));
    EXPECT_EQ(Contest.BandMultis[3], uint32_t(n) - unknown);
    // ... and their new-multiplier column is empty.
    EXPECT_NE(Report(".txt").find("K0AA          599 45  599 30           2\r\n"),
              std::string::npos);
}

TEST_F(ReportsTest, UnknownEntitiesWarnInsteadOfOpeningViewers) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    Add(At(B20, 12, 1, "XX1ABC", "123"));
    Add(At(B20, 12, 2, "XX2ABC", "?"));
    EXPECT_TRUE(Run()); // every report is written all the same
    // The view is led to the first unknown QSO, record 1 counted from 0, and not to the second
    // one. No "open" call follows, since the log needs editing first.
    EXPECT_EQ(View.Calls, (std::vector<std::string>{"select 1", "warnings"}));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Warning);
    EXPECT_EQ(Boxes.Boxes[0].Text,
              "There are unknown DXCC entities.\r\nEdit OPT1 field in the log with RUVIK.");
    for (const char* ext : {".txt", ".sum", ".chk", ".ana"})
        EXPECT_TRUE(Dir.Exists(std::string("JA1ZZZ") + ext)) << ext;
    EXPECT_NE(Contest.WarningsText.find("Warning\tDXCC Unknown(2)\r\n"), std::string::npos);

    // Both recorders only append, so they are emptied before the second run. The log still holds
    // the same two unknown texts, and Language 0 gives the same box in Japanese.
    View.Calls.clear();
    Boxes.Boxes.clear();
    Language = 0;
    EXPECT_TRUE(Run());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "未確定のDXCCエンティティが存在します.\r\n"
                                   "RUVIKを使用しログのOPT1フィールドを修正して下さい.");
}

TEST_F(ReportsTest, ViewersOpenAnalysisCheckListLogSheetSummary) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    EXPECT_TRUE(Run());
    // This flag goes together with the "open 3" call: set, the check list is opened between
    // analysis and log sheet; clear, as in the second run below, it is left out.
    EXPECT_TRUE(Contest.CheckListWritten);
    EXPECT_EQ(View.Calls,
              (std::vector<std::string>{"warnings", "open 4", "open 3", "open 1", "open 2"}));

    // With the 200-QSO rule a one-QSO band gets no list, and the older list goes.
    SysSet.CheckOver200 = 1;
    View.Calls.clear();
    EXPECT_TRUE(Run());
    EXPECT_FALSE(Contest.CheckListWritten);
    EXPECT_FALSE(Dir.Exists("JA1ZZZ.chk"));
    EXPECT_EQ(View.Calls, (std::vector<std::string>{"warnings", "open 4", "open 1", "open 2"}));
}

TEST_F(ReportsTest, WarningsStopAtNinetyNineLines) {
    // 102 QSOs with one station: 101 duplicates, so 101 warnings requested.
    for (int i = 0; i < 102; ++i)
        Add(At(B20, 10 + i / 60, i % 60, "JA1ABC", "JA1"));
    EXPECT_TRUE(Run());
    // Counting goes on after the text is full: both counters reach 101 though 99 lines are
    // printed, so the summary line still tells the true number.
    EXPECT_EQ(Contest.DupCount, 101u);
    EXPECT_EQ(Contest.WarningCount, 101u);

    std::vector<std::string> lines = Lines(Contest.WarningsText);
    // The 4 lines after the warnings are the "Too many" notice, the counts, an empty line and the
    // total.
    ASSERT_EQ(lines.size(), 99u + 4u);
    EXPECT_EQ(lines[0], "2    11/25 1001Z    14 JA1ABC        59945   59930   : *DUP*");
    // The first QSO is no duplicate, so the 99th warning belongs to QSO 100, logged 99 minutes
    // after 10:00, at 11:39.
    EXPECT_EQ(lines[98], "100  11/25 1139Z    14 JA1ABC        59945   59930   : *DUP*");
    EXPECT_EQ(lines[99], "Too many Warnings");
    EXPECT_EQ(lines[100], "Warning\tDUP(101)\t");
    EXPECT_EQ(lines[101], "");
    EXPECT_EQ(lines[102], "Total\t2 x 1 = 2");
}

TEST_F(ReportsTest, YearAndAgeComeFromTheFirstQso) {
    struct Row {
        uint8_t Year;
        const char* Sent;
        int32_t ExpectedYear;
        const char* ExpectedAge;
    };
    // Two-digit years up to 49 belong to the 2000s, those from 50 to the 1900s. The age is what
    // follows the three characters of the signal report in the sent exchange: "599123" gives
    // "123", and a bare "599" gives an empty age.
    const Row rows[] = {
        {0, "59945", 2000, "45"},
        {49, "599123", 2049, "123"},
        {50, "59907", 1950, "07"},
        {99, "599", 1999, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.Year));
        WorkLog.SetEmpty();
        Qso first = At(B20, 12, 0, "JA1ABC", "JA1");
        first.Year = row.Year;
        first.Sent = row.Sent;
        Add(first);
        // The second QSO carries another year and age on purpose: if the pass took them from a
        // later record, 2010 and "99" would show up.
        Qso second = At(B20, 12, 1, "JA2ABC", "JA2");
        second.Year = 10;
        second.Sent = "59999";
        Add(second);
        EXPECT_TRUE(Run());
        EXPECT_EQ(SysSet.Year, row.ExpectedYear);
        EXPECT_EQ(SysSet.Age, row.ExpectedAge);
    }
}

TEST_F(ReportsTest, EachPassStartsFromEmptySetsAndTotals) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    Add(At(B20, 12, 1, "JA2ABC", "JA2"));
    EXPECT_TRUE(Run());
    // Two QSOs make 4 points and 2 multipliers, so 8. The same Contest is then run on a shorter
    // log, where sets or totals kept from this pass would give more than 2 x 1.
    EXPECT_EQ(Contest.Score(), 8u);
    WorkLog.SetEmpty();
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Contest.BandQsos[5], 1u);
    EXPECT_EQ(Contest.Multipliers[MultJA][2].count, 1);
    EXPECT_EQ(Contest.WarningsText, "No Warning\r\n\r\nTotal\t2 x 1 = 2");
}

// ---- Reports that cannot be written ---------------------------------------

TEST_F(ReportsTest, LogSheetThatCannotBeCreatedEndsThePass) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    // Marker values: finding them unchanged after the failed run proves that the pass gave up
    // before it cleared its totals or built a new text.
    Contest.WarningsText = "previous";
    Contest.BandPoints[5] = 77;
    SetProgramFolder(Dir.File("missing").c_str());
    EXPECT_FALSE(Run());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + Dir.File("missing/JA1ZZZ.txt") + "'");
    // The paths are set before the log sheet is tried, so they already name the new folder even
    // though the pass failed.
    EXPECT_EQ(Contest.ReportPath[ReportSummary], Dir.File("missing/JA1ZZZ.sum"));
    EXPECT_EQ(Contest.WarningsText, "previous");
    EXPECT_EQ(Contest.BandPoints[5], 77u);
    EXPECT_TRUE(View.Calls.empty());
}

TEST_F(ReportsTest, ReadOnlyLogSheetIsLeftAsItWas) {
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    Dir.Write("JA1ZZZ.txt", "submitted\r\n");
    // A write-protected log sheet stops the whole pass, not just its own replacement: the summary
    // is not written either, so the old sheet does not end up beside newer reports.
    ASSERT_EQ(chmod(Dir.File("JA1ZZZ.txt").c_str(), 0444), 0);
    EXPECT_FALSE(Run());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text,
              "'" + Dir.File("JA1ZZZ.txt") + "' is read-only (fail to update).");
    EXPECT_EQ(Report(".txt"), "submitted\r\n");
    EXPECT_FALSE(Dir.Exists("JA1ZZZ.sum"));
}

// So too where the bands are walked on threads and the reports written side by side.
TEST_F(ReportsTest, ReportSetIsReplacedWholeOrNotAtAll) {
    const char* const exts[] = {".txt", ".sum", ".chk", ".ana"};
    QuietView quiet;
    // Eight rounds: k % 4 picks the report that is blocked, and from k = 4 on the quiet view lets
    // the pass use threads. So 0 to 3 and 4 to 7 block the same four reports, without and with
    // threads.
    for (int k = 0; k < 8; ++k) {
        const char* const blocked = exts[k % 4];
        RecordingView& view = k < 4 ? View : quiet;
        Contest.View = &view;
        SCOPED_TRACE(std::string(blocked) + (k < 4 ? "" : " beside the run"));
        // A complete set of an earlier pass.
        WorkLog.SetEmpty();
        Add(At(B20, 12, 0, "JA1ABC", "JA1"));
        ASSERT_TRUE(Run());
        // Taken after a good run, to be compared byte for byte after the failed one.
        std::map<std::string, std::string> before;
        for (const char* ext : exts)
            before[ext] = Report(ext);
        const std::string warnings = Contest.WarningsText;

        // The next pass has more to say, but one report cannot be put in
        // place: a folder stands at its name.
        Add(At(B40, 12, 5, "JA2XYZ", "JA2"));
        const std::string target = Dir.File(std::string("JA1ZZZ") + blocked);
        // The file has to go first, because a folder cannot be made at a name that is taken.
        std::filesystem::remove(target);
        std::filesystem::create_directory(target);
        view.Calls.clear();
        Boxes.Boxes.clear();
        EXPECT_FALSE(Run());

        ASSERT_GE(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + target + "'");
        for (const char* ext : exts) {
            // The blocked name is now a folder and has no text to compare.
            if (std::string(ext) != blocked) {
                EXPECT_EQ(Report(ext), before[ext]) << ext;
            }
        }
        if (std::string(blocked) == ".txt") {
            // Found out before anything was written: the pass did not run.
            EXPECT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_TRUE(view.Calls.empty());
            EXPECT_EQ(Contest.WarningsText, warnings);
        } else {
            // The first box names the report that failed, the second tells that the old set
            // stands. Unlike with ".txt", the failure shows up late, after the warnings have
            // reached the view.
            ASSERT_EQ(Boxes.Boxes.size(), 2u);
            EXPECT_EQ(Boxes.Boxes[1].Text,
                      "The reports were not replaced: the reports of the previous run are kept.");
            // The pass itself ran; no viewer shows the previous set as new.
            EXPECT_EQ(view.Calls, std::vector<std::string>{"warnings"});
        }
        // Clears the name again, or the good run that opens the next round could fail.
        std::filesystem::remove(target);
    }
    // The quiet view is local to this test, while Contest belongs to the fixture and outlives it.
    // The pointer must not be left on a destroyed object.
    Contest.View = &View;
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(Dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
}

TEST_F(ReportsTest, TemporaryReportsOfAKilledRunAreRemoved) {
    // What killed runs left: temporary reports of every kind, many of them.
    for (int n = 0; n < 120; ++n)
        for (const char* ext : {".txt", ".sum", ".chk", ".ana"})
            Dir.Write("JA1ZZZ" + std::string(ext) + ".~" + std::to_string(n), "partial");
    // Names that are not temporary reports of ours stay.
    const char* const others[] = {"JA1ZZZ.txt.~", "JA1ZZZ.txt.~1a", "JA1ZZZ.log.~0",
                                  "JR7XYZ.txt.~0", "notes.txt"};
    for (const char* name : others)
        Dir.Write(name, "kept");
    Add(At(B20, 12, 0, "JA1ABC", "JA1"));
    EXPECT_TRUE(Run());
    // The clean-up of the 480 leftovers is silent and does not disturb the run.
    EXPECT_TRUE(Boxes.Boxes.empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.path()))
        names.push_back(entry.path().filename().string());
    // The listing must match exactly, so a leftover fails the test as much as a lost file.
    // BELKO.$$$ is the work log that the fixture holds open.
    std::vector<std::string> expected = {"BELKO.$$$", "JA1ZZZ.txt", "JA1ZZZ.sum", "JA1ZZZ.chk",
                                         "JA1ZZZ.ana"};
    expected.insert(expected.end(), std::begin(others), std::end(others));
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(StrTextTest, AppendsStopAtTheCapacity) {
    StrText text;
    EXPECT_EQ(text.View(), "");
    const std::string line(1000, 'x');
    // Forty lines of 1002 characters ask for 40080, more than the text can hold.
    for (int i = 0; i < 40; ++i)
        text.Printf("%s\r\n", line.c_str());
    // The capacity includes the closing zero byte, so one character less fits. The strlen check
    // shows that this byte is in place and that the stored length agrees with it.
    EXPECT_EQ(text.Length(), StrText::Capacity - 1);
    EXPECT_EQ(std::strlen(text.c_str()), StrText::Capacity - 1);
    // An append to a full text changes nothing, and the start of the text survives the overflow.
    text.Printf("more");
    EXPECT_EQ(text.Length(), StrText::Capacity - 1);
    EXPECT_EQ(text.View().substr(0, 1002), line + "\r\n");
}
