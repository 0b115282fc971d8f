// SPDX-License-Identifier: GPL-3.0-or-later
// The four reports of a small contest log, byte for byte against the expected
// files in tests/data/reports/. Run with KORVANT_UPDATE_GOLDEN=1 to write the
// actual reports there instead (then review them before checking them in).
#include <cstdlib>
#include <sstream>

#include "ReportsFixture.h"
#include "reports/Reports.h"
#include "support/Golden.h"

namespace {

const std::string GoldenDir = std::string(KORVANT_TEST_DATA) + "/reports/";

} // namespace

TEST_F(ReportsTest, ReportsOfSampleLogMatchExpectedFiles) {
    SysSet.Call = "JA1ZZZ";
    SysSet.Continent = "AS";
    SysSet.Class = "Single-Op.";
    SysSet.Equipments = "FT-991A 50W\r\nGP antenna";
    SysSet.Mail = "ja1zzz@example.jp";
    SysSet.Name = "Ichiro Suzuki";

    // The contest weekend in UTC, as the totalization run leaves it.
    Add(Q(B40, 1124, 23, 2, "JA2AAA", "59945", "59962", "2", "JA2"));
    Add(Q(B40, 1124, 23, 5, "JA3BBB", "59945", "59928", "2", "JA3"));
    Add(Q(B40, 1124, 23, 9, "7K1CCC", "59945", "59951", "2", "JA1"));
    Add(Q(B40, 1124, 23, 12, "JA2AAA", "59945", "59962", "2", "JA2"));
    Add(Q(B20, 1125, 0, 31, "W6XYZ", "59945", "59977", "3", "W6"));
    Add(Q(B20, 1125, 0, 40, "VE3ABC", "59945", "59940", "3", "VE3"));
    Add(Q(B20, 1125, 1, 15, "VK2DEF", "59945", "59966", "3", "VK2"));
    Add(Q(B20, 1125, 1, 20, "DL1ABC", "59945", "59935", "3", "DL"));
    Add(Q(B20, 1125, 1, 22, "UA9XYZ", "59945", "59", "0", "*INV*"));
    Add(Q(B20, 1125, 1, 30, "UA9XYZ", "59945", "59944", "3", "UA9"));
    Add(Q(B20, 1125, 1, 41, "DL2XYZ", "59945", "59958", "3", "DL"));
    Add(Q(B15, 1125, 3, 0, "BV2AA", "59945", "59950", "2", "BV"));
    Add(Q(B15, 1125, 3, 4, "HL1ZZ", "59945", "59933", "2", "HL"));
    Add(Q(B15, 1125, 3, 7, "W6XYZ", "59945", "59977", "3", "W6"));
    Add(Q(B10, 1125, 4, 10, "VR2XX", "59945", "59920", "2", "VR"));
    Add(Q(B10, 1125, 4, 12, "KH0/JA1ABC", "59945", "59930", "2", "KH0"));
    Add(Q(B80, 1125, 10, 45, "JA1ABC", "59945", "59930", "2", "JA1"));
    Add(Q(B80, 1125, 10, 50, "JA0QRP", "59945", "599100", "2", "JA0"));
    Add(Q(B80, 1125, 11, 3, "JR6ABC", "59945", "59955", "2", "JA6"));
    Add(Q(B40, 1125, 21, 30, "JA3BBB", "59945", "59928", "2", "JA3"));
    Add(Q(B40, 1125, 21, 44, "JH4DDD", "59945", "59939", "2", "JA4"));
    Add(Q(B40, 1125, 21, 50, "JA2BBB", "59945", "59947", "2", "JA2"));
    Contest.InvalidCount = 1;
    EXPECT_TRUE(Run());

    const bool update = UpdateGoldenRequested();
    struct Expected {
        const char* Name;
        std::string Actual;
    };
    const Expected files[] = {
        {"JA1ZZZ.txt", Report(".txt")},
        {"JA1ZZZ.sum", Report(".sum")},
        {"JA1ZZZ.chk", Report(".chk")},
        {"JA1ZZZ.ana", Report(".ana")},
        {"JA1ZZZ.warnings", Contest.WarningsText},
    };
    for (const Expected& f : files) {
        SCOPED_TRACE(f.Name);
        std::string path = GoldenDir + f.Name;
        if (update) {
            TempDir::WriteFile(path, f.Actual);
            continue;
        }
        std::string expected = TempDir::ReadFile(path);
        ASSERT_FALSE(expected.empty()) << "missing " << path;
        EXPECT_TRUE(expected == f.Actual) << FirstDifference(expected, f.Actual);
    }
    // Every line of every report ends with CR LF.
    for (int i = 0; i < 4; ++i) {
        const std::string& text = files[i].Actual;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << files[i].Name << " at byte " << at;
    }
}

