// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/LogFile.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// Checks CLogFile, and CIndex beneath it, against real files in a temporary folder. Most tests
// build a file with LogBuilder, open it, change it through the log, close it and then read the
// bytes back independently with ReadLog or dir.Read, so that what is in memory and what is on disk
// are judged apart. The fixture routes message boxes, cursor changes and file operations to fakes;
// a test sets faults on the file operations just before the step that is to meet them.
class LogFileTest : public ::testing::Test {
  protected:
    // Returns the full path for Open. The default name matters: tests that later read "log.nvr"
    // from the folder rely on it, and table tests call this once per row to start again from a
    // fresh file.
    std::string Log(const LogBuilder& b, const std::string& name = "log.nvr") {
        return b.WriteTo(dir.File(name));
    }
    // Five QSOs of one evening, out of order, and a trailing block.
    LogBuilder FiveQsos() {
        // Sorted by time the calls run JA2BBB, JA4DDD, JA1AAA, JA5EEE, JA3CCC, which the sorting
        // test expects. The builder is returned by value, so a test can damage its own copy.
        LogBuilder b;
        b.Add("JA1AAA", 24, 901, TimeOf(21, 5))
            .Add("JA2BBB", 24, 901, TimeOf(21, 1))
            .Add("JA3CCC", 24, 901, TimeOf(21, 9))
            .Add("JA4DDD", 24, 901, TimeOf(21, 3))
            .Add("JA5EEE", 24, 901, TimeOf(21, 7))
            .Tail("TAIL-BLOCK");
        return b;
    }
    // Builds the expected box text; the format must hold exactly one %s, for the path. Texts
    // beyond 1199 characters would be cut by snprintf.
    std::string Message(const char* format, const std::string& path) {
        char text[1200];
        std::snprintf(text, sizeof text, format, path.c_str());
        return text;
    }
    // The one box shown since the last call.
    std::string TakeBox() {
        // EXPECT and not ASSERT, because the ASSERT macros need a function returning void. The
        // next line must therefore cope with an empty list, where back() would be undefined.
        // Clearing afterwards makes the following call count only newer boxes.
        EXPECT_EQ(boxes.Boxes.size(), 1u);
        std::string text = boxes.Boxes.empty() ? "" : boxes.Boxes.back().Text;
        boxes.Boxes.clear();
        return text;
    }
    // Collects the calls from the records themselves, in file order. CallAt answers from the index
    // instead, so tests compare the two to see that they agree.
    std::vector<std::string> Calls(CLogFile& log) {
        std::vector<std::string> calls;
        QSOREC r;
        for (int32_t i = 0; i < log.GetCount(); ++i) {
            EXPECT_TRUE(log.ReadRecord(i, r));
            calls.emplace_back(r.call());
        }
        return calls;
    }

    // Members are destroyed in reverse order, so keep each guard below the object it points to:
    // the guard then goes before its fake does, and the folder goes last of all.
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    // Waits asked for through these operations are noted in PausedMs and not slept, which lets a
    // test check the wait without losing a second.
    CFaultyFileOps ops;
    ScopedFileOps opsGuard{&ops};
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Opening, reading, writing, closing

TEST_F(LogFileTest, OpensReadsAndSetsLogFolder) {
    std::string path = Log(FiveQsos(), "five.nvr");
    // Emptied first, so that the folder compared below can only have been set by this Open.
    LogFolder[0] = 0;
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), false));
    EXPECT_TRUE(log.IsOpen());
    EXPECT_TRUE(log.IsReadOnly());
    EXPECT_EQ(log.GetPath(), path);
    // The folder is stored with its closing separator, as the later comparison with "sub/" also
    // requires.
    EXPECT_EQ(std::string(LogFolder), dir.path());
    EXPECT_EQ(ops.PausedMs, 0); // the file was there: no wait
    EXPECT_EQ(log.GetCount(), 5);
    EXPECT_EQ(Calls(log), (Strings{"JA1AAA", "JA2BBB", "JA3CCC", "JA4DDD", "JA5EEE"}));
    EXPECT_EQ(log.CallAt(3), "JA4DDD");

    QSOREC r;
    // Filled with a pattern to show that a refused read clears the caller's record and does not
    // leave old data in it.
    r.raw.fill(0x55);
    // One past the last record, one before the first, and a number whose byte offset (times 256)
    // would overflow 32 bits.
    for (int32_t i : {5, -1, INT_MAX}) {
        EXPECT_FALSE(log.ReadRecord(i, r)) << i;
        EXPECT_EQ(r.raw, QSOREC().raw) << i;
    }
    EXPECT_TRUE(boxes.Boxes.empty());

    // A second Open closes the first file; LogFolder follows every open.
    std::string work = dir.File("sub/BELKO.$$$");
    // Open creates a missing file but not a missing folder, so the folder has to be there first.
    std::filesystem::create_directory(dir.File("sub"));
    ASSERT_TRUE(log.Open(work.c_str(), true));
    EXPECT_EQ(std::string(LogFolder), dir.File("sub/"));
    EXPECT_FALSE(log.IsReadOnly());
    // The count belongs to the new file: nothing of the five records read before may remain.
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(log.Close()); // nothing open: fine
}

