// SPDX-License-Identifier: GPL-3.0-or-later
// A user's log between two KORVANTs: a change holds it alone, a read never
// meets a change half way nor puts back the journal of a change that runs;
// and what is not a regular file is refused at once.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "logdata/FileLock.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "totalizer/WriteBack.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sets changes of a log against reads of it, with real files in a temporary folder. The rival is a
// CFileLock or a CLogFile held in this process, or a forked child that calls WriteBackMultiplier
// again and again. Outcomes are read from what a call returns, from the message boxes caught in
// boxes, and from the bytes left on the disk. Boxes pile up until cleared, so a test clears them
// after an expected refusal before it counts again.
constexpr const char* Call = "VP8XYZ";

// Every third record, from record 0 on, has Call: 10 of 30 records, 1000 of 3000. The others are
// JA1, JA2, JA4 and so on. All start with OPT1 "?", so a record that a change reached, or should
// not have reached, shows by its value.
LogBuilder UserLog(int records) {
    LogBuilder b;
    for (int i = 0; i < records; ++i) {
        QSOREC r = MakeQso(i % 3 ? "JA" + std::to_string(i) : std::string(Call), 24, 901,
                           uint16_t(100 + i));
        r.setOPT1("?");
        b.Add(r);
    }
    return b.Tail("TAIL");
}

// The expected texts are English, so SetUp sets the global Language and TearDown puts the old
// value back. Members are destroyed in reverse order: each guard goes before the fake it points
// to, so boxes must stay declared above presenterGuard and cursor above cursorGuard.
class LogLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        language = Language;
        Language = 1; // English
    }
    void TearDown() override { Language = language; }

    int language = 0;
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
};

TEST_F(LogLockTest, ReadDuringAChangeStopsAndNeverPutsBackTheJournalOfTheChange) {
    const LogBuilder original = UserLog(30);
    const std::string path = original.WriteTo(dir.File("user.nvr"));
    // A change in progress in another KORVANT: its journal is on the disk,
    // the log half written, and it holds the log's lock.
    {
        // The change breaks off at its DeleteFile step, which leaves the journal beside the log.
        // The block ends before the log is opened below, so the faulty operations are in force for
        // this change only.
        CFaultyFileOps ops;
        ScopedFileOps guard{&ops};
        ops.StopAtName = "DeleteFile";
        WriteBackMultiplier(path.c_str(), Call, "VP8", "SA");
    }
    boxes.Boxes.clear();
    const std::string changed = ReadWholeFile(path), journal = ReadWholeFile(path + "-journal");
    ASSERT_FALSE(journal.empty());
    CFileLock other;
    ASSERT_EQ(other.Lock(path, true, false), LockResult::Locked);

    for (bool forUpdate : {false, true}) {
        SCOPED_TRACE(forUpdate ? "for update" : "read-only");
        CLogFile log;
        auto start = Clock::now();
        EXPECT_FALSE(log.Open(path.c_str(), forUpdate));
        // A refusal at the first try would come sooner. With two passes the loop thus takes at
        // least 3 seconds.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500)) << "waits briefly";
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_NE(boxes.Boxes[0].Text.find("by another KORVANT"), std::string::npos);
        boxes.Boxes.clear();
        EXPECT_TRUE(ReadWholeFile(path) == changed) << "the log untouched";
        EXPECT_TRUE(ReadWholeFile(path + "-journal") == journal) << "the journal untouched";
    }

    // Once the other one has let go (it died), the journal is put back.
    other.Release();
    // Even a read-only open puts the journal back: the file then has its original bytes, not those
    // in changed, and the journal is gone.
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), false));
    log.Close();
    EXPECT_TRUE(ReadWholeFile(path) == original.Bytes());
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST_F(LogLockTest, ChangeWaitsForAReadThenSaysSo) {
    const LogBuilder original = UserLog(30);
    const std::string path = original.WriteTo(dir.File("user.nvr"));
    {
        // Neither reader is closed by a call; the end of the block lets the log go, and the same
        // change then succeeds.
        CLogFile reader;
        ASSERT_TRUE(reader.Open(path.c_str(), false));
        EXPECT_EQ(WriteBackMultiplier(path.c_str(), Call, "VP8", "SA"), WriteBackResult::NotOpened);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_NE(boxes.Boxes[0].Text.find("by another KORVANT"), std::string::npos);
        boxes.Boxes.clear();
        EXPECT_TRUE(ReadWholeFile(path) == original.Bytes());
        // Readers share the log.
        CLogFile second;
        EXPECT_TRUE(second.Open(path.c_str(), false));
    }
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), Call, "VP8", "SA"), WriteBackResult::Written);
    EXPECT_TRUE(boxes.Boxes.empty());
}

