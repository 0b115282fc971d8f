// SPDX-License-Identifier: GPL-3.0-or-later
// The totalization run: time shift, exchange check, band filter, and the run
// from a user's log data file to the work log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "logdata/Country.h"
#include "logdata/FileLock.h"
#include "logdata/LogFile.h"
#include "reports/ReportKind.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

namespace {

// ---- ShiftToUtc ----------------------------------------------------------

struct ShiftCase {
    // Goes to SCOPED_TRACE, so a failure inside the loop says which row it came from.
    const char* name;
    uint8_t year;
    // The date is month times 100 plus day, so 115 is 15 January. The time counts steps of two
    // seconds: 09:00:00 is 16200 and a whole day is 43200.
    uint16_t date, time;
    uint8_t utcYear;
    uint16_t utcDate, utcTime;
};

// Each row is shifted in a record of its own. Where the time is below 16200 the shift borrows a
// day, and the borrow may run on into month and year. Midnight on 1 May gives 0 - 16200 + 43200 =
// 27000, which is 15:00, and the day before 1 May is 30 April. Year byte 0 goes back to 99.
TEST(ShiftToUtc, MovesDateAndTimeNineHoursBack) {
    const ShiftCase cases[] = {
        {"same day", 24, 115, TimeOf(12, 0), 24, 115, TimeOf(3, 0)},
        {"exactly nine", 24, 115, TimeOf(9, 0), 24, 115, TimeOf(0, 0)},
        {"day before", 24, 115, TimeOf(8, 59, 58), 24, 114, TimeOf(23, 59, 58)},
        {"into 30-day month", 24, 501, TimeOf(0, 0), 24, 430, TimeOf(15, 0)},
        {"leap year 2000", 0, 301, TimeOf(5, 0), 0, 229, TimeOf(20, 0)},
        {"common year 2001", 1, 301, TimeOf(5, 0), 1, 228, TimeOf(20, 0)},
        {"leap year 2024", 24, 301, TimeOf(1, 0), 24, 229, TimeOf(16, 0)},
        {"new year into 1999", 0, 101, TimeOf(3, 0), 99, 1231, TimeOf(18, 0)},
        {"new year into 2023", 24, 101, TimeOf(0, 0), 23, 1231, TimeOf(15, 0)},
        {"seconds kept", 24, 110, TimeOf(10, 20, 46), 24, 110, TimeOf(1, 20, 46)},
        {"no date or time", 24, 0, 0, 24, 0, 0},
        // A damaged month past December is taken as a month of 31 days.
        {"damaged month", 24, 1401, TimeOf(5, 0), 24, 1331, TimeOf(20, 0)},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSOREC rec = MakeQso("JA1ABC", c.year, c.date, c.time);
        ShiftToUtc(rec);
        EXPECT_EQ(rec.year(), c.utcYear);
        EXPECT_EQ(rec.date(), c.utcDate);
        EXPECT_EQ(rec.time(), c.utcTime);
    }
}

// The second time has no date of its own, so it wraps within the day and borrows from nothing.
// 08:59:58 is 16199, and 16199 - 16200 + 43200 = 43199, which is 23:59:58. As a result of 0 would
// read as unset, 16200 and 16201 both end as 1.
TEST(ShiftToUtc, SecondTimeMovesAlone) {
    const struct {
        uint16_t before, after;
    } cases[] = {
        {0, 0},                           // unset stays unset
        {16200, 1},                       // 09:00:00 would be 0, which means unset
        {1, uint16_t(TimeOf(15, 0) + 1)}, // 00:00:02 -> 15:00:02
        {16201, 1},
        {TimeOf(23, 59, 58), TimeOf(14, 59, 58)},
        {TimeOf(8, 59, 58), TimeOf(23, 59, 58)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        QSOREC rec = MakeQso("JA1ABC", 24, 0, 0);
        rec.setTime2(c.before);
        ShiftToUtc(rec);
        EXPECT_EQ(rec.time2(), c.after);
        EXPECT_EQ(rec.date(), 0); // date and time 0 stay, the second time still moves
        EXPECT_EQ(rec.time(), 0);
    }
    // With both times set, the date must go back once, not once for each time: 1 March 01:00 in a
    // leap year becomes 29 February 16:00 for both.
    QSOREC rec = MakeQso("JA1ABC", 24, 301, TimeOf(1, 0));
    rec.setTime2(TimeOf(1, 0));
    ShiftToUtc(rec);
    EXPECT_EQ(rec.date(), 229);
    EXPECT_EQ(rec.time2(), TimeOf(16, 0));
}

// ---- CheckReport and BandIndex ---------------------------------------------

TEST(CheckReport, AcceptsRstAndAgeAndNormalizesTheAge) {
    // A valid report is four to six digits: three for the RST and the rest for an age of 0 to 150,
    // written back with at least two digits. "599045" has age 45 and becomes "59945"; "5990"
    // becomes "59900". The value of the RST itself is not judged, as "1234" shows. "599 5" and
    // "-5995" have to fail although a lenient number conversion would take the space or the minus
    // sign.
    const struct {
        const char* report;
        bool valid;
        const char* after;
    } cases[] = {
        {"599", false, "599"},         {"", false, ""},
        {"5991234", false, "5991234"}, {"59A25", false, "59A25"},
        {"599 5", false, "599 5"},     {"599151", false, "599151"},
        {"599200", false, "599200"},   {"-5995", false, "-5995"},
        {"5995", true, "59905"},       {"5990", true, "59900"},
        {"599045", true, "59945"},     {"599099", true, "59999"},
        {"59925", true, "59925"},      {"599123", true, "599123"},
        {"599150", true, "599150"},    {"599100", true, "599100"},
        {"59905", true, "59905"},      {"1234", true, "12304"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // CheckReport rewrites the text in place and can make it longer: "5995" needs room for
        // "59905" and its terminator. A report it refuses must come back unchanged.
        char buffer[22] = {};
        std::strcpy(buffer, c.report);
        EXPECT_EQ(CheckReport(buffer), c.valid);
        EXPECT_STREQ(buffer, c.after);
    }
}

// The contest bands are the even codes from 2 to 10, and their index is code / 2 - 1, so 6 gives
// 2.
TEST(BandIndex, OnlyTheFiveContestBands) {
    EXPECT_EQ(BandIndex(2), 0);
    EXPECT_EQ(BandIndex(4), 1);
    EXPECT_EQ(BandIndex(6), 2);
    EXPECT_EQ(BandIndex(8), 3);
    EXPECT_EQ(BandIndex(10), 4);
    // Besides the odd codes between the contest bands, the list takes 0 and 12, the even
    // neighbours of the valid range, and 255, the largest value a byte can hold.
    for (int code : {0, 1, 3, 5, 7, 9, 11, 12, 26, 27, 255})
        EXPECT_EQ(BandIndex(code), -1) << code;
}

// ---- Totalize --------------------------------------------------------------

class RowCountView : public IContestView {
  public:
    // Every call is appended rather than overwriting the last one, so comparing with a vector of
    // one element also proves that the run set the row count exactly once.
    void SetGridRowCount(int32_t rows) override { Rows.push_back(rows); }
    void SetWarningsText(const std::string& text) override { Warnings = text; }
    void SelectQso(int32_t) override {}
    void OpenReport(int) override {}
    std::vector<int32_t> Rows;
    std::string Warnings;
};

// Works on the real files but drops the waits, so code that pauses between attempts goes on at
// once and the tests do not slow down.
class NoPause : public CPosixFileOps {
  public:
    void Pause(int) override {}
};

// The program folder and the folder of the logs are separate, so a test can tell which of the two
// a run wrote to or remembered. WorkLog, SysSet and the folder lock live outside the fixture and
// outlast a test, which is why SetUp and TearDown put them in order each time.
class TotalizeTest : public ProgramTest {
  protected:
    void SetUp() override {
        // The base class goes first, so that the settings made below are the ones that stand when
        // the test starts.
        ProgramTest::SetUp();
        SysSet.Call = "JA1ZZZ";
        SysSet.CheckOver200 = 0;
        DxccTable.ClearTable();
        Contest.View = &View;
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the work log is closed and the lock
        // let go while the temporary folders still exist.
        WorkLog.Close();
        UnlockProgramFolder();
    }

    // A contest QSO as the log holds it, in Japan time.
    static QSOREC Rtty(const char* call, uint16_t date, uint16_t time, uint8_t band = 6,
                       const char* sent = "59945", const char* rcvd = "59960") {
        // The defaults make a QSO that the run keeps: a contest band, RTTY, and exchanges with
        // ages 45 and 60. A test therefore changes just the one field whose effect it wants to
        // see.
        QSOREC rec = MakeQso(call, 24, date, time, ModeRtty, band);
        rec.setSent(sent);
        rec.setRcvd(rcvd);
        return rec;
    }

    // The name is fixed, so a second call within a test replaces the log written before it under
    // the same path.
    std::string WriteLog(const LogBuilder& log) { return log.WriteTo(Logs.File("station.nvr")); }

    // Reads through the open WorkLog, so it has to be called after a run and before WorkLog.Close.
    // A failed read is reported but still adds a record, which keeps the indices in line with the
    // work log.
    std::vector<QSOREC> WorkRecords() {
        std::vector<QSOREC> records;
        for (int32_t i = 0; i < WorkLog.GetCount(); ++i) {
            QSOREC rec;
            EXPECT_TRUE(WorkLog.ReadRecord(i, rec));
            records.push_back(rec);
        }
        return records;
    }

    TempDir& Program = Dir;
    TempDir Logs;
    // Must stand before UseOps, which takes its address: members are built in this order and
    // destroyed in reverse, so the override ends before the object it points to.
    NoPause Ops;
    ScopedFileOps UseOps{&Ops};
    FakePresenter& Boxes = Presenter;
    // Stands before Contest, which keeps a pointer to it from SetUp on, and is therefore destroyed
    // after it.
    RowCountView View;
    CContest Contest;
};

TEST_F(TotalizeTest, KeepsOnlyContestQsosAndShiftsThemToUtc) {
    LogBuilder log;
    log.Add(Rtty("JA1AAA", 106, TimeOf(10, 0)));                       // kept
    log.Add(MakeQso("JA1BBB", 24, 106, TimeOf(10, 1), 1 /* CW */, 6)); // mode
    // BandIndex gives -1 for each of these codes, which leaves the QSO out although its mode and
    // exchange are good.
    for (uint8_t band : {0, 1, 3, 5, 7, 9, 11})
        log.Add(Rtty("JA1CCC", 106, TimeOf(10, 2), band));
    log.Add(Rtty("JA1DDD", 106, TimeOf(10, 3), 6, "599"));     // too short
    log.Add(Rtty("JA1DDD", 106, TimeOf(10, 3), 6, "5991234")); // too long
    log.Add(Rtty("JA1DDD", 106, TimeOf(10, 3), 6, "59A45"));   // not digits
    log.Add(Rtty("JA1DDD", 106, TimeOf(10, 3), 6, "599151"));  // above 150
    log.Add(Rtty("ja1zzz", 106, TimeOf(10, 4)));               // own call
    log.Add(Rtty("Ja1Zzz", 106, TimeOf(10, 4)));
    log.Add(Rtty("JA1EEE", 106, TimeOf(10, 5), 2, "5995")); // kept, sent 59905
    log.Add(Rtty("JA1ZZZ/3", 106, TimeOf(10, 6), 10));      // not the own call
    std::string path = WriteLog(log);

    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    std::vector<QSOREC> work = WorkRecords();
    ASSERT_EQ(work.size(), 3u);
    EXPECT_EQ(work[0].call(), "JA1AAA");
    EXPECT_EQ(work[0].date(), 106);
    EXPECT_EQ(work[0].time(), TimeOf(1, 0));
    EXPECT_EQ(work[0].OPT1(), "JA1");
    EXPECT_EQ(work[0].points(), "2");
    EXPECT_EQ(work[1].call(), "JA1EEE");
    EXPECT_EQ(work[1].sent(), "59905");
    EXPECT_EQ(work[2].call(), "JA1ZZZ/3");
    // The suffix decides the call area: JA1ZZZ/3 counts for JA3, not for JA1.
    EXPECT_EQ(work[2].OPT1(), "JA3");
    EXPECT_EQ(View.Rows, std::vector<int32_t>{9});
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// Compares whole records byte by byte, so a change to a field that the run has no business with
// shows up as well, not only a wrong value in a field it sets.
TEST_F(TotalizeTest, WorkLogRecordIsTheSourceRecordWithOnlyTheRunsChanges) {
    QSOREC rec = Rtty("W1AW", 301, TimeOf(5, 0), 8, "5997", "599045");
    // The fill gives neighbouring bytes different values, so a byte lost, cleared or moved in
    // copying is noticed. The setters follow the fill; in the other order it could overwrite their
    // fields.
    for (int i = 70; i < 121; ++i)
        rec.raw[size_t(i)] = uint8_t(i);
    for (int i = 123; i < 238; ++i)
        rec.raw[size_t(i)] = uint8_t(i ^ 0x5a);
    rec.setFreq(21085);
    rec.setTime2(TimeOf(5, 1));
    rec.setOPT1("W");
    rec.setOPT2("NA");
    std::string path = WriteLog(LogBuilder().Add(rec));
    ASSERT_TRUE(Totalize(Contest, path.c_str()));

    std::vector<QSOREC> work = WorkRecords();
    ASSERT_EQ(work.size(), 1u);
    // Starts from the source record and applies only what the run may change. 1 March 05:00
    // becomes 29 February 20:00 in the leap year 2024, both exchanges get two-digit ages, and the
    // entity "W" is replaced by "W1". OPT2 is not set here, so "NA" has to survive.
    QSOREC expected = rec;
    expected.setDate(229);
    expected.setTime(TimeOf(20, 0));
    expected.setTime2(TimeOf(20, 1));
    expected.setSent("59907");
    expected.setRcvd("59945");
    expected.setPoints("3");
    expected.setOPT1("W1");
    for (int i = 0; i < RecordSize; ++i)
        ASSERT_EQ(work[0].raw[size_t(i)], expected.raw[size_t(i)]) << "byte " << i;
}

// The log is written out of order, and its first QSO carries the latest date in Japan time but
// falls on 6 January in UTC. The order expected is that of the shifted times.
TEST_F(TotalizeTest, WorkLogIsInTimeOrderAndTheSourceIsUnchanged) {
    LogBuilder log;
    log.Add(Rtty("JA3CCC", 107, TimeOf(8, 0)));  // 1/06 23:00 UTC
    log.Add(Rtty("JA1AAA", 106, TimeOf(9, 0)));  // 1/06 00:00 UTC
    log.Add(Rtty("JA2BBB", 106, TimeOf(20, 0))); // 1/06 11:00 UTC
    std::string path = WriteLog(log);
    std::string before = TempDir::ReadFile(path);

    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    std::vector<QSOREC> work = WorkRecords();
    ASSERT_EQ(work.size(), 3u);
    EXPECT_EQ(work[0].call(), "JA1AAA");
    EXPECT_EQ(work[1].call(), "JA2BBB");
    EXPECT_EQ(work[2].call(), "JA3CCC");
    EXPECT_EQ(TempDir::ReadFile(path), before);
    EXPECT_EQ(WorkLog.GetPath(), Program.File("BELKO.$$$"));
    // The loaded log's folder is remembered, not the work log's.
    EXPECT_STREQ(LogFolder, Logs.path().c_str());
}

// The row count is the larger of 9 and the number of QSOs plus one: 8 QSOs still give 9 rows, 9
// give 10. A log that yields no contest QSO is a successful run too.
TEST_F(TotalizeTest, GridRowsAreNineUpToEightQsosThenOneMoreThanTheQsos) {
    const struct {
        int qsos;
        int32_t rows;
    } cases[] = {{0, 9}, {7, 9}, {8, 9}, {9, 10}, {12, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qsos);
        LogBuilder log;
        for (int i = 0; i < c.qsos; ++i)
            log.Add(Rtty(("JA1A" + std::string(1, char('A' + i))).c_str(), 106, TimeOf(10, i)));
        log.Add(MakeQso("JA1XX", 24, 106, TimeOf(11, 0), 2, 6)); // SSB: never counted
        std::string path = WriteLog(log);
        // The view lives as long as the test and collects the calls, so rows of the round before
        // would spoil the comparison with a single value.
        View.Rows.clear();
        ASSERT_TRUE(Totalize(Contest, path.c_str()));
        EXPECT_EQ(WorkLog.GetCount(), c.qsos);
        EXPECT_EQ(View.Rows, std::vector<int32_t>{c.rows});
    }
}

TEST_F(TotalizeTest, EveryRunStartsAfreshFromTheLog) {
    LogBuilder first;
    // The received exchange is too short, so this QSO counts as invalid. It does not count as the
    // first contact with the station either: of the two good QSOs after it only the second is a
    // duplicate, which makes DupCount 1 and not 2.
    first.Add(Rtty("JA1AAA", 106, TimeOf(10, 0), 6, "59945", "599"));
    first.Add(Rtty("JA1AAA", 106, TimeOf(10, 5)));
    first.Add(Rtty("JA1AAA", 106, TimeOf(10, 6)));
    std::string path = WriteLog(first);
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_EQ(Contest.InvalidCount, 1u);
    EXPECT_EQ(Contest.DupCount, 1u);
    // The same log again has to give the same counts; counters carried over from the first run
    // would show 2 and 2.
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_EQ(Contest.InvalidCount, 1u);
    EXPECT_EQ(Contest.DupCount, 1u);

    // Set by hand to show that a successful run clears it.
    Contest.RetotalizePending = true;
    path = WriteLog(LogBuilder().Add(Rtty("JA2BBB", 106, TimeOf(10, 0))));
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_FALSE(Contest.RetotalizePending);
    EXPECT_EQ(Contest.InvalidCount, 0u);
    EXPECT_EQ(Contest.DupCount, 0u);
    std::vector<QSOREC> work = WorkRecords();
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0].call(), "JA2BBB");
    EXPECT_EQ(work[0].OPT1(), "JA2"); // no "*DUP*" of the earlier run remains
}

TEST_F(TotalizeTest, ReportsAreNamedAfterTheHomeCall) {
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    // The home call is taken from between the slashes, without the prefix and the suffix, so the
    // reports are named JA1ABC.
    SysSet.Call = "KH0/JA1ABC/P";
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_TRUE(Program.Exists("JA1ABC.txt"));
    EXPECT_EQ(Contest.ReportPath[ReportLogSheet], Program.File("JA1ABC.txt"));
}

TEST_F(TotalizeTest, FolderSeparatorsInTheHomeCallNeverReachTheFileName) {
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    SysSet.Call = "W/K/JA1ABC/P"; // the home call keeps "JA1ABC/P"
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_TRUE(Program.Exists("JA1ABC_P.txt"));
    EXPECT_TRUE(Program.Exists("JA1ABC_P.ana"));

    // Backslashes are replaced just as slashes are. The dots stay, but with no separator left the
    // result is a single file name within the program folder.
    SysSet.Call = "A/B/..\\..\\X1ABC";
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    EXPECT_TRUE(Program.Exists(".._.._X1ABC.txt"));
}

TEST_F(TotalizeTest, MissingLogIsReportedAndNothingElseHappens) {
    ASSERT_FALSE(Totalize(Contest, Logs.File("missing.nvr").c_str()));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Caption, "Error");
    EXPECT_EQ(Boxes.Boxes[0].Text, "Cannot open '" + Logs.File("missing.nvr") + "'.");
    EXPECT_FALSE(WorkLog.IsOpen());
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    // An empty list means that the view was not called at all: a run that cannot open its log
    // leaves the grid and the warnings as they were.
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_TRUE(View.Warnings.empty());
}

// The folder does not exist, so the lock file cannot be made in it. The box names the lock file
// and not the work log, which shows that the lock is taken first.
TEST_F(TotalizeTest, ProgramFolderThatCannotTakeTheLockIsReported) {
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    SetProgramFolder((Program.path() + "no-such-folder/").c_str());
    ASSERT_FALSE(Totalize(Contest, path.c_str()));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text,
              "Cannot open '" + Program.path() + "no-such-folder/KORVANT.lock'.");
    EXPECT_TRUE(View.Rows.empty());
}

