// SPDX-License-Identifier: GPL-3.0-or-later
// The user's log survives every fault of the multiplier write-back: at every
// step that changes the disk (opening the journal, a write, a truncation, a
// flush, a close, a removal) the call fails, or the program stops there, and
// at every read, read-only open and size query the call fails; the log is
// then opened again. It must be a correct log data file with every
// record and its trailing block, each record different from the original at
// most in OPT1 and OPT2, and the correction either in every QSO of the call or
// in none.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "logdata/LogFile.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "totalizer/WriteBack.h"

namespace {

constexpr const char* Call = "VP8XYZ";
constexpr const char* NewOpt1 = "VP8";
constexpr const char* NewOpt2 = "SA";

// A log with QSOs of Call among others, the first and the last included.
LogBuilder UserLog(int records, int every, uint8_t form) {
    LogBuilder b;
    for (int i = 0; i < records; ++i) {
        bool match = i % every == 0 || i == records - 1;
        QSOREC r = MakeQso(match ? Call : "JA" + std::to_string(i), 24, 901, uint16_t(100 + i));
        r.setOPT1(match ? "?" : "JA1");
        r.setOPT2("AS");
        r.raw[150] = uint8_t(i); // a field of the logging program
        b.Add(r);
    }
    std::string tail;
    for (int k = 0; k < 700; ++k)
        tail += char('a' + k % 26);
    b.IndexForm(form).Tail(tail);
    return b;
}

enum class Fault { FailedCall, Stop, TornStop };

class FaultInjectionTest : public ::testing::Test {
  protected:
    // Checks the log at path against the original; returns how many QSOs of
    // Call hold the correction.
    int CheckLog(const std::string& path, const LogBuilder& original) {
        EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << "journal left";
        EXPECT_FALSE(std::filesystem::exists(path + "-journal.1")) << "journal set aside";
        LogContents c = ReadLog(path);
        const std::vector<QSOREC>& want = original.Records;
        // The whole header as it was; only the index form may have become 2.
        LOGHEAD head = c.Head, was;
        const std::string bytes = original.Bytes();
        std::memcpy(was.raw.data(), bytes.data(), HeaderSize);
        if (head.indexForm() == 2)
            head.setIndexForm(was.indexForm());
        EXPECT_TRUE(head.raw == was.raw) << "header";
        EXPECT_TRUE(c.Head.HasMagic());
        EXPECT_EQ(c.Head.count(), int32_t(want.size()));
        EXPECT_EQ(c.Head.tailLength(), 700);
        EXPECT_EQ(c.Tail, original.Bytes().substr(original.Bytes().size() - 700))
            << "trailing block";
        int64_t indexLength = c.Head.indexForm() == 2 ? 16 : 0;
        EXPECT_EQ(c.Size, 256 + (256 + indexLength) * int64_t(want.size()) + 700);
        if (c.Head.indexForm() != 2) {
            EXPECT_TRUE(ReadWholeFile(path) == original.Bytes()) << "an unchanged log is unchanged";
        }
        if (c.Records.size() != want.size())
            return -1;
        int corrected = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            const QSOREC& r = c.Records[i];
            EXPECT_EQ(std::memcmp(r.raw.data(), want[i].raw.data(), QSOREC::Opt1At), 0)
                << "record " << i;
            if (c.Head.indexForm() == 2) {
                EXPECT_EQ(c.Index[i], std::string(want[i].call())) << "index entry " << i;
            }
            if (r.raw == want[i].raw)
                continue;
            EXPECT_EQ(want[i].call(), Call) << "record " << i << " is not of the call";
            EXPECT_EQ(r.OPT1(), NewOpt1) << "record " << i;
            EXPECT_EQ(r.OPT2(), NewOpt2) << "record " << i;
            ++corrected;
        }
        return corrected;
    }

    int Matches(const LogBuilder& b) {
        int n = 0;
        for (const QSOREC& r : b.Records)
            n += r.call() == Call;
        return n;
    }

    void Arm(Fault fault, int step) {
        ops.Reset();
        if (fault == Fault::FailedCall)
            ops.FailStep = step;
        else
            ops.StopStep = step;
        ops.TornStop = fault == Fault::TornStop;
    }

    // Opens the log again as the next run would (putting it back from its
    // journal) with the real file system.
    void Reopen(const std::string& path) {
        ops.Reset();
        CLogFile log;
        EXPECT_TRUE(log.Open(path.c_str(), false));
        log.Close();
    }

    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    CFaultyFileOps ops;
    ScopedFileOps opsGuard{&ops};
};

struct LogCase {
    const char* name;
    LogBuilder file;
};

std::vector<LogCase> Cases() {
    return {
        {"stored index", UserLog(40, 7, 2)},
        {"no stored index: the trailing block moves", UserLog(40, 7, 0)},
        // More corrected QSOs than the write-behind buffer holds: records reach
        // the log before Close, under the journal too.
        {"many QSOs of the call", UserLog(5000, 1, 2)},
    };
}