// Where the view does not read the work log meanwhile (the command line's),
// the bands are walked side by side on threads of their own: every report, the warnings, the
// duplicates marked in the work log and the QSO selected in the view are those the run's thread
// alone makes, on a log with duplicates, unknown and marked multipliers on every band and more
// warnings than the pane shows. The log sheet lines of each band differ in length (calls longer
// than their column, reports of every length, marks that fill OPT1, a line feed inside a call),
// so that a band written at a place counted wrongly would show.

TEST_F(ReportsTest, ReportsMadeBesideTheRunAreThoseOfTheRunsThread) {
    SysSet.CheckOver200 = 1;
    std::vector<Qso> log;
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const uint8_t bands[] = {B80, B40, B20, B15, B10};
    const char* const mults[] = {"JA1", "JA2", "W6", "VE3", "VK2", "DL", "UA9", "*INV*", "?", ""};
    // Fewer than the work log's write-behind buffer holds: every record stays
    // in memory, as a run's do.
    for (int i = 0; i < 3000; ++i) {
        Qso q;
        q.Band = bands[next(5)];
        q.Date = uint16_t(1124 + next(2));
        q.Hour = int(next(24));
        q.Minute = int(next(60));
        q.Call = "K" + std::to_string(next(1200)) + "Z";
        if (next(8) == 0)
            q.Call += std::string(next(12), next(2) ? 'X' : '\n'); // up to the field's 16 bytes
        q.Sent = std::string("599").substr(0, next(4)) + std::string(next(18), '1');
        q.Rcvd = "599" + std::to_string(next(100000));
        q.Points = std::to_string(next(4));
        q.Opt1 = next(20) ? mults[next(10)] : "*MARKED*";
        log.push_back(q);
    }
    QuietView quiet;
    std::string reports[2], marks[2];
    for (int run = 0; run < 2; ++run) {
        WorkLog.SetEmpty();
        Contest.DupCount = Contest.UnknownCount = 0; // as the first half of a run leaves them
        for (const Qso& q : log)
            Add(q);
        Contest.View = run == 0 ? static_cast<IContestView*>(&View) : &quiet;
        EXPECT_TRUE(Run());
        reports[run] = Report(".txt") + Report(".sum") + Report(".chk") + Report(".ana") +
                       Contest.WarningsText;
        // The marks the pass left in the work log, and what the view was told.
        for (int32_t i = 0; i < WorkLog.GetCount(); ++i) {
            const QSOREC r = Read(i);
            marks[run] += std::string(r.points()) + " " + std::string(r.OPT1()) + "\n";
        }
        for (const std::string& call : (run == 0 ? View : quiet).Calls)
            marks[run] += call + "\n";
        // The analysis the pass gathered band by band is the one a walk over
        // the marked work log gives.
        const std::string analysis = Report(".ana");
        ASSERT_TRUE(WriteAnalysisNow(Contest));
        EXPECT_TRUE(Report(".ana") == analysis) << FirstDifference(Report(".ana"), analysis);
    }
    ASSERT_FALSE(Report(".chk").empty());
    for (int band = 0; band < ContestBands; ++band)
        EXPECT_NE(Report(".txt").find("." + std::string(BandMeterLabel(band)) + "]---"),
                  std::string::npos)
            << BandMeterLabel(band);
    EXPECT_GT(Contest.DupCount, 0u);
    EXPECT_GT(Contest.UnknownCount, 0u);
    EXPECT_GT(Contest.WarningCount, 100u);
    EXPECT_NE(Contest.WarningsText.find("Too many Warnings"), std::string::npos);
    EXPECT_TRUE(reports[0] == reports[1]) << FirstDifference(reports[0], reports[1]);
    EXPECT_TRUE(marks[0] == marks[1]) << FirstDifference(marks[0], marks[1]);
}
