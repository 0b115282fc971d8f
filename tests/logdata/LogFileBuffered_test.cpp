// SPDX-License-Identifier: GPL-3.0-or-later
// The buffered CLogFile against a straightforward one: the same operations on
// the same file give the same records at every read and the same file bytes
// after Close. The straightforward log below keeps the whole file as bytes and
// does everything one record at a time, the sort with two record buffers and
// an exchange per out-of-order pair, exactly as the log file access describes.
#include "logdata/LogFile.h"

#include <cstring>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

class PlainLog {
  public:
    explicit PlainLog(std::string file) : bytes(std::move(file)) {
        std::memcpy(head.raw.data(), bytes.data(), HeaderSize);
        const int32_t count = head.count();
        size_t at = RecordAt(count);
        if (head.indexForm() == 2) {
            for (int32_t i = 0; i < count; ++i, at += IndexEntrySize)
                entries.push_back(bytes.substr(at, IndexEntrySize));
        } else {
            for (int32_t i = 0; i < count; ++i)
                entries.push_back(bytes.substr(RecordAt(i) + QSOREC::CallAt, IndexEntrySize));
        }
        tail = bytes.substr(at, head.tailLength());
        tail.resize(head.tailLength(), '\0');
        firstAppended = count;
    }

    int32_t Count() const { return head.count(); }

    bool Read(int32_t i, QSOREC& r) const {
        if (i < 0 || i >= Count()) {
            r.raw.fill(0);
            return false;
        }
        std::memcpy(r.raw.data(), bytes.data() + RecordAt(i), RecordSize);
        return true;
    }

    void Write(int32_t i, const QSOREC& r) {
        if (bytes.size() < RecordAt(i) + RecordSize)
            bytes.resize(RecordAt(i) + RecordSize);
        std::memcpy(bytes.data() + RecordAt(i), r.raw.data(), RecordSize);
        if (i >= Count())
            head.setCount(i + 1);
        if (entries.size() <= size_t(i))
            entries.resize(size_t(i) + 1);
        entries[size_t(i)].assign(reinterpret_cast<const char*>(r.indexEntry()), IndexEntrySize);
    }

    void SetEmpty() {
        head.setCount(0);
        firstAppended = 0;
    }

    void SortByTime(int32_t a, int32_t b) {
        if (b >= Count())
            b = Count() - 1;
        if (a < 0)
            a = 0;
        if (a == b)
            return;
        const int32_t n = b - a + 1;
        QSOREC first, second;
        for (int32_t g = n / 2; g > 0; g /= 2)
            for (int32_t i = g; i <= b - a; ++i)
                for (int32_t j = i - g; j >= 0; j -= g) {
                    Read(a + j, first);
                    Read(a + j + g, second);
                    if (CompareQsoTime(first, second) <= 0)
                        break;
                    Write(a + j + g, first);
                    Write(a + j, second);
                }
    }

    // The file after Close; "" when Close removes it. The work log keeps its
    // last QSO even without a time; a user's log drops an unfinished one.
    std::string Close(LogKind kind = LogKind::UserLog) {
        int32_t count = Count();
        if (kind == LogKind::UserLog && count > 0 && count - 1 >= firstAppended) {
            QSOREC last;
            Read(count - 1, last);
            if (last.date() == 0 || last.time() == 0)
                head.setCount(--count);
        }
        if (count == 0)
            return "";
        bytes.resize(RecordAt(count));
        for (int32_t i = 0; i < count; ++i)
            bytes += entries[size_t(i)];
        bytes += tail;
        head.setIndexForm(2);
        std::memcpy(bytes.data(), head.raw.data(), HeaderSize);
        return bytes;
    }

  private:
    static size_t RecordAt(int64_t i) { return size_t(HeaderBlockSize + RecordSize * i); }

    std::string bytes;
    LOGHEAD head;
    std::vector<std::string> entries;
    std::string tail;
    int32_t firstAppended = 0;
};

