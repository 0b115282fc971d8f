// SPDX-License-Identifier: GPL-3.0-or-later
// A run that failed (a disk full in the middle of it, a record of the log
// that cannot be read) says so and replaces no report; what killed runs left
// in the program folder is cleared at the start of the next one.
#include <cerrno>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "logdata/Country.h"
#include "reports/ReportKind.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

namespace {

// The real file system; writes into files whose names end as FullSuffix fail
// as on a full disk, and reads of records of files whose names end as
// UnreadableSuffix fail from record UnreadableFrom on, UnreadableCount times.
class CUnluckyOps : public CPosixFileOps {
  public:
    std::string FullSuffix, UnreadableSuffix;
    int64_t UnreadableFrom = 0;
    int UnreadableCount = 0;

    FileHandle OpenFile(const char* path, FileAccess access) override {
        FileHandle h = CPosixFileOps::OpenFile(path, access);
        if (h != NoFile && Ends(path, FullSuffix))
            Full.insert(h);
        if (h != NoFile && Ends(path, UnreadableSuffix))
            Unreadable.insert(h);
        return h;
    }
    bool CloseFile(FileHandle h) override {
        Full.erase(h);
        Unreadable.erase(h);
        return CPosixFileOps::CloseFile(h);
    }
    int64_t WriteAt(FileHandle h, const void* b, size_t n, int64_t at) override {
        if (Full.count(h)) {
            errno = ENOSPC;
            return -1;
        }
        return CPosixFileOps::WriteAt(h, b, n, at);
    }
    int64_t ReadAt(FileHandle h, void* b, size_t n, int64_t at) override {
        if (Unreadable.count(h) && at + int64_t(n) > 256 + 256 * UnreadableFrom && at >= 256 &&
            UnreadableCount > 0) {
            --UnreadableCount;
            errno = EIO;
            return -1;
        }
        return CPosixFileOps::ReadAt(h, b, n, at);
    }
    void Pause(int) override {}

  private:
    static bool Ends(const std::string& s, const std::string& end) {
        return !end.empty() && s.size() >= end.size() &&
               s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    std::set<FileHandle> Full, Unreadable;
};

class RunFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        Language = 1;
        SetProgramFolder(Program.path().c_str());
        SysSet.Call = "JA1ZZZ";
        SysSet.CheckOver200 = 0;
        DxccTable.ClearTable();
    }
    void TearDown() override {
        WorkLog.Close();
        WorkLog.SetSortMemory(CLogFile::SortRecordsInMemory);
        UnlockProgramFolder();
        ResetSettings();
    }
    static QSOREC Rtty(const std::string& call, uint16_t time) {
        QSOREC rec = MakeQso(call, 24, 106, time, ModeRtty, 6);
        rec.setSent("59945");
        rec.setRcvd("59960");
        return rec;
    }
    // Reports of an earlier run, each with a text of its own.
    void OldReports() {
        for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
            TempDir::WriteFile(ReportFilePath("JA1ZZZ", kind), "old " + std::to_string(kind));
    }
    void ExpectOldReports() {
        for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
            EXPECT_EQ(TempDir::ReadFile(ReportFilePath("JA1ZZZ", kind)),
                      "old " + std::to_string(kind))
                << kind;
    }

    TempDir Program, Logs;
    CUnluckyOps Ops;
    ScopedFileOps UseOps{&Ops};
    FakePresenter Boxes;
    ScopedPresenter UseBoxes{&Boxes};
    CContest Contest;
};

TEST_F(RunFailureTest, DiskFullDuringTheSortCopyReplacesNoReport) {
    // More QSOs, in reverse time order, than the sort holds in memory: the
    // work log is sorted through its copy, and the disk takes none of it.
    LogBuilder log;
    for (int i = 0; i < 5000; ++i)
        log.Add(Rtty("JA" + std::to_string(i), uint16_t(TimeOf(23, 0) - i)));
    const std::string path = log.WriteTo(Logs.File("station.nvr"));
    OldReports();
    WorkLog.SetSortMemory(64);
    Ops.FullSuffix = ".~sort";
    EXPECT_FALSE(Totalize(Contest, path.c_str()));
    ASSERT_FALSE(Boxes.Boxes.empty());
    EXPECT_NE(Boxes.Boxes[0].Text.find("BELKO.$$$"), std::string::npos) << Boxes.Boxes[0].Text;
    ExpectOldReports();
}

TEST_F(RunFailureTest, WorkLogThatCannotBeReadBackDuringTheSortReplacesNoReport) {
    LogBuilder log;
    for (int i = 0; i < 5000; ++i)
        log.Add(Rtty("JA" + std::to_string(i), uint16_t(TimeOf(23, 0) - i)));
    const std::string path = log.WriteTo(Logs.File("station.nvr"));
    OldReports();
    WorkLog.SetSortMemory(64);
    Ops.UnreadableSuffix = "BELKO.$$$";
    Ops.UnreadableFrom = 0;
    Ops.UnreadableCount = 1;
    EXPECT_FALSE(Totalize(Contest, path.c_str()));
    ASSERT_FALSE(Boxes.Boxes.empty());
    EXPECT_NE(Boxes.Boxes[0].Text.find("BELKO.$$$"), std::string::npos) << Boxes.Boxes[0].Text;
    ExpectOldReports();
}

TEST_F(RunFailureTest, RecordThatCannotBeReadFailsTheRun) {
    LogBuilder log;
    for (int i = 0; i < 50; ++i)
        log.Add(Rtty("JA" + std::to_string(i), uint16_t(TimeOf(10, 0) + i)));
    const std::string path = log.WriteTo(Logs.File("station.nvr"));
    OldReports();
    Ops.UnreadableSuffix = "station.nvr";
    Ops.UnreadableFrom = 20;
    Ops.UnreadableCount = 1;
    EXPECT_FALSE(Totalize(Contest, path.c_str()));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_NE(Boxes.Boxes[0].Text.find("could not be read"), std::string::npos);
    EXPECT_NE(Boxes.Boxes[0].Text.find(path), std::string::npos);
    ExpectOldReports();
    // Readable again, the same log totals every QSO.
    Boxes.Boxes.clear();
    EXPECT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_EQ(WorkLog.GetCount(), 50);
}

TEST_F(RunFailureTest, WhatKilledRunsLeftIsClearedAtTheStart) {
    Program.Write("BELKO.$$$.~sort", std::string(100000, 'x'));
    Program.Write("ARRL.DX.a1B2c3", "half a table");
    Program.Write("KORVANT.ini.Zz9Yy8", "half a settings file");
    Program.Write("ARRL.DX.1234~5", "half a table on Windows");
    // Names of another form stay.
    Program.Write("ARRL.DX.keep", "mine");
    Program.Write("ARRL.DX.a1B2c3d", "mine too");
    const std::string path =
        LogBuilder().Add(Rtty("JA1AAA", TimeOf(10, 0))).WriteTo(Logs.File("station.nvr"));
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_FALSE(Program.Exists("BELKO.$$$.~sort"));
    EXPECT_FALSE(Program.Exists("ARRL.DX.a1B2c3"));
    EXPECT_FALSE(Program.Exists("KORVANT.ini.Zz9Yy8"));
    EXPECT_FALSE(Program.Exists("ARRL.DX.1234~5"));
    EXPECT_TRUE(Program.Exists("ARRL.DX.keep"));
    EXPECT_TRUE(Program.Exists("ARRL.DX.a1B2c3d"));
}

} // namespace
