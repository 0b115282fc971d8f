// SPDX-License-Identifier: GPL-3.0-or-later
// The contest period in the run: QSOs outside it are left out and counted, at
// minute resolution on the UTC time the run gives each QSO.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logdata/Country.h"
#include "logdata/LogFile.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

namespace {

class NoPauseOps : public CPosixFileOps {
  public:
    void Pause(int) override {}
};

class RecordingWarnings : public IContestView {
  public:
    void SetGridRowCount(int32_t) override {}
    void SetWarningsText(const std::string& text) override { Warnings = text; }
    void SelectQso(int32_t) override {}
    void OpenReport(int) override {}
    std::string Warnings;
};

class PeriodRunTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SysSet.Call = "JA1ZZZ";
        SysSet.CheckOver200 = 0;
        DxccTable.ClearTable();
        Contest.View = &View;
    }
    void TearDown() override { WorkLog.Close(); }

    // A contest QSO as the log holds it, in Japan time.
    static QSOREC Rtty(const char* call, uint8_t year, uint16_t date, uint16_t time,
                       uint8_t mode = ModeRtty) {
        QSOREC rec = MakeQso(call, year, date, time, mode, 6);
        rec.setSent("59945");
        rec.setRcvd("59960");
        return rec;
    }

    std::vector<std::string> Run(const LogBuilder& log) {
        std::string path = log.WriteTo(Logs.File("station.nvr"));
        EXPECT_TRUE(Totalize(Contest, path.c_str()));
        std::vector<std::string> calls;
        for (int32_t i = 0; i < WorkLog.GetCount(); ++i) {
            QSOREC rec;
            WorkLog.ReadRecord(i, rec);
            calls.emplace_back(rec.call());
        }
        return calls;
    }

    TempDir& Program = Dir;
    TempDir Logs;
    NoPauseOps Ops;
    ScopedFileOps UseOps{&Ops};
    FakePresenter& Boxes = Presenter;
    RecordingWarnings View;
    CContest Contest;
};

} // namespace

TEST_F(PeriodRunTest, BothEndMinutesAreInsideAndTheMinutesAroundThemOutside) {
    // 25 November 12:00 to 18:00 UTC: 21:00 on the 25th to 03:00 on the 26th in Japan.
    SysSet.PeriodStart = PeriodTime(2023, 11, 25, 12, 0);
    SysSet.PeriodEnd = PeriodTime(2023, 11, 25, 18, 0);
    LogBuilder log;
    log.Add(Rtty("JA1AAA", 23, 1125, TimeOf(20, 59, 58))); // 11:59:58 UTC: out
    log.Add(Rtty("JA1BBB", 23, 1125, TimeOf(21, 0, 0)));   // 12:00 UTC: the start minute
    log.Add(Rtty("JA1CCC", 23, 1125, TimeOf(23, 59, 58))); // before midnight in Japan
    log.Add(Rtty("JA1DDD", 23, 1126, TimeOf(0, 0, 0)));    // after it, 15:00 UTC on the 25th
    log.Add(Rtty("JA1EEE", 23, 1126, TimeOf(3, 0, 58)));   // 18:00:58 UTC: the end minute
    log.Add(Rtty("JA1FFF", 23, 1126, TimeOf(3, 1, 0)));    // 18:01 UTC: out
    log.Add(Rtty("JA1GGG", 22, 1125, TimeOf(22, 0, 0)));   // a year earlier: out
    log.Add(Rtty("JA1HHH", 23, 1125, TimeOf(22, 0), 1));   // CW: not a contest QSO at all
    log.Add(Rtty("JA1ZZZ", 22, 1125, TimeOf(22, 0)));      // the own call: not counted either
    log.Add(Rtty("JA1III", 23, 0, 0));                     // no date: out

    EXPECT_EQ(Run(log), (std::vector<std::string>{"JA1BBB", "JA1CCC", "JA1DDD", "JA1EEE"}));
    EXPECT_EQ(Contest.OutOfPeriodCount, 4u);
    EXPECT_EQ(View.Warnings, "Warning\tOut of period(4)\t\r\n\r\nTotal\t8 x 1 = 8");
    // The first QSO of the period sets the year on the reports, not the older one.
    EXPECT_EQ(SysSet.Year, 2023);
}