TEST_F(TotalizeTest, FolderAtTheWorkLogsNameIsReported) {
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear the
    // name for the new work log.
    std::filesystem::create_directories(Program.File("BELKO.$$$/inside"));
    ASSERT_FALSE(Totalize(Contest, path.c_str()));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Cannot open '" + Program.File("BELKO.$$$") + "'.");
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
}

TEST_F(TotalizeTest, WhateverStandsAtTheWorkLogsNameIsReplacedByANewWorkLog) {
    if (OnWindows)
        GTEST_SKIP() << "symbolic links need a privilege on Windows that a user does not have";
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    // Another log outside the program folder, which a link at the work log's
    // name points to.
    const std::string other =
        LogBuilder().Add(Rtty("JA9OLD", 106, TimeOf(11, 0))).WriteTo(Logs.File("other.nvr"));
    const std::string otherBytes = TempDir::ReadFile(other);
    std::string random(5000, '\0');
    // The bytes look random but are the same in every run, beginning 13, 151, 38, so a failure can
    // be repeated.
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919u + 13u) % 251u);
    const struct {
        const char* name;
        std::string content; // written at the name, or "link" for the link
    } cases[] = {{"empty", ""},
                 {"100 bytes", std::string(100, 'x')},
                 {"random", random},
                 {"link to another log", "link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkLog.Close();
        // Removes a link itself and not the log it points to, and does not fail when nothing
        // stands there. WorkLog has to be closed before this, as it still holds the file of the
        // round before.
        std::filesystem::remove(Program.File("BELKO.$$$"));
        if (c.content == "link")
            std::filesystem::create_symlink(other, Program.File("BELKO.$$$"));
        else
            Program.Write("BELKO.$$$", c.content);
        Boxes.Boxes.clear();
        ASSERT_TRUE(Totalize(Contest, path.c_str()));
        EXPECT_TRUE(Boxes.Boxes.empty());
        ASSERT_EQ(WorkLog.GetCount(), 1);
        EXPECT_EQ(WorkRecords()[0].call(), "JA1AAA");
        WorkLog.Close();
        EXPECT_FALSE(std::filesystem::is_symlink(Program.File("BELKO.$$$")));
        EXPECT_EQ(ReadLog(Program.File("BELKO.$$$")).Records.size(), 1u);
        // Together with the check for a link above, this proves that the run replaced the link and
        // did not write through it into the other log.
        EXPECT_EQ(TempDir::ReadFile(other), otherBytes);
    }
}