TEST_F(FaultInjectionTest, CleanWriteBackCorrectsEveryQsoOfTheCall) {
    for (const LogCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string path = c.file.WriteTo(dir.File("user.nvr"));
        ops.Reset();
        EXPECT_EQ(WriteBackMultiplier(path.c_str(), Call, NewOpt1, NewOpt2),
                  WriteBackResult::Written);
        EXPECT_EQ(CheckLog(path, c.file), Matches(c.file));
        EXPECT_TRUE(boxes.Boxes.empty());
        // The journal is made and flushed, with its folder, before the log is
        // touched; it is removed only after the log's flush and close.
        const std::vector<std::string>& steps = ops.StepNames;
        ASSERT_GE(steps.size(), 8u);
        EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 3),
                  (std::vector<std::string>{"OpenFile", "OpenFile", "WriteAt"}));
        auto folder = std::find(steps.begin(), steps.end(), "FlushFolder");
        ASSERT_NE(folder, steps.end());
        EXPECT_EQ(*(folder - 1), "Flush");
        EXPECT_EQ(std::vector<std::string>(steps.end() - 4, steps.end()),
                  (std::vector<std::string>{"Flush", "CloseFile", "DeleteFile", "CloseFile"}));
    }
}

TEST_F(FaultInjectionTest, EveryFaultOfTheWriteBackLeavesACorrectLog) {
    for (const LogCase& c : Cases()) {
        for (Fault fault : {Fault::FailedCall, Fault::Stop, Fault::TornStop}) {
            int step = 1;
            for (;; ++step) {
                SCOPED_TRACE(std::string(c.name) + ", fault " + std::to_string(int(fault)) +
                             " at step " + std::to_string(step));
                std::string path = c.file.WriteTo(dir.File("user.nvr"));
                boxes.Boxes.clear();
                Arm(fault, step);
                WriteBackResult result = WriteBackMultiplier(path.c_str(), Call, NewOpt1, NewOpt2);
                bool fired = ops.Fired;
                std::string at =
                    step <= int(ops.StepNames.size()) ? ops.StepNames[size_t(step - 1)] : "";
                SCOPED_TRACE("the step is " + at);
                if (fault == Fault::FailedCall) {
                    EXPECT_EQ(result != WriteBackResult::Written, !boxes.Boxes.empty())
                        << "a failure is reported, a success is not";
                }
                Reopen(path);
                int corrected = CheckLog(path, c.file);
                EXPECT_TRUE(corrected == 0 || corrected == Matches(c.file))
                    << corrected << " of " << Matches(c.file) << " corrected";
                if (result == WriteBackResult::Written) {
                    EXPECT_EQ(corrected, Matches(c.file));
                }
                if (HasFailure() || !fired)
                    break;
            }
            EXPECT_GT(step, 10) << "the write-back has its steps";
        }
    }
}

// Reads, read-only opens and size queries that fail, one at a time, during
// the write-back and during the open that puts a stopped one back: never a
// wrong log, never a success that is not one, never a silent failure, and
// never a journal set aside for a read that failed.
TEST_F(FaultInjectionTest, FailedReadsOpensAndSizeQueriesLeaveACorrectLog) {
    struct Kind {
        const char* name;
        int CFaultyFileOps::*count;
        int inWriteBack; // at least this many such calls in a write-back
    } kinds[] = {
        {"read", &CFaultyFileOps::FailRead, 3},
        {"read-only open", &CFaultyFileOps::FailReadOnlyOpen, 0},
        {"size query", &CFaultyFileOps::FailSize, 1},
    };
    for (const LogCase& c : Cases()) {
        for (const Kind& kind : kinds) {
            int faults = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(c.name) + ", failed " + kind.name + " " +
                             std::to_string(n));
                std::string path = c.file.WriteTo(dir.File("user.nvr"));
                boxes.Boxes.clear();
                ops.Reset();
                ops.*kind.count = n;
                WriteBackResult result = WriteBackMultiplier(path.c_str(), Call, NewOpt1, NewOpt2);
                bool fired = ops.Fired;
                EXPECT_EQ(result != WriteBackResult::Written, !boxes.Boxes.empty())
                    << "a failure is reported, a success is not";
                Reopen(path);
                int corrected = CheckLog(path, c.file);
                EXPECT_EQ(corrected, result == WriteBackResult::Written ? Matches(c.file) : 0);
                if (HasFailure() || !fired)
                    break;
                ++faults;
            }
            EXPECT_GE(faults, kind.inWriteBack) << kind.name;
        }
    }
    // The open after a write-back stopped before its journal was removed.
    LogCase c = Cases()[0];
    for (const Kind& kind : kinds) {
        int faults = 0;
        for (int n = 1;; ++n, ++faults) {
            SCOPED_TRACE(std::string("rollback, failed ") + kind.name + " " + std::to_string(n));
            std::string path = c.file.WriteTo(dir.File("user.nvr"));
            ops.Reset();
            ops.StopAtName = "DeleteFile";
            WriteBackMultiplier(path.c_str(), Call, NewOpt1, NewOpt2);
            ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
            boxes.Boxes.clear();
            ops.Reset();
            ops.*kind.count = n;
            bool opened;
            {
                CLogFile log;
                opened = log.Open(path.c_str(), false);
            }
            bool fired = ops.Fired;
            EXPECT_FALSE(boxes.Boxes.empty()) << "put back, or why not";
            if (!opened) {
                for (const ShownBox& box : boxes.Boxes)
                    EXPECT_EQ(box.Text.find("not a correct format"), std::string::npos);
            }
            Reopen(path);
            EXPECT_EQ(CheckLog(path, c.file), 0);
            if (HasFailure() || !fired)
                break;
        }
        EXPECT_GE(faults, 1) << kind.name;
    }
}