TEST_F(LogFileTest, MissingFileForUpdateIsCreatedAfterAWaitAndDeletedWhenLeftEmpty) {
    // Takes the place of the fixture's fake operations for this test only.
    ScopedFileOps realDisk(nullptr); // the real one-second wait
    std::string path = dir.File("new.nvr");
    CLogFile log;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(log.Open(path.c_str(), true));
    // Only the lower limit is checked, since a busy machine may take longer. The steady clock is
    // used because it is not moved by changes to the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Read while the log is still open: the header of a new file reaches the disk in Open and does
    // not wait for Close.
    LogContents c = ReadLog(path);
    EXPECT_EQ(c.Size, HeaderSize);
    EXPECT_TRUE(c.Head.HasMagic());
    EXPECT_EQ(c.Head.count(), 0);
    EXPECT_EQ(c.Head.tailLength(), 0);
    EXPECT_TRUE(log.Close());
    // This Open made the file and no record was written, so Close takes it away again, without a
    // box.
    EXPECT_FALSE(dir.Exists("new.nvr"));
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(LogFileTest, MissingWorkLogIsMadeAtOnce) {
    std::string path = dir.File("BELKO.$$$");
    CLogFile log;
    // A scratch log skips the wait that an ordinary open makes for a missing file, and its header
    // is on disk before any record is written.
    ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
    EXPECT_EQ(ops.PausedMs, 0);
    EXPECT_EQ(ReadLog(path).Size, HeaderSize);
}

TEST_F(LogFileTest, MissingFileReadOnlyFailsAfterAWait) {
    ScopedFileOps realDisk(nullptr);
    std::string path = dir.File("none.nvr");
    CLogFile log;
    auto start = std::chrono::steady_clock::now();
    // Without update rights a missing file is an error and is not created, but the wait comes
    // first here too.
    EXPECT_FALSE(log.Open(path.c_str(), false));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(TakeBox(), Message("Cannot open '%s'.", path));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(dir.Exists("none.nvr"));
}

TEST_F(LogFileTest, WrittenFileHasHeaderRecordsIndexAndTail) {
    std::string path = dir.File("w.nvr");
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    EXPECT_EQ(ops.PausedMs, 1000);
    // Sixteen characters fill an index entry completely, leaving no zero to end it. Code that read
    // the entry as a C string would run on into "W1AW".
    QSOREC a = MakeQso("JA1ABCDEFGHIJKLM", 24, 901, 100); // 16 characters
    QSOREC b = MakeQso("W1AW", 24, 901, 200);
    a.raw[100] = 0xAB; // a byte the program does not interpret
    // Writing at the place equal to the count appends. The places must be filled in order; one
    // further on is refused.
    EXPECT_TRUE(log.WriteRecord(0, a));
    EXPECT_TRUE(log.WriteRecord(1, b));
    EXPECT_EQ(log.GetCount(), 2);
    EXPECT_EQ(log.CallAt(0), "JA1ABCDEFGHIJKLM");
    EXPECT_TRUE(log.Close());

    LogContents c = ReadLog(path);
    // A header of 256 bytes, then for each QSO a record of 256 and an index entry of 16: 256 + 2 *
    // 272 = 800.
    EXPECT_EQ(c.Size, 256 + 2 * 272);
    // Form 2 is the one Close writes; files marked with form 0, 1 or 0x81 have their index rebuilt
    // on opening.
    EXPECT_EQ(c.Head.indexForm(), 2);
    ASSERT_EQ(c.Records.size(), 2u);
    EXPECT_EQ(c.Records[0].raw, a.raw);
    EXPECT_EQ(c.Records[1].raw, b.raw);
    EXPECT_EQ(c.Index, (Strings{"JA1ABCDEFGHIJKLM", "W1AW"}));

    // Read back through the stored index.
    ASSERT_TRUE(log.Open(path.c_str(), false));
    EXPECT_EQ(log.CallAt(0), "JA1ABCDEFGHIJKLM");
    EXPECT_EQ(log.CallAt(1), "W1AW");
    // A place past the last record gives an empty call, not an error.
    EXPECT_EQ(log.CallAt(2), "");
}

TEST_F(LogFileTest, SetEmptyThenThreeWritesShrinksTheFile) {
    LogBuilder b;
    for (int i = 0; i < 10; ++i)
        b.Add("OLD" + std::to_string(i), 24, 901, uint16_t(100 + i));
    b.Tail("0123456789abcdef");
    std::string path = Log(b);
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    // Drops the records but not the trailing block, which must still follow the new, shorter index
    // after Close.
    log.SetEmpty();
    EXPECT_EQ(log.GetCount(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(log.WriteRecord(i, MakeQso("NEW" + std::to_string(i), 24, 902, 50)));
    EXPECT_TRUE(log.Close());

    LogContents c = ReadLog(path);
    // The file began with 256 + 10 * 272 + 16 = 2992 bytes and must end with 1088. Without cutting
    // it, remains of the old records would follow the trailing block.
    EXPECT_EQ(c.Size, 256 + 3 * 272 + 16);
    EXPECT_EQ(c.Head.count(), 3);
    EXPECT_EQ(c.Index, (Strings{"NEW0", "NEW1", "NEW2"}));
    EXPECT_EQ(c.Tail, "0123456789abcdef");
}

TEST_F(LogFileTest, ReservedBytesAndUninterpretedFieldsSurviveAnUpdate) {
    LogBuilder b = FiveQsos();
    // Marks placed in four header bytes; an update that built the header anew instead of carrying
    // it over would lose them.
    b.HeadByte(20, 0x11).HeadByte(26, 0x22).HeadByte(40, 0x33).HeadByte(250, 0x44);
    std::string path = Log(b);
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    QSOREC r;
    ASSERT_TRUE(log.ReadRecord(2, r));
    r.setOPT1("JA");
    ASSERT_TRUE(log.WriteRecord(2, r));
    EXPECT_TRUE(log.Close());

    std::string before = b.Bytes(), after = dir.Read("log.nvr");
    // ASSERT, because the comparisons below index and cut both strings at the same positions.
    ASSERT_EQ(after.size(), before.size());
    for (int at : {20, 26, 40, 250})
        EXPECT_EQ(after[size_t(at)], before[size_t(at)]) << "header byte " << at;
    // Only OPT1 of record 2 changed.
    size_t opt1 = 256 + 2 * 256 + QSOREC::Opt1At;
    // Record 2 starts at 256 + 2 * 256 = 768. Comparing the parts before and after the field shows
    // that nothing around it was touched.
    EXPECT_EQ(after.substr(0, opt1), before.substr(0, opt1));
    // The length 3 is given so that the closing zero is part of the comparison.
    EXPECT_EQ(after.substr(opt1, 3), std::string("JA\0", 3));
    EXPECT_EQ(after.substr(opt1 + 3), before.substr(opt1 + 3));
}

TEST_F(LogFileTest, ReadOnlyOpenLeavesTheFileUnchanged) {
    struct Row {
        const char* name;
        LogBuilder file;
    } rows[] = {
        {"stored index", FiveQsos()},
        {"no stored index", FiveQsos().IndexForm(0)},
        {"user modes to renumber", FiveQsos().IndexForm(0).ModeName(0, "AAA").ModeName(1, "BBB")},
        {"no records", LogBuilder()},
    };
    // Code 49 names entry 1, "BBB" (48 plus the entry number). Entry 0 is unused, so rebuilding
    // the index would move "BBB" there and change the record's code: work that a read-only open
    // must keep out of the file.
    rows[2].file.Records[0].setMode(49);
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Log(row.file);
        std::string before = dir.Read("log.nvr");
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        QSOREC r;
        // The result is not checked, since the row without records has nothing to read.
        log.ReadRecord(0, r);
        // Both an overwrite and an append are refused, and quietly: the row ends by checking that
        // no box was shown.
        EXPECT_FALSE(log.WriteRecord(0, r));
        EXPECT_FALSE(log.WriteRecord(log.GetCount(), r));
        // Whatever sorting and emptying do to the open log, the bytes compared after Close must be
        // the old ones. For the row without records this also shows that a read-only close does
        // not delete the file.
        log.SortByTime(0, log.GetCount());
        log.SetEmpty();
        EXPECT_TRUE(log.Close());
        EXPECT_EQ(dir.Read("log.nvr"), before);
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

// ---------------------------------------------------------------------------
// Unfinished last record

TEST_F(LogFileTest, OnlyAnAppendedLastRecordWithoutDateOrTimeIsDropped) {
    // The user's log ends with a QSO logged at 00:00:00: time 0.
    auto userLog = [] {
        // Two records at time 0, one in the middle and one at the end. Both were in the file
        // before it was opened, so neither counts as unfinished.
        LogBuilder b;
        b.Add("JA1AAA", 24, 901, TimeOf(23, 58))
            .Add("JA1MID", 24, 902, 0)
            .Add("JA1END", 24, 902, 0);
        return b;
    };
    struct Row {
        const char* name;
        std::function<void(CLogFile&)> change;
        Strings calls;
    } rows[] = {
        {"an old last record at midnight stays",
         [](CLogFile& log) {
             QSOREC r;
             log.ReadRecord(0, r);
             r.setOPT1("JA");
             log.WriteRecord(0, r);
         },
         {"JA1AAA", "JA1MID", "JA1END"}},
        {"an appended record without time is dropped",
         [](CLogFile& log) { log.WriteRecord(3, MakeQso("JA9NEW", 24, 903, 0)); },
         {"JA1AAA", "JA1MID", "JA1END"}},
        {"an appended record without date is dropped",
         [](CLogFile& log) { log.WriteRecord(3, MakeQso("JA9NEW", 24, 0, 500)); },
         {"JA1AAA", "JA1MID", "JA1END"}},
        {"an appended finished record stays",
         [](CLogFile& log) { log.WriteRecord(3, MakeQso("JA9NEW", 24, 903, 500)); },
         {"JA1AAA", "JA1MID", "JA1END", "JA9NEW"}},
        {"after emptying, every record is new",
         [](CLogFile& log) {
             // Emptying means no record counts as old any more. Both new ones have time 0, yet
             // only W1BBB goes, because Close looks at the last record alone.
             log.SetEmpty();
             log.WriteRecord(0, MakeQso("W1AAA", 24, 903, 0));
             log.WriteRecord(1, MakeQso("W1BBB", 24, 903, 0));
         },
         {"W1AAA"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Log(userLog());
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        row.change(log);
        EXPECT_TRUE(log.Close());
        // Opened again so that the calls come from the disk and not from what the log held in
        // memory.
        ASSERT_TRUE(log.Open(path.c_str(), false));
        EXPECT_EQ(Calls(log), row.calls);
        // The dropped record must be missing from the stored index as well, or index and records
        // would no longer match.
        EXPECT_EQ(ReadLog(path).Index, row.calls);
    }
}

// The work log holds whole QSOs only: a run whose last QSO is at 00:00:00 UTC
// (09:00 in Japan) keeps it when the work log is closed.
TEST_F(LogFileTest, WorkLogKeepsItsLastQsoAtMidnight) {
    std::string path = Log(FiveQsos());
    CLogFile log;
    // Scratch is what turns the dropping off. An ordinary log that is emptied and given the same
    // two records would lose W1MID, as the last row of the test above shows.
    ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
    log.SetEmpty();
    ASSERT_TRUE(log.WriteRecord(0, MakeQso("W1AAA", 24, 902, TimeOf(23, 59))));
    ASSERT_TRUE(log.WriteRecord(1, MakeQso("W1MID", 24, 903, 0)));
    EXPECT_TRUE(log.Close());
    ASSERT_TRUE(log.Open(path.c_str(), false));
    EXPECT_EQ(Calls(log), (Strings{"W1AAA", "W1MID"}));
}

// ---------------------------------------------------------------------------
// Sorting

TEST_F(LogFileTest, SortByTimeSortsAllRecordsInTheFile) {
    std::string path = Log(FiveQsos());
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    // Forgets the cursor changes made by Open, so that the list below holds those of the sort
    // alone.
    cursor.History.clear();
    log.SortByTime(0, log.GetCount()); // the upper end is cut to the last record
    EXPECT_EQ(Calls(log), (Strings{"JA2BBB", "JA4DDD", "JA1AAA", "JA5EEE", "JA3CCC"}));
    // The index entries must move along with their records, already before Close.
    EXPECT_EQ(log.CallAt(0), "JA2BBB");
    // The waiting cursor is set once and put back once, whatever the number of exchanges.
    EXPECT_EQ(cursor.History, (std::vector<int16_t>{crHourGlass, crDefault}));
    EXPECT_TRUE(log.Close());
    EXPECT_EQ(ReadLog(path).Index, (Strings{"JA2BBB", "JA4DDD", "JA1AAA", "JA5EEE", "JA3CCC"}));
    EXPECT_EQ(ReadLog(path).Tail, "TAIL-BLOCK");
}

TEST_F(LogFileTest, SortByTimeKeepsEqualRecordsInTheOrderTheGapsGive) {
    struct Row {
        const char* name;
        LogBuilder file;
        // First and last record to sort, both included. With 1 and 2 only C and B change places,
        // while D and A stay although they are out of order.
        int32_t a, b;
        Strings calls;
        int moved; // records written to a new place
    } rows[] = {
        // Gap 2 moves A in front of B1, past B2: the two equal records end reversed.
        {"equal records reversed by a wide gap",
         LogBuilder()
             .Add("B1", 24, 901, 2)
             .Add("B2", 24, 901, 2)
             .Add("A", 24, 901, 1)
             .Add("C", 24, 901, 3),
         0,
         3,
         {"A", "B2", "B1", "C"},
         2},
        {"equal neighbours are never exchanged",
         LogBuilder().Add("X1", 24, 901, 5).Add("X2", 24, 901, 5).Add("X3", 24, 901, 5),
         0,
         2,
         {"X1", "X2", "X3"},
         0},
        {"a part of the file",
         LogBuilder()
             .Add("D", 24, 901, 9)
             .Add("C", 24, 901, 3)
             .Add("B", 24, 901, 2)
             .Add("A", 24, 901, 1),
         1,
         2,
         {"D", "B", "C", "A"},
         2},
        {"one record", LogBuilder().Add("A", 24, 901, 1), 0, 0, {"A"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Log(row.file);
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
        log.SortByTime(row.a, row.b);
        // Checked before Close, so this is the order in memory; the index read from the file
        // afterwards must be the same.
        EXPECT_EQ(Calls(log), row.calls);
        ops.Reset();
        EXPECT_TRUE(log.Close());
        // Only the records that moved are written, each once, in one piece
        // per run of neighbours; then the index and the header.
        LogContents before = ReadLog(row.file.WriteTo(dir.File("before.nvr")));
        LogContents after = ReadLog(path);
        // Counts the places whose bytes differ from the unsorted file. In the first row B1 and A
        // change places around B2, which keeps place 1, so the count is 2.
        int moved = 0;
        for (size_t i = 0; i < after.Records.size(); ++i)
            moved += after.Records[i].raw != before.Records[i].raw;
        EXPECT_EQ(moved, row.moved);
        EXPECT_EQ(after.Index, row.calls);
    }
}

// ---------------------------------------------------------------------------
// The call index and the trailing block

TEST_F(LogFileTest, StoredIndexThatCannotBeUsedIsRebuilt) {
    const Strings calls{"JA1AAA", "JA2BBB", "JA3CCC", "JA4DDD", "JA5EEE"};
    struct Row {
        const char* name;
        LogBuilder file;
        int64_t cutTo;    // file length after damage, -1 = none
        // The header's tail length decides how much is written back, and bytes the file does not
        // have become zeros. With the file cut, all 10 are zero; with a stated length of 16, the
        // 10 real ones are followed by 6 zeros.
        std::string tail; // the trailing block after a change and close
    } rows[] = {
        {"no index", FiveQsos().IndexForm(0), -1, "TAIL-BLOCK"},
        {"older form", FiveQsos().IndexForm(1), -1, "TAIL-BLOCK"},
        {"another older form", FiveQsos().IndexForm(0x81), -1, "TAIL-BLOCK"},
        // Cut inside the index: the trailing block is gone from the file.
        {"index cut short", FiveQsos(), 256 + 5 * 256 + 40, std::string(10, '\0')},
        {"tail longer than the file", FiveQsos().TailLength(16), -1,
         "TAIL-BLOCK" + std::string(6, '\0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Log(row.file);
        // The cut leaves 40 bytes of an index that needs 5 * 16 = 80, so it ends in the middle of
        // the third entry.
        if (row.cutTo >= 0)
            TruncateFile(path, row.cutTo);
        CLogFile log;
        // The rebuilt index must serve CallAt in a read-only log too, where it cannot be stored.
        ASSERT_TRUE(log.Open(path.c_str(), false));
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(log.CallAt(i), calls[size_t(i)]);
        log.Close();

        ASSERT_TRUE(log.Open(path.c_str(), true));
        QSOREC r;
        // Record 4 is read and put back unaltered: a write that gives Close something to store
        // while the expected calls stay the same.
        log.ReadRecord(4, r);
        log.WriteRecord(4, r);
        EXPECT_TRUE(log.Close());
        LogContents c = ReadLog(path);
        EXPECT_EQ(c.Head.indexForm(), 2);
        EXPECT_EQ(c.Index, calls);
        EXPECT_EQ(c.Tail, row.tail);
        // 256 + 5 * 272 = 1616 bytes plus the trailing block: 1626 for a tail of 10 and 1632 for
        // one of 16.
        EXPECT_EQ(c.Size, int64_t(256 + 5 * 272 + row.tail.size()));
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

TEST_F(LogFileTest, CountTheFileCannotHoldIsCutToTheRecordsThere) {
    struct Row {
        const char* name;
        // The count put in the header. The file is 1626 bytes long, while ten QSOs would need 256
        // + 10 * 272 = 2976, so the count is lowered to the five there. A negative one is taken as
        // 0.
        int32_t count;
        int32_t seen;
    } rows[] = {
        {"count beyond the records", 10, 5},
        {"huge count", INT_MAX, 5},
        {"negative count", -5, 0},
        {"most negative count", INT_MIN, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Log(FiveQsos().Count(row.count));
        std::string before = dir.Read("log.nvr");
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        EXPECT_EQ(log.GetCount(), row.seen);
        EXPECT_EQ(int32_t(Calls(log).size()), row.seen);
        QSOREC r;
        EXPECT_FALSE(log.ReadRecord(row.seen, r));
        // With no records this asks for place -1, which must give an empty call.
        EXPECT_EQ(log.CallAt(row.seen - 1), row.seen ? "JA5EEE" : "");
        log.Close();
        // The corrected count is used in memory only; a read-only log keeps the damaged number in
        // its file.
        EXPECT_EQ(dir.Read("log.nvr"), before);

        // Changed and closed, the file is whole again; the trailing block
        // could not be located and is dropped.
        ASSERT_TRUE(log.Open(path.c_str(), true));
        // Appends at the corrected count: place 5 for the large counts and place 0 for the
        // negative ones.
        ASSERT_TRUE(log.WriteRecord(row.seen, MakeQso("JA6FFF", 24, 902, 10)));
        EXPECT_TRUE(log.Close());
        LogContents c = ReadLog(path);
        EXPECT_EQ(c.Head.count(), row.seen + 1);
        EXPECT_EQ(c.Head.tailLength(), 0);
        // Six QSOs make 256 + 6 * 272 = 1888 bytes, a single one 528; no room is left for a
        // trailing block.
        EXPECT_EQ(c.Size, 256 + 272 * (row.seen + 1));
        EXPECT_EQ(c.Index.back(), "JA6FFF");
    }
}

TEST_F(LogFileTest, RebuildRenumbersUserModesWithoutGaps) {
    // Entries 0 and 1 hold the same name; record 0 uses code 49, record 1 code 48.
    LogBuilder b;
    // Form 0 forces the rebuild, and it is during the rebuild that user modes are renumbered.
    b.IndexForm(0).ModeName(0, "MYRT").ModeName(1, "MYRT");
    b.Add(MakeQso("JA1AAA", 24, 901, 10, 49)).Add(MakeQso("JA1BBB", 24, 901, 20, 48));
    std::string path = Log(b);
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    QSOREC r;
    ASSERT_TRUE(log.ReadRecord(0, r));
    // One name gets one entry, so both codes become 48, the code of entry 0. This holds as soon as
    // the log is open, before anything is written.
    EXPECT_EQ(r.mode(), 48);
    ASSERT_TRUE(log.ReadRecord(1, r));
    EXPECT_EQ(r.mode(), 48);
    EXPECT_EQ(log.Head().modeName(0), "MYRT");
    // The second entry is emptied, since no record points to it any more.
    EXPECT_EQ(log.Head().modeName(1), "");
    EXPECT_TRUE(log.Close());
    LogContents c = ReadLog(path);
    EXPECT_EQ(c.Records[0].mode(), 48);
    EXPECT_EQ(c.Records[1].mode(), 48);
    EXPECT_EQ(c.Head.modeName(0), "MYRT");
    EXPECT_EQ(c.Head.modeName(1), "");
}

TEST_F(LogFileTest, RenumberedModesKeepTheirNamesInTheFile) {
    // Only "BBB" is in use; it moves to entry 0. Nothing else changes, yet the
    // header must follow the records or they would read as "AAA".
    LogBuilder b;
    // Of the three names only "BBB" is used by a record; "AAA" and "DDD" are to disappear, which
    // lets "BBB" move to the front.
    b.IndexForm(0).ModeName(0, "AAA").ModeName(1, "BBB").ModeName(3, "DDD");
    b.Add(MakeQso("JA1AAA", 24, 901, 10, 49))
        .Add(MakeQso("JA1BBB", 24, 901, 20, 50)) // entry 2 is empty: names no mode
        .Add(MakeQso("JA1CCC", 24, 901, 30, 5));
    std::string path = Log(b);
    struct Expect {
        const char* name;
        bool forUpdate;
        Strings modes;
    } rows[] = {
        {"read-only: the file's codes and table stay", false, {"BBB", "", "RTTY"}},
        {"for update: renumbered and written back", true, {"BBB", "", "RTTY"}},
        {"reopened", false, {"BBB", "", "RTTY"}},
    };
    // The order of the rows matters: all three open the same file, and the read-only one must
    // leave it as it was for the update to find the old codes.
    for (const Expect& row : rows) {
        SCOPED_TRACE(row.name);
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), row.forUpdate));
        Strings modes;
        QSOREC r;
        for (int32_t i = 0; i < log.GetCount(); ++i) {
            log.ReadRecord(i, r);
            // The code is looked up in the table of the same log. A renumbered code with the old
            // table, or the other way round, would give "AAA" or an empty name.
            modes.emplace_back(ModeName(log.Head(), r.mode()));
        }
        EXPECT_EQ(modes, row.modes);
        // No record was written by the test, so any change in the file comes from the renumbering
        // done on opening.
        EXPECT_TRUE(log.Close());
    }
    LogContents c = ReadLog(path);
    EXPECT_EQ(c.Records[0].mode(), 48);
    // A code whose entry is empty has no name to follow, so it keeps its number; entry 2 must stay
    // empty, or the record would gain a mode it never had.
    EXPECT_EQ(c.Records[1].mode(), 50);
    EXPECT_EQ(c.Head.modeName(0), "BBB");
    EXPECT_EQ(c.Head.modeName(1), "");
    EXPECT_EQ(c.Head.indexForm(), 2);
}

TEST(CIndex, CapacityStartsAt32768EntriesThenDoubles) {
    CIndex index;
    EXPECT_EQ(index.Capacity(), 0);
    // The bytes after the letter are zero, which is where GetEntry ends the call.
    const uint8_t a[16] = {'A'}, b[16] = {'B'}, c[16] = {'C'};
    index.SetEntry(0, a);
    EXPECT_EQ(index.Capacity(), 32768);
    // Entry 32768 is the first that does not fit into 32768 places, so this is the smallest number
    // that makes the index grow.
    index.SetEntry(32768, b);
    EXPECT_EQ(index.Capacity(), 65536);
    // One call may have to double more than once: 65536 to 131072 to 262144, the first size above
    // 200000.
    index.SetEntry(200000, c);
    EXPECT_EQ(index.Capacity(), 262144);
    EXPECT_EQ(index.GetEntry(0), "A");
    EXPECT_EQ(index.GetEntry(32768), "B");
    EXPECT_EQ(index.GetEntry(200000), "C");
    // Used is the highest entry set plus one, so the untouched entries in between are counted.
    EXPECT_EQ(index.Used(), 200001);
    // Resetting empties the entries but keeps the memory, so filling the index again up to that
    // size needs no new growth.
    index.ResetEntries();
    EXPECT_EQ(index.Capacity(), 262144);
    EXPECT_EQ(index.GetEntry(0), "");
    // The Y stands at byte 16, the start of the second entry.
    uint8_t two[40] = {'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Y'};
    index.AppendEntries(two, 40); // two whole entries; the last 8 bytes are no entry
    EXPECT_EQ(index.Used(), 2);
    EXPECT_EQ(index.GetEntry(1), "Y");
}

// ---------------------------------------------------------------------------
// Error paths

TEST_F(LogFileTest, FileThatIsNoLogIsRefusedInBothModes) {
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty file", ""},
        {"100 bytes", std::string(100, 'x')},
        {"header cut short", FiveQsos().Bytes().substr(0, 239)},
        {"wrong magic",
         [this] {
             std::string s = FiveQsos().Bytes();
             // Spoils the first byte only; the length and everything after it remain those of a
             // good log.
             s[0] = 'M';
             return s;
         }()},
        {"magic without the 1A byte",
         [this] {
             std::string s = FiveQsos().Bytes();
             // Here the text before the byte is right, so a check that stopped at the text would
             // let the file in.
             s[18] = 0;
             return s;
         }()},
    };
    for (const Row& row : rows) {
        // Opening for update must refuse as well. An existing file of length 0 is not treated like
        // a missing one, so no header is written into it.
        for (bool forUpdate : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (forUpdate ? ", for update" : ", read-only"));
            dir.Write("bad.nvr", row.bytes);
            std::string path = dir.File("bad.nvr");
            CLogFile log;
            EXPECT_FALSE(log.Open(path.c_str(), forUpdate));
            EXPECT_FALSE(log.IsOpen());
            EXPECT_EQ(TakeBox(), Message("'%s' is not a correct format.", path));
            // The failed Open left nothing open, so Close has nothing to do and succeeds.
            EXPECT_TRUE(log.Close());
            EXPECT_EQ(dir.Read("bad.nvr"), row.bytes);
        }
    }
}

TEST_F(LogFileTest, ReadOnlyFileIsRefusedForUpdateAndOpensReadOnly) {
    std::string path = Log(FiveQsos());
    SetReadOnly(path, true);
    CLogFile log;
    EXPECT_FALSE(log.Open(path.c_str(), true));
    EXPECT_EQ(TakeBox(), Message("'%s' is read-only.", path));
    EXPECT_FALSE(log.IsOpen());
    // The same object can be used again after a refusal, and reading needs no right to write.
    ASSERT_TRUE(log.Open(path.c_str(), false));
    EXPECT_EQ(log.GetCount(), 5);
    EXPECT_TRUE(log.Close());
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(dir.Read("log.nvr"), FiveQsos().Bytes());
}

TEST_F(LogFileTest, PathThatCannotBeOpenedIsReported) {
    // A folder stands where the file should be, so the path exists but cannot be opened as a file.
    std::filesystem::create_directory(dir.File("folder.nvr"));
    for (const std::string& path : {dir.File("folder.nvr"), dir.File("no/such/folder/x.nvr")}) {
        CLogFile log;
        EXPECT_FALSE(log.Open(path.c_str(), true));
        EXPECT_EQ(TakeBox(), Message("Cannot open '%s'.", path));
    }
}

TEST_F(LogFileTest, NewFileWhoseHeaderCannotBeWrittenIsNotOpened) {
    std::string path = dir.File("new.nvr");
    // Set before Open, because the header of a new file is written there.
    ops.FailWrite = 1;
    CLogFile log;
    EXPECT_FALSE(log.Open(path.c_str(), true));
    EXPECT_EQ(TakeBox(), Message("Cannot open '%s'.", path));
    EXPECT_FALSE(log.IsOpen());
}

TEST_F(LogFileTest, FailedRecordWriteIsReportedAndChangesNothing) {
    std::string path = Log(FiveQsos());
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    // The record reaches the file at Close; the write of it comes short there.
    EXPECT_TRUE(log.WriteRecord(5, MakeQso("JA6FFF", 24, 902, 10)));
    // The new record counts at once in memory, although nothing of it is on disk yet.
    EXPECT_EQ(log.GetCount(), 6);
    ops.Reset();
    // Every write there fails, the one putting the old bytes back too: the
    // journal stays, and the next open puts the log back.
    ops.FailWriteOffset = 256 + 5 * 256;
    // The sixth record goes to offset 256 + 5 * 256 = 1536, where the old file has its index. Old
    // bytes are replaced there, which is why the log cannot do without its journal until they are
    // back.
    EXPECT_FALSE(log.Close());
    EXPECT_EQ(TakeBox(), Message("Could not update '%s'", path));
    EXPECT_TRUE(dir.Exists("log.nvr-journal"));
    // The fault has to go before the next open, which must itself write to put the log back.
    ops.Reset();
    ASSERT_TRUE(log.Open(path.c_str(), true));
    // The log was put back from its journal, and the open says so.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Warning);
    boxes.Boxes.clear();
    // Once the log is restored the journal has to disappear, or a later open would find it and
    // restore again.
    EXPECT_FALSE(dir.Exists("log.nvr-journal"));
    EXPECT_EQ(dir.Read("log.nvr"), FiveQsos().Bytes());
    // Outside the records and the one after them.
    EXPECT_FALSE(log.WriteRecord(7, MakeQso("JA7GGG", 24, 902, 10)));
    EXPECT_EQ(TakeBox(), Message("Could not update '%s'", path));
    EXPECT_FALSE(log.WriteRecord(-1, MakeQso("JA7GGG", 24, 902, 10)));
    EXPECT_EQ(TakeBox(), Message("Could not update '%s'", path));
    // The refused writes must not have raised the count: with five records, place 5 is the only
    // one where a record can be added.
    EXPECT_EQ(log.GetCount(), 5);
    EXPECT_TRUE(log.Close());
    EXPECT_EQ(dir.Read("log.nvr"), FiveQsos().Bytes());
}

TEST_F(LogFileTest, FailureToWriteTheHeaderOrCloseIsReportedByClose) {
    struct Row {
        const char* name;
        // Applied to the fake just before Close. Offset 0 hits the header, which starts the file;
        // the other two let the writes pass and fail afterwards.
        std::function<void(CFaultyFileOps&)> fault;
    } rows[] = {
        {"header write", [](CFaultyFileOps& o) { o.FailWriteOffset = 0; }},
        {"flush", [](CFaultyFileOps& o) { o.FailFlush = true; }},
        {"close", [](CFaultyFileOps& o) { o.FailClose = true; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Log(FiveQsos());
        // A failing close leaves the journal of the row before.
        std::filesystem::remove(path + "-journal");
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        ASSERT_TRUE(log.WriteRecord(5, MakeQso("JA6FFF", 24, 902, 10)));
        // Faults are set only after the open and the record write have succeeded, so that Close is
        // the call that meets them.
        ops.Reset();
        row.fault(ops);
        EXPECT_FALSE(log.Close());
        EXPECT_EQ(TakeBox(), Message("Could not update '%s'", path));
        // A failed Close still lets go of the file: the caller gets false and a box, but no log
        // that is half open.
        EXPECT_FALSE(log.IsOpen());
        // Removes the fault, so that the next row can open its file.
        ops.Reset();
    }
}

} // namespace