TEST_F(TotalizeTest, RunHoldsTheProgramFolderUntilItIsLetGo) {
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    // A second run of the same program keeps the folder.
    ASSERT_TRUE(Totalize(Contest, path.c_str()));
    CFileLock other;
    // A second CFileLock finds the folder busy even within the same process, so it can play the
    // part of another program here.
    EXPECT_EQ(other.Lock(Program.File("KORVANT.lock"), true, false, 0), LockResult::Busy);
    UnlockProgramFolder();
    EXPECT_EQ(other.Lock(Program.File("KORVANT.lock"), true, false, 0), LockResult::Locked);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(TotalizeTest, RunInAProgramFolderThatAnotherRunHoldsStopsAtOnce) {
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    const struct {
        int language;
        std::string text;
    } cases[] = {
        {1, "Another KORVANT is working in the program folder '" + Program.path() +
                "'.\r\nWait until it has finished (or close it), then try again."},
        {0, "別のKORVANTがプログラムフォルダ '" + Program.path() +
                "' を使用中です.\r\n終了するのを待ってから, もう一度実行して下さい."},
    };
    // Held across both rounds, so each language meets the same busy folder. The checks after the
    // loop then cover both refused runs at once.
    CFileLock holder;
    ASSERT_EQ(holder.Lock(Program.File("KORVANT.lock"), true, true, 0), LockResult::Locked);
    for (const auto& c : cases) {
        Language = c.language;
        Boxes.Boxes.clear();
        EXPECT_FALSE(Totalize(Contest, path.c_str()));
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_EQ(Boxes.Boxes[0].Text, c.text);
    }
    EXPECT_FALSE(WorkLog.IsOpen());
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
    EXPECT_TRUE(View.Rows.empty());
}

TEST_F(TotalizeTest, OwnFilesAreKnownAsFilesAndByTheirPlace) {
    if (OnWindows)
        GTEST_SKIP() << "symbolic links need a privilege on Windows that a user does not have";
    std::string path = WriteLog(LogBuilder().Add(Rtty("JA1AAA", 106, TimeOf(10, 0))));
    Program.Write("KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n");
    // The folder has to exist for the paths with "sub/../" to be resolved through it.
    std::filesystem::create_directory(Program.File("sub"));
    std::filesystem::create_symlink(Program.File("KORVANT.ini"), Logs.File("settings-link"));
    // A hard link has no target to follow and its path has nothing in common with the log's, so
    // only comparing the files themselves can show that they are one.
    std::filesystem::create_hard_link(path, Logs.File("station-again.nvr"));
    const struct {
        std::string path;
        bool own;
    } cases[] = {
        {Program.File("KORVANT.ini"), true},
        {Logs.File("settings-link"), true},       // a link to it
        {Program.File("sub/../BELKO.$$$"), true}, // not there yet
        {Program.File("BELKO.$$$.~sort"), true},
        {Program.File("KORVANT.lock"), true},
        {Program.File("ARRL.DX"), true},
        {Program.File("KORVANT.installed"), true}, // the mark of an installation
        {Program.File("JA1ZZZ.txt"), true},
        {Program.File("JA1ZZZ.chk"), true},
        {Program.File("sub/../JA1ZZZ.ana"), true},
        {path, true},
        {Logs.File("station-again.nvr"), true}, // another name of the log
        {Program.File("JA1ZZZ.log"), false},
        {Program.File("sub/JA1ZZZ.sum"), false},
        {Logs.File("JA1ZZZ.sum"), false},
    };
    // Files that exist are recognised by identity, the ones not made yet by folder and name.
    // JA1ZZZ.log lies in the right folder but has no report's ending, and JA1ZZZ.sum in the other
    // folders has the ending but not the place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsOwnFile(c.path, path), c.own);
    }
}

} // namespace