// Few distinct times, so that many records share one; some at midnight or
// without a date (an unfinished entry when it is the last one appended).
QSOREC RandomQso(std::mt19937& random, int serial) {
    static const uint8_t years[] = {24, 24, 24, 23, 49, 50, 99, 0};
    static const uint16_t dates[] = {901, 901, 902, 1231, 101, 0};
    static const uint16_t times[] = {
        TimeOf(21, 0), TimeOf(21, 0), TimeOf(21, 1), TimeOf(9, 30), 0, 1};
    QSOREC r = MakeQso("C" + std::to_string(serial), years[random() % 8], dates[random() % 6],
                       times[random() % 6]);
    r.setTime2(uint16_t(serial)); // tells equal-time records apart in the file
    r.raw[200] = uint8_t(random());
    return r;
}

LogBuilder RandomLog(std::mt19937& random, int records, uint8_t form) {
    LogBuilder b;
    for (int i = 0; i < records; ++i)
        b.Add(RandomQso(random, i));
    b.IndexForm(form).Tail("tail of the logging program");
    return b;
}

class LogFileBufferedTest : public ::testing::Test {
  protected:
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
};

// Runs the same random operations on both and compares every read and the
// file left behind.
void RunScript(const std::string& path, const LogBuilder& file, LogKind kind, uint32_t seed,
               int steps, int32_t sortMemory) {
    std::mt19937 random(seed);
    file.WriteTo(path);
    PlainLog plain(file.Bytes());
    CLogFile log;
    log.SetSortMemory(sortMemory);
    ASSERT_TRUE(log.Open(path.c_str(), true, kind));
    int serial = 100000;
    QSOREC got, want;
    for (int step = 0; step < steps; ++step) {
        const int32_t count = plain.Count();
        ASSERT_EQ(log.GetCount(), count) << "step " << step;
        switch (random() % 10) {
        case 0:
        case 1: { // a run of reads, forward from a random place
            int32_t from = count ? int32_t(random() % uint32_t(count + 1)) : 0;
            for (int32_t i = from; i < std::min(count + 1, from + 6000); ++i) {
                bool ok = log.ReadRecord(i, got);
                ASSERT_EQ(ok, plain.Read(i, want)) << "record " << i;
                ASSERT_EQ(got.raw, want.raw) << "record " << i << ", step " << step;
                // The views of a record in memory show the same bytes.
                if (const uint8_t* held = log.HeldRecord(i)) {
                    ASSERT_EQ(std::memcmp(held, want.raw.data(), RecordSize), 0) << "held " << i;
                }
                const uint8_t* peeked = log.PeekRecord(i);
                ASSERT_EQ(peeked != nullptr, ok) << "peek " << i;
                if (peeked) {
                    ASSERT_EQ(std::memcmp(peeked, want.raw.data(), RecordSize), 0) << "peek " << i;
                }
                ASSERT_EQ(log.CallAt(i), ok ? std::string(want.call().substr(0, 16)) : "");
            }
            break;
        }
        case 2:
        case 3: { // scattered rewrites, as the duplicate marks are
            for (int k = 0; k < 300 && count; ++k) {
                int32_t i = int32_t(random() % uint32_t(count));
                plain.Read(i, want);
                want.setOPT1("*DUP*");
                want.raw[120] = uint8_t(step);
                ASSERT_TRUE(log.WriteRecord(i, want));
                plain.Write(i, want);
            }
            break;
        }
        case 4:
        case 5: { // appends
            int n = int(random() % 5000);
            for (int k = 0; k < n; ++k) {
                QSOREC r = RandomQso(random, serial++);
                ASSERT_TRUE(log.WriteRecord(plain.Count(), r));
                plain.Write(plain.Count(), r);
            }
            break;
        }
        case 6:
        case 7: { // a sort of the whole log or of a part
            int32_t a = 0, b = count;
            if (random() % 2 && count) {
                a = int32_t(random() % uint32_t(count));
                b = a + int32_t(random() % uint32_t(count - a + 1));
            }
            log.SortByTime(a, b);
            plain.SortByTime(a, b);
            break;
        }
        case 8: // a few random reads, as the grid's rows are
            for (int k = 0; k < 50 && count; ++k) {
                int32_t i = int32_t(random() % uint32_t(count));
                log.ReadRecord(i, got);
                plain.Read(i, want);
                ASSERT_EQ(got.raw, want.raw) << "record " << i;
            }
            break;
        case 9:
            if (random() % 4 == 0) {
                log.SetEmpty();
                plain.SetEmpty();
            }
            break;
        }
    }
    ASSERT_TRUE(log.Close());
    std::string expected = plain.Close(kind);
    if (expected.empty())
        EXPECT_FALSE(ReadWholeFile(path).size()) << "the emptied log is removed";
    else
        EXPECT_TRUE(ReadWholeFile(path) == expected) << "file bytes differ";
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST_F(LogFileBufferedTest, RandomOperationsGiveTheSameRecordsAndFile) {
    struct Row {
        const char* name;
        int records;
        uint8_t form;
        LogKind kind;
        int32_t sortMemory; // records the sort may hold in memory
    } rows[] = {
        {"user's log with an index", 9000, 2, LogKind::UserLog, CLogFile::SortRecordsInMemory},
        {"user's log without an index", 5000, 0, LogKind::UserLog, CLogFile::SortRecordsInMemory},
        {"work log", 9000, 2, LogKind::Scratch, CLogFile::SortRecordsInMemory},
        {"work log sorted in the file", 9000, 2, LogKind::Scratch, 1000},
        {"small log", 7, 2, LogKind::UserLog, CLogFile::SortRecordsInMemory},
    };
    for (const Row& row : rows) {
        for (uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed * 7919);
            RunScript(dir.File("log.nvr"), RandomLog(random, row.records, row.form), row.kind, seed,
                      20, row.sortMemory);
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

// The run's own pattern: emptied, filled in order, sorted, read band by band
// with duplicate marks written back, closed.
TEST_F(LogFileBufferedTest, WorkLogOfARunIsTheSame) {
    std::mt19937 random(42);
    LogBuilder old = RandomLog(random, 3000, 2);
    std::string path = old.WriteTo(dir.File("BELKO.$$$"));
    PlainLog plain(old.Bytes());
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
    log.SetEmpty();
    plain.SetEmpty();
    for (int i = 0; i < 12000; ++i) {
        QSOREC r = RandomQso(random, i);
        r.setBand(uint8_t(2 + 2 * (random() % 5)));
        ASSERT_TRUE(log.WriteRecord(i, r));
        plain.Write(i, r);
    }
    log.SortByTime(0, 12000);
    plain.SortByTime(0, 12000);
    QSOREC got, want;
    for (int band = 2; band <= 10; band += 2) {
        for (int32_t i = 0; i < plain.Count(); ++i) {
            ASSERT_TRUE(log.ReadRecord(i, got));
            plain.Read(i, want);
            ASSERT_EQ(got.raw, want.raw) << "record " << i;
            if (got.band() == band && random() % 7 == 0) {
                got.setOPT1("*DUP*");
                got.setPoints("0");
                ASSERT_TRUE(log.WriteRecord(i, got));
                plain.Write(i, got);
            }
        }
    }
    ASSERT_TRUE(log.Close());
    EXPECT_TRUE(ReadWholeFile(path) == plain.Close(LogKind::Scratch));
}

// A work log filled in its room: records put into the room's slots by the
// filler and taken by TakePlaced are the log's records as if each had been
// written, mixed with records written one by one. Records that are not the
// next ones, that do not fit, or that follow a room gone out to the file are
// refused, and the log stays as it was.
TEST_F(LogFileBufferedTest, RecordsPlacedInTheFillRoomAreTheLogsRecords) {
    std::mt19937 random(5);
    const std::string path = dir.File("BELKO.$$$");
    CLogFile log;
    log.SetSortMemory(6000);
    EXPECT_EQ(log.ReserveFillRoom().Bytes, nullptr); // nothing open
    ASSERT_TRUE(log.OpenNew(path.c_str()));
    std::string made = ReadWholeFile(path); // the new log's header
    made.resize(HeaderBlockSize, '\0');
    PlainLog plain(made);
    const CLogFile::FillRoom room = log.ReserveFillRoom();
    ASSERT_NE(room.Bytes, nullptr);
    ASSERT_EQ(room.Records, 6000);
    EXPECT_FALSE(log.TakePlaced(1, 1));
    int serial = 0;
    while (plain.Count() < 5500) {
        const int32_t first = plain.Count();
        const int32_t n = int32_t(random() % 400);
        const bool placed = random() % 3 != 0;
        for (int32_t k = 0; k < n; ++k) {
            QSOREC r = RandomQso(random, serial++);
            plain.Write(first + k, r);
            if (placed)
                std::memcpy(room.Bytes + size_t(first + k) * RecordSize, r.raw.data(), RecordSize);
            else
                ASSERT_TRUE(log.WriteRecord(first + k, r));
        }
        if (placed) {
            ASSERT_FALSE(log.TakePlaced(first + 1, n)) << "not the next records";
            ASSERT_TRUE(log.TakePlaced(first, n));
        }
        ASSERT_EQ(log.GetCount(), plain.Count());
    }
    const int32_t count = plain.Count();
    EXPECT_FALSE(log.TakePlaced(count, room.Records - count + 1)) << "past the room";
    EXPECT_EQ(log.GetCount(), count);
    // The memory past the records given back: they stay, and the room still
    // takes more.
    log.GiveBackUnusedRoom();
    // Written on past the room: the room goes out to the file, and nothing
    // more may be taken from it.
    for (int32_t i = count; i < 6500; ++i) {
        QSOREC r = RandomQso(random, serial++);
        ASSERT_TRUE(log.WriteRecord(i, r));
        plain.Write(i, r);
    }
    EXPECT_FALSE(log.TakePlaced(6500, 0));
    QSOREC got, want;
    for (int32_t i = 0; i < plain.Count(); ++i) {
        ASSERT_TRUE(log.ReadRecord(i, got));
        plain.Read(i, want);
        ASSERT_EQ(got.raw, want.raw) << "record " << i;
        ASSERT_EQ(log.CallAt(i), std::string(want.call().substr(0, 16))) << "record " << i;
    }
    log.SortByTime(0, plain.Count());
    plain.SortByTime(0, plain.Count());
    ASSERT_TRUE(log.Close());
    EXPECT_TRUE(ReadWholeFile(path) == plain.Close(LogKind::Scratch));
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(LogFileBufferedTest, SortOfEqualTimesKeepsTheOrderOfTheGaps) {
    // Every ordering of four records among two times, and longer runs of equal
    // times in the many-record cases above: the order equal records end in
    // depends on the gaps alone.
    for (int pattern = 0; pattern < 16; ++pattern) {
        LogBuilder b;
        for (int k = 0; k < 4; ++k)
            b.Add(
                MakeQso("R" + std::to_string(k), 24, 901, uint16_t((pattern >> k) & 1 ? 20 : 10)));
        b.Add("LAST", 24, 901, 10);
        std::string path = b.WriteTo(dir.File("eq.nvr"));
        PlainLog plain(b.Bytes());
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        log.SortByTime(0, 4);
        plain.SortByTime(0, 4);
        ASSERT_TRUE(log.Close());
        EXPECT_TRUE(ReadWholeFile(path) == plain.Close()) << "pattern " << pattern;
    }
}

// A real log arrives nearly in time order: runs of many QSOs in one minute,
// a few entered late (some minutes, some hours), now and then one far out of
// place. The sort takes such a log apart where it is in order already; the
// records, equal times included, must still end exactly as the whole Shell
// sort leaves them, whether the work log is sorted in its buffer, a user's
// log in a room of memory, or either in the file, and whether the times are
// read from the records or given as keys.
TEST_F(LogFileBufferedTest, NearlyOrderedLogsSortAsTheWholeSortDoes) {
    struct Row {
        const char* name;
        int records;
        int lateEvery; // one record in so many is entered late
        LogKind kind;
        int32_t sortMemory;
    } rows[] = {
        {"work log in its buffer", 20000, 40, LogKind::Scratch, CLogFile::SortRecordsInMemory},
        {"work log with many late ones", 20000, 3, LogKind::Scratch, CLogFile::SortRecordsInMemory},
        {"work log in the file", 6000, 25, LogKind::Scratch, 1000},
        {"user's log in memory", 9000, 30, LogKind::UserLog, CLogFile::SortRecordsInMemory},
        {"user's log in the file", 5000, 20, LogKind::UserLog, 700},
        {"already in order", 5000, 0, LogKind::Scratch, CLogFile::SortRecordsInMemory},
    };
    for (const Row& row : rows) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::vector<QSOREC> records;
            int minute = 0;
            for (int i = 0; i < row.records; ++i) {
                if (random() % 6 == 0)
                    minute += 1 + int(random() % 3); // up to a dozen QSOs a minute
                int at = minute;
                if (row.lateEvery && random() % uint32_t(row.lateEvery) == 0)
                    at -= random() % 8 == 0 ? int(random() % 600) : int(random() % 5);
                if (random() % 500 == 0)
                    at += int(random() % 300); // a clock set wrong
                at = std::max(at, 0);
                QSOREC r = MakeQso("C" + std::to_string(i), 24, uint16_t(901 + at / 1440),
                                   TimeOf(at / 60 % 24, at % 60));
                r.setTime2(uint16_t(i)); // tells equal-time records apart
                records.push_back(r);
            }
            std::string path = dir.File("near.nvr");
            CLogFile log;
            log.SetSortMemory(row.sortMemory);
            LogBuilder b;
            if (row.kind == LogKind::UserLog)
                for (const QSOREC& r : records)
                    b.Add(r);
            b.WriteTo(path);
            PlainLog plain(b.Bytes());
            ASSERT_TRUE(log.Open(path.c_str(), true, row.kind));
            if (row.kind == LogKind::Scratch) {
                // Filled in order, as a run fills it.
                log.SetEmpty();
                plain.SetEmpty();
                for (int i = 0; i < row.records; ++i) {
                    ASSERT_TRUE(log.WriteRecord(i, records[size_t(i)]));
                    plain.Write(i, records[size_t(i)]);
                }
            }
            // Sorted from the records' own times, or (as a run that filled
            // the log does) from time keys given with them, which also tells
            // where each record came from.
            const bool keysGiven = seed == 2;
            std::vector<uint64_t> keys;
            for (const QSOREC& r : records)
                keys.push_back(QsoTimeKey(r));
            std::vector<int32_t> order;
            if (keysGiven)
                log.SortByTime(0, row.records, keys.data(), &order);
            else
                log.SortByTime(0, row.records);
            plain.SortByTime(0, row.records);
            ASSERT_EQ(order.size(), keysGiven ? size_t(row.records) : 0u);
            QSOREC got, want;
            for (int32_t i = 0; i < row.records; ++i) {
                ASSERT_TRUE(log.ReadRecord(i, got));
                plain.Read(i, want);
                ASSERT_EQ(got.raw, want.raw) << "record " << i;
                if (keysGiven) {
                    ASSERT_EQ(records[size_t(order[size_t(i)])].raw, got.raw) << "record " << i;
                }
            }
            ASSERT_TRUE(log.Close());
            EXPECT_TRUE(ReadWholeFile(path) == plain.Close(row.kind));
        }
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

} // namespace

namespace {

// Our work log of a run filled and sorted; then Discard.
TEST_F(LogFileBufferedTest, DiscardedWorkLogWritesNothingMoreAndIsRemoved) {
    std::mt19937 random(7);
    const std::string path = dir.File("BELKO.$$$");
    CFaultyFileOps ops;
    ScopedFileOps installed(&ops);
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
    const int writesAtOpen = ops.Writes; // the new file's header
    log.SetEmpty();
    for (int i = 0; i < 6000; ++i)
        ASSERT_TRUE(log.WriteRecord(i, RandomQso(random, i)));
    log.SortByTime(0, 6000);
    QSOREC r;
    ASSERT_TRUE(log.ReadRecord(5999, r));
    EXPECT_TRUE(log.Discard());
    EXPECT_EQ(ops.Writes, writesAtOpen) << "records written only to be removed";
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(log.Close());
}

// A failed write of the work log is still a failure when it is discarded; a
// user's log is closed and kept, as Close does.
TEST_F(LogFileBufferedTest, DiscardReportsAnEarlierFailureAndKeepsAUsersLog) {
    std::mt19937 random(8);
    {
        const std::string path = dir.File("BELKO.$$$");
        CFaultyFileOps ops;
        ScopedFileOps installed(&ops);
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
        log.SetSortMemory(0);
        ops.FailWrite = ops.Writes + 1;
        log.SetEmpty();
        // More records than the buffer holds: the first piece goes out and fails.
        for (int i = 0; i < CLogFile::BufferRecords + 10; ++i)
            log.WriteRecord(i, RandomQso(random, i));
        EXPECT_FALSE(log.Discard());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    LogBuilder user = RandomLog(random, 20, 0);
    const std::string userPath = user.WriteTo(dir.File("user.nvr"));
    PlainLog plain(user.Bytes());
    CLogFile log;
    ASSERT_TRUE(log.Open(userPath.c_str(), true));
    QSOREC r = RandomQso(random, 99);
    ASSERT_TRUE(log.WriteRecord(3, r));
    plain.Write(3, r);
    EXPECT_TRUE(log.Discard());
    EXPECT_TRUE(ReadWholeFile(userPath) == plain.Close(LogKind::UserLog));
}

} // namespace

// A work log too long to sort in memory is put in order through a copy of
// our own beside it, in large transfers: the order of the sort in the file,
// no file left behind, and a link left at the copy's name is removed, never
// written through. A failed write of the copy is told and leaves the log's
// records as they were.
TEST_F(LogFileBufferedTest, WorkLogSortedThroughACopyFollowsNoLinkAndLeavesNoFile) {
    std::mt19937 random(11);
    const LogBuilder file = RandomLog(random, 5000, 2);
    const std::string path = dir.File("BELKO.$$$");
    const std::string copy = path + ".~sort";
    dir.Write("other.txt", "not ours");
    // Windows gives symbolic links to privileged users only: a file left
    // there stands in for the link.
    if (OnWindows)
        dir.Write("BELKO.$$$.~sort", "left by a stopped run");
    else
        std::filesystem::create_symlink(dir.File("other.txt"), copy);
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing write" : "sort");
        file.WriteTo(path);
        PlainLog plain(file.Bytes());
        CFaultyFileOps ops;
        ScopedFileOps installed(&ops);
        CLogFile log;
        log.SetSortMemory(1000);
        ASSERT_TRUE(log.Open(path.c_str(), true, LogKind::Scratch));
        if (failing)
            ops.FailWrite = ops.Writes + 1; // the copy's first room
        log.SortByTime(0, 5000);
        if (!failing)
            plain.SortByTime(0, 5000);
        QSOREC got, want;
        for (int32_t i = 0; i < 5000; ++i) {
            ASSERT_TRUE(log.ReadRecord(i, got));
            plain.Read(i, want);
            ASSERT_EQ(got.raw, want.raw) << "record " << i;
            ASSERT_EQ(log.CallAt(i), std::string(want.call().substr(0, 16))) << "record " << i;
        }
        EXPECT_EQ(log.WriteFailed(), failing);
        EXPECT_EQ(boxes.Boxes.empty(), !failing);
        EXPECT_EQ(log.Close(), !failing);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(copy)));
        EXPECT_EQ(dir.Read("other.txt"), "not ours");
        if (!failing) {
            EXPECT_EQ(ReadLog(path).Records.size(), 5000u);
        }
        boxes.Boxes.clear();
    }
}