// Another process corrects the call again and again while this one reads
// the log: each read sees the call's QSOs all with one value and the log
// whole, or stops because the log is being changed.
TEST_F(LogLockTest, ReadsBesideAnotherProcessChangingTheLogSeeOneWholeState) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no fork: the other process is this one's copy";
    const LogBuilder original = UserLog(3000);
    const std::string path = original.WriteTo(dir.File("user.nvr"));
    // The last round is k = 39, which is odd and writes "AAA", the value checked at the end. An
    // odd number of rounds would end on "BBBBBB" and need another final check.
    constexpr int Rounds = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        for (int k = 0; k < Rounds; ++k) {
            const char* value = k % 2 ? "AAA" : "BBBBBB";
            failures +=
                WriteBackMultiplier(path.c_str(), Call, value, "SA") != WriteBackResult::Written;
            usleep(5 * 1000);
        }
        // _exit runs no destructors and no exit handlers, so the child does not tear down its copy
        // of the fixture, dir included, under the parent. Up to 20 failed rounds of the 40 are
        // accepted.
        _exit(failures > Rounds / 2 ? 1 : 0);
    }
    int whole = 0, stopped = 0;
    int status = 0;
    for (;;) {
        // waitpid gives 0 while the child runs. Asked before the read, it makes the loop read once
        // more after the child has ended, when no change can be in the way.
        bool running = waitpid(child, &status, WNOHANG) == 0;
        {
            CLogFile log;
            if (log.Open(path.c_str(), false)) {
                ASSERT_EQ(log.GetCount(), 3000);
                std::string value;
                QSOREC r;
                for (int32_t i = 0; i < log.GetCount(); ++i) {
                    ASSERT_TRUE(log.ReadRecord(i, r));
                    if (r.call() != Call)
                        continue;
                    // The first value found is the measure for the rest of this read: "?", "AAA"
                    // and "BBBBBB" are all right, a mixture is not.
                    if (value.empty())
                        value = r.OPT1();
                    ASSERT_EQ(r.OPT1(), value) << "record " << i << ": a change seen half way";
                }
                ++whole;
            } else {
                ASSERT_EQ(boxes.Boxes.size(), 1u);
                EXPECT_NE(boxes.Boxes[0].Text.find("being changed by another KORVANT"),
                          std::string::npos)
                    << boxes.Boxes[0].Text;
                ++stopped;
            }
            boxes.Boxes.clear();
        }
        if (!running)
            break;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the changes went through";
    // The read after the child's end can give one; a second must come from a pass begun while the
    // child still ran.
    EXPECT_GT(whole, 1);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal.1"));
    LogContents c = ReadLog(path);
    ASSERT_EQ(c.Records.size(), 3000u);
    for (const QSOREC& r : c.Records)
        EXPECT_EQ(r.OPT1(), r.call() == Call ? "AAA" : "?");
    EXPECT_EQ(c.Tail, "TAIL");
}

TEST_F(LogLockTest, LogReachedThroughALinkIsLockedAndChanged) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    const std::string target = UserLog(30).WriteTo(dir.File("real.nvr"));
    const std::string link = dir.File("link.nvr");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(WriteBackMultiplier(link.c_str(), Call, "VP8", "SA"), WriteBackResult::Written);
    EXPECT_TRUE(boxes.Boxes.empty());
    // Record 0 has Call. Reading by the target's name shows that the change reached the real file.
    EXPECT_EQ(ReadLog(target).Records[0].OPT1(), "VP8");
    // The lock is the file's, whichever name reaches it.
    CFileLock other;
    ASSERT_EQ(other.Lock(target, true, false), LockResult::Locked);
    CLogFile log;
    EXPECT_FALSE(log.Open(link.c_str(), false));
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST_F(LogLockTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    const std::string fifo = dir.File("fifo.nvr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // Should an open wait for a writer, one comes after a while and lets it
    // go, so that the test ends and shows the wait.
    std::atomic<bool> done{false};
    // Opening a FIFO to read normally blocks until a writer comes. From 1500 ms on, this thread
    // tries every 20 ms to be that writer, so a blocked open does end, but later than the 1000 ms
    // the checks allow.
    std::thread writer([&] {
        auto start = Clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (Clock::now() - start < std::chrono::milliseconds(1500))
                continue;
            // With O_NONBLOCK this open fails at once if nobody has the FIFO open for reading, so
            // the thread itself cannot hang.
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    struct Row {
        const char* name;
        bool forUpdate;
        LogKind kind;
    } rows[] = {
        {"the user's log, read", false, LogKind::UserLog},
        {"the user's log, for update", true, LogKind::UserLog},
        {"the work log", true, LogKind::Scratch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto start = Clock::now();
        CLogFile log;
        EXPECT_FALSE(log.Open(fifo.c_str(), row.forUpdate, row.kind));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "no wait";
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Text, "'" + fifo + "' is not a regular file.");
        boxes.Boxes.clear();
    }
    auto start = Clock::now();
    EXPECT_EQ(FileOps().OpenFile(fifo.c_str(), FileAccess::ReadOnly), NoFile);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    done = true;
    writer.join();
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

} // namespace
