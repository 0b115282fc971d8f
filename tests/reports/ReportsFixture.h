// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the report tests: a program folder in a temp folder, the
// work log open in it, a recording contest view and a message recorder, and a
// verb to add tagged contest QSOs to the work log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "logdata/LogFormat.h"
#include "reports/Reports.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

// Band codes of the contest bands.
enum : uint8_t { B80 = 2, B40 = 4, B20 = 6, B15 = 8, B10 = 10 };

// Everything a run shows, in order: "rows 9", "warnings", "select 3", "open 4".
class RecordingView : public IContestView {
  public:
    void SetGridRowCount(int32_t rows) override { Calls.push_back("rows " + std::to_string(rows)); }
    void SetWarningsText(const std::string& text) override {
        Calls.push_back("warnings");
        Warnings = text;
    }
    void SelectQso(int32_t index) override { Calls.push_back("select " + std::to_string(index)); }
    void OpenReport(int kind) override { Calls.push_back("open " + std::to_string(kind)); }

    std::vector<std::string> Calls;
    std::string Warnings;
};

// A view that does not read the work log while a pass runs (the command
// line's): the pass may then walk the bands on threads of their own.
class QuietView : public RecordingView {
  public:
    bool ReadsWorkLogMeanwhile() const override { return false; }
};

// A tagged work-log QSO; time as hh:mm UTC.
struct Qso {
    uint8_t Band = B20;
    uint16_t Date = 1125; // 25 November
    int Hour = 12, Minute = 0;
    std::string Call = "JA1ABC";
    std::string Sent = "59945";
    std::string Rcvd = "59930";
    std::string Points = "2";
    std::string Opt1 = "JA1";
    uint8_t Year = 23;

    QSOREC Record() const {
        QSOREC r;
        r.setYear(Year);
        r.setDate(Date);
        r.setTime(uint16_t((Hour * 60 + Minute) * 30));
        r.setCall(Call);
        r.setSent(Sent);
        r.setRcvd(Rcvd);
        r.setBand(Band);
        r.setMode(ModeRtty);
        r.setPoints(Points);
        r.setOPT1(Opt1);
        r.setOPT2("AS");
        return r;
    }
};

// A work-log QSO with every field the reports print.
inline Qso Q(uint8_t band, uint16_t date, int hour, int minute, const char* call, const char* sent,
             const char* rcvd, const char* points, const char* opt1) {
    Qso q;
    q.Band = band;
    q.Date = date;
    q.Hour = hour;
    q.Minute = minute;
    q.Call = call;
    q.Sent = sent;
    q.Rcvd = rcvd;
    q.Points = points;
    q.Opt1 = opt1;
    return q;
}

// File access without the pause the log file makes before creating a missing file.
class NoPauseFileOps : public CPosixFileOps {
  public:
    void Pause(int) override {}
};

class ReportsTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SysSet.Call = "JA1ZZZ";
        SysSet.CheckOver200 = 0;
        ASSERT_TRUE(WorkLog.Open(Dir.File("BELKO.$$$").c_str(), true));
        WorkLog.SetEmpty();
        Contest.View = &View;
    }
    void TearDown() override { WorkLog.Close(); }

    void Add(const Qso& q) { ASSERT_TRUE(WorkLog.WriteRecord(WorkLog.GetCount(), q.Record())); }
    QSOREC Read(int32_t i) {
        QSOREC r;
        WorkLog.ReadRecord(i, r);
        return r;
    }
    // Runs the pass with the base name "JA1ZZZ".
    bool Run() { return MakeReports(Contest, "JA1ZZZ"); }
    std::string Report(const char* extension) const {
        return Dir.Read(std::string("JA1ZZZ") + extension);
    }

    NoPauseFileOps FileOps;
    ScopedFileOps FileOpsGuard{&FileOps};
    FakePresenter& Boxes = Presenter;
    RecordingView View;
    CContest Contest;
};

// One report writer on its own, its report put in place at once (the pass
// puts the four in place together).
inline bool WriteSummaryNow(const CContest& contest) {
    CReportFile f;
    return WriteSummary(contest, f) && f.Install();
}
inline CheckListResult WriteCheckListNow(CContest& contest) {
    CReportFile f;
    CheckListResult result = WriteCheckList(contest, f);
    return result == CheckListResult::Written && !f.Install() ? CheckListResult::Failed : result;
}
inline bool WriteAnalysisNow(const CContest& contest) {
    CReportFile f;
    return WriteAnalysis(contest, f) && f.Install();
}

// The text with every "\n" written as CR LF, as the reports are on disk.
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