TEST_F(PeriodRunTest, PeriodAcrossTheTurnOfTheCentury) {
    // Japan's first hours of 2000 are the last of 1999 in UTC: year byte 00 becomes 99.
    SysSet.PeriodStart = PeriodTime(1999, 12, 31, 15, 0);
    SysSet.PeriodEnd = PeriodTime(2000, 1, 1, 14, 59);
    LogBuilder log;
    log.Add(Rtty("JA1AAA", 99, 1231, TimeOf(23, 59, 58))); // 1999-12-31 14:59 UTC: out
    log.Add(Rtty("JA1BBB", 0, 101, TimeOf(0, 0)));         // 1999-12-31 15:00 UTC
    log.Add(Rtty("JA1CCC", 0, 101, TimeOf(23, 59, 58)));   // 2000-01-01 14:59 UTC
    log.Add(Rtty("JA1DDD", 0, 102, TimeOf(0, 0)));         // 2000-01-01 15:00 UTC: out
    EXPECT_EQ(Run(log), (std::vector<std::string>{"JA1BBB", "JA1CCC"}));
    EXPECT_EQ(Contest.OutOfPeriodCount, 2u);
}

TEST_F(PeriodRunTest, OneSideAloneLimitsOnlyThatSide) {
    LogBuilder log;
    log.Add(Rtty("JA1AAA", 22, 1125, TimeOf(12, 0)));
    log.Add(Rtty("JA1BBB", 23, 1125, TimeOf(12, 0)));
    SysSet.PeriodStart = PeriodTime(2023, 1, 1, 0, 0);
    EXPECT_EQ(Run(log), std::vector<std::string>{"JA1BBB"});
    SysSet.PeriodStart = NoPeriodTime;
    SysSet.PeriodEnd = PeriodTime(2022, 12, 31, 23, 59);
    EXPECT_EQ(Run(log), std::vector<std::string>{"JA1AAA"});
    EXPECT_EQ(Contest.OutOfPeriodCount, 1u);
}

TEST_F(PeriodRunTest, WithoutAPeriodEveryYearCountsAndNothingIsSaid) {
    LogBuilder log;
    log.Add(Rtty("JA1AAA", 22, 1125, TimeOf(12, 0)));
    log.Add(Rtty("JA1BBB", 23, 1125, TimeOf(12, 0)));
    EXPECT_EQ(Run(log), (std::vector<std::string>{"JA1AAA", "JA1BBB"}));
    EXPECT_EQ(Contest.OutOfPeriodCount, 0u);
    EXPECT_EQ(View.Warnings, "No Warning\r\n\r\nTotal\t4 x 1 = 4");
    EXPECT_EQ(SysSet.Year, 2022);
}

TEST_F(PeriodRunTest, SummaryLineNamesTheCountBeforeUnknownEntities) {
    SysSet.PeriodStart = PeriodTime(2023, 11, 25, 0, 0);
    SysSet.PeriodEnd = PeriodTime(2023, 11, 26, 23, 59);
    LogBuilder log;
    log.Add(Rtty("JA1AAA", 23, 1125, TimeOf(12, 0)));
    log.Add(Rtty("JA1AAA", 23, 1125, TimeOf(12, 5)));  // duplicate
    log.Add(Rtty("UA9XYZ", 23, 1125, TimeOf(12, 10))); // no prefix table: unknown entity
    log.Add(Rtty("JA1BBB", 22, 1125, TimeOf(12, 0)));  // out of period
    Run(log);
    const std::string& w = View.Warnings;
    size_t summary = w.find("Warning\t");
    ASSERT_NE(summary, std::string::npos) << w;
    EXPECT_EQ(w.substr(summary, w.find("\r\n", summary) - summary),
              "Warning\tDUP(1)\tOut of period(1)\tDXCC Unknown(1)");
}