// A stop during the rollback itself: the journal is still there, and the
// open after that one finishes the rollback.
TEST_F(FaultInjectionTest, StopDuringTheRollbackIsRolledBackLater) {
    LogCase c = Cases()[1];
    const std::string path = dir.File("user.nvr"), journal = path + "-journal";
    int rolledBack = 0;
    for (int step = 1;; ++step) {
        c.file.WriteTo(path);
        Arm(Fault::Stop, step);
        WriteBackMultiplier(path.c_str(), Call, NewOpt1, NewOpt2);
        bool fired = ops.Fired;
        ops.Reset();
        if (std::filesystem::exists(journal)) {
            const std::string logBytes = ReadWholeFile(path), journalBytes = ReadWholeFile(journal);
            for (int again = 1;; ++again) {
                SCOPED_TRACE("stop at step " + std::to_string(step) + ", then at " +
                             std::to_string(again) + " of the rollback");
                TempDir::WriteFile(path, logBytes);
                TempDir::WriteFile(journal, journalBytes);
                // For its owner alone, as the program made it.
                std::filesystem::permissions(journal, std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
                Arm(Fault::Stop, again);
                {
                    CLogFile log;
                    log.Open(path.c_str(), false);
                }
                bool stopped = ops.Fired;
                Reopen(path);
                EXPECT_EQ(CheckLog(path, c.file), 0);
                ++rolledBack;
                if (HasFailure() || !stopped)
                    break;
            }
        }
        if (HasFailure() || !fired)
            break;
    }
    EXPECT_GT(rolledBack, 10);
}

// The whole closing sequence of a changed log (records, the cut, the index,
// the trailing block, the header): after any fault the log is, byte for
// byte, either as it was or as a clean close leaves it.
TEST_F(FaultInjectionTest, EveryFaultOfCloseLeavesTheOldLogOrTheNewOne) {
    struct Row {
        const char* name;
        LogBuilder file;
        std::function<void(CLogFile&)> change;
    } rows[] = {
        {"a QSO appended to a log with an index", UserLog(40, 7, 2),
         [](CLogFile& log) { log.WriteRecord(log.GetCount(), MakeQso("JA9NEW", 24, 903, 500)); }},
        {"a log sorted and cut short", UserLog(300, 3, 2),
         [](CLogFile& log) {
             QSOREC r;
             log.ReadRecord(5, r);
             r.setTime(1);
             log.WriteRecord(5, r);
             log.SortByTime(0, log.GetCount());
             log.SetEmpty();
             for (int32_t i = 0; i < 10; ++i)
                 log.WriteRecord(i, MakeQso("W" + std::to_string(i), 24, 902, 50));
         }},
    };
    for (const Row& row : rows) {
        const std::string path = dir.File("user.nvr");
        const std::string before = row.file.Bytes();
        row.file.WriteTo(path);
        ops.Reset();
        {
            CLogFile log;
            ASSERT_TRUE(log.Open(path.c_str(), true));
            row.change(log);
            ASSERT_TRUE(log.Close());
        }
        const std::string after = ReadWholeFile(path);
        ASSERT_NE(after, before);
        for (Fault fault : {Fault::FailedCall, Fault::Stop, Fault::TornStop}) {
            int step = 1;
            for (;; ++step) {
                SCOPED_TRACE(std::string(row.name) + ", fault " + std::to_string(int(fault)) +
                             " at step " + std::to_string(step));
                row.file.WriteTo(path);
                Arm(fault, step);
                bool closed = false;
                {
                    CLogFile log;
                    if (log.Open(path.c_str(), true)) {
                        row.change(log);
                        closed = log.Close();
                    }
                }
                bool fired = ops.Fired;
                Reopen(path);
                const std::string now = ReadWholeFile(path);
                EXPECT_TRUE(now == before || now == after) << "a log between the two";
                if (closed) {
                    EXPECT_TRUE(now == after) << "a close that succeeded is kept";
                }
                EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
                if (HasFailure() || !fired)
                    break;
            }
            EXPECT_GT(step, 10);
        }
    }
}

} // namespace