// A scratch log of our own filled in memory (a log converted from another
// logger) is totalized as the same records in a log data file are, without
// its records ever reaching its file, and it is removed at the end of the
// run, whether the run got through or stopped.
TEST_F(TotalizeTest, RunOverAnOpenScratchLogReadsItFromMemoryAndRemovesIt) {
    LogBuilder log;
    log.Add(Rtty("JA3CCC", 107, TimeOf(8, 0)));
    log.Add(MakeQso("JA1BBB", 24, 106, TimeOf(10, 1), 1 /* CW */, 6));
    log.Add(Rtty("JA1AAA", 106, TimeOf(9, 0), 2, "5997"));
    // The run from a file supplies the records to compare with: the CW QSO is dropped, and the
    // other two are shifted, sorted and, for "5997", given a two-digit age.
    ASSERT_TRUE(Totalize(Contest, WriteLog(log).c_str()));
    const std::vector<QSOREC> expected = WorkRecords();
    ASSERT_EQ(expected.size(), 2u);
    WorkLog.Close();

    const std::string scratch = Logs.File("IMPORT.$$$");
    for (bool workLogBlocked : {false, true}) {
        SCOPED_TRACE(workLogBlocked ? "work log cannot be made" : "run");
        if (workLogBlocked) {
            // The work log of the first round is still there as a file and must go before a folder
            // can take its name.
            std::filesystem::remove(Program.File("BELKO.$$$"));
            std::filesystem::create_directories(Program.File("BELKO.$$$/inside"));
        }
        // Made anew in each round, so Writes starts from zero, and declared before source, so it
        // is still there when source is destroyed.
        CFaultyFileOps ops;
        ScopedFileOps useOps(&ops);
        CLogFile source;
        ASSERT_TRUE(source.Open(scratch.c_str(), true, LogKind::Scratch));
        for (int32_t i = 0; i < int32_t(log.Records.size()); ++i)
            ASSERT_TRUE(source.WriteRecord(i, log.Records[size_t(i)]));
        EXPECT_EQ(Totalize(Contest, source, scratch.c_str()), !workLogBlocked);
        // This Totalize takes over an open log and closes it itself, also when it stops early; the
        // caller must not count on reading source afterwards.
        EXPECT_FALSE(source.IsOpen());
        EXPECT_FALSE(Logs.Exists("IMPORT.$$$"));
        if (workLogBlocked)
            continue;
        // The new scratch file's header and the new work log's: nothing more.
        EXPECT_EQ(ops.Writes, 2);
        std::vector<QSOREC> work = WorkRecords();
        ASSERT_EQ(work.size(), expected.size());
        for (size_t i = 0; i < work.size(); ++i)
            EXPECT_EQ(work[i].raw, expected[i].raw) << "record " << i;
        EXPECT_STREQ(LogFolder, Logs.path().c_str());
        WorkLog.Close();
    }
}

// A log long enough to be read in ranges on several threads gives the same
// work log, reports, warnings and boxes as when it is read on one, also when
// it is damaged: records of zeros and of random bytes, invalid exchanges,
// QSOs outside the contest period, a header that counts more records than
// the file holds, a last record cut short, a log cut short after it was
// opened (ranges that cannot be read whole, which fail the run); and when the
// ranges keep more QSOs than the work log holds in memory.
TEST_F(TotalizeTest, ManyThreadsGiveWhatOneThreadGives) {
    ScopedFileOps realFiles(nullptr); // ranges are read on threads only from the real files
    // The QSOs are dated 5 to 8 January in Japan time, so the limits cut through them: all of the
    // 5th and the 6th before 09:00 are too early, while the 8th counts until 08:59, which is 23:59
    // UTC on the 7th.
    SysSet.PeriodStart = PeriodTime(2024, 1, 6, 0, 0);
    SysSet.PeriodEnd = PeriodTime(2024, 1, 7, 23, 59);
    const char* calls[] = {"JA1AAA", "JA3BBB", "W1AW",   "VE3XX",
                           "DL1ABC", "VK2ZZ",  "JA1ZZZ", "ZZ9ZZ"};
    uint32_t seed = 12345;
    // The comma operator steps the seed and then returns it without its low 8 bits, which repeat
    // quickly in a generator of this kind. The unsigned arithmetic wraps by definition, so the
    // logs are the same on every platform.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    struct Case {
        const char* name;
        int records;
        int extraCount; // the header counts this many more records
        int cutBytes;   // bytes cut off the file's end
        int cutOpen;    // records left when the file is cut after the open (0: none)
        int32_t room;   // the work log's room in memory, in records, on several threads
    };
    constexpr int32_t Sort = CLogFile::SortRecordsInMemory;
    // Counted from record 0, a cut at 18000 falls into the fifth range (16384 to 20479): that
    // range can be read only in part and the two after it not at all.
    const Case cases[] = {
        // Each log makes several of the readers' ranges (4096 records).
        {"whole log", 27000, 0, 0, 0, Sort},
        {"header counts too many", 21000, 500, 0, 0, Sort},
        {"last record cut short", 15000, 0, 100, 0, Sort},
        {"log cut short after the open", 27000, 0, 0, 18000, Sort},
        {"more QSOs than the room holds", 40000, 0, 0, 0, CLogFile::BufferRecords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogBuilder log;
        for (int i = 0; i < c.records; ++i) {
            const uint32_t r = next();
            // Different bits of r choose each field. Bands run from 2 to 10, so the odd ones are
            // left out by BandIndex; "59A45" as the sent exchange drops the QSO, whereas "599" as
            // the received one makes it invalid.
            QSOREC rec =
                Rtty(calls[r % 8], uint16_t(105 + (r >> 3) % 4), uint16_t((r >> 5) % 43200),
                     uint8_t(2 + (r >> 7) % 9), (r >> 11) % 13 == 0 ? "59A45" : "59945",
                     (r >> 13) % 11 == 0 ? "599" : "59960");
            if ((r >> 17) % 5 == 0)
                rec = MakeQso(calls[r % 8], 24, 106, TimeOf(10, 0), 1 /* CW */, 6);
            if ((r >> 19) % 97 == 0)
                rec.raw.fill(0);
            if ((r >> 21) % 89 == 0)
                for (uint8_t& byte : rec.raw)
                    byte = uint8_t(next());
            log.Add(rec);
        }
        if (c.extraCount)
            log.Count(c.records + c.extraCount);

        std::string reports[2][4], work[2], warnings[2], boxes[2];
        bool totaled[2];
        for (unsigned threads : {1u, 4u}) {
            const int t = threads == 1 ? 0 : 1;
            Boxes.Boxes.clear();
            // Written again for each thread count, because the round before may have cut the file.
            const std::string path = WriteLog(log);
            if (c.cutBytes)
                TruncateFile(path, FileLength(path) - c.cutBytes);
            CLogFile source;
            ASSERT_TRUE(source.Open(path.c_str(), false));
            // Cut only after the open, so the log looked complete when its length was taken and
            // the shortage comes to light while the records are read.
            if (c.cutOpen)
                TruncateFile(path, HeaderBlockSize + int64_t(c.cutOpen) * RecordSize);
            WorkLog.SetSortMemory(threads == 1 ? CLogFile::SortRecordsInMemory : c.room);
            totaled[t] = Totalize(Contest, source, path.c_str(), threads);
            // WorkLog is shared with the other tests, so the usual room is put back straight after
            // the run, before a check can end the test.
            WorkLog.SetSortMemory(CLogFile::SortRecordsInMemory);
            for (const auto& box : Boxes.Boxes)
                boxes[t] += box.Text + "\n";
            warnings[t] = Contest.WarningsText;
            for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
                reports[t][kind - 1] = ReadWholeFile(Contest.ReportPath[kind]);
            // The work log keeps records in memory while it is open, so it has to be closed before
            // its file is read as a whole.
            WorkLog.Close();
            work[t] = ReadWholeFile(WorkLogPath());
        }
        // Two runs that counted nothing would agree in everything below; this makes sure that
        // there were QSOs to compare.
        EXPECT_GT(Contest.BandQsos[5], 20u);
        EXPECT_EQ(work[0], work[1]);
        EXPECT_EQ(warnings[0], warnings[1]);
        EXPECT_EQ(boxes[0], boxes[1]);
        EXPECT_EQ(totaled[0], totaled[1]);
        // Only the log cut after the open fails the run. A header that counts too many records or
        // a last record cut short still gives a total.
        EXPECT_EQ(totaled[0], c.cutOpen == 0) << boxes[0];
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(reports[0][k], reports[1][k]) << "report " << k + 1;
    }
}
