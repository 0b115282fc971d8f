// The rollback journal beside a user's log: what an open does with one it
// finds, and which files never get one.
#include "logdata/Journal.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

class JournalTest : public ::testing::Test {
  protected:
    LogBuilder ThreeQsos() {
        LogBuilder b;
        b.Add("JA1AAA", 24, 901, 10)
            .Add("JA2BBB", 24, 901, 20)
            .Add("JA3CCC", 24, 901, 30)
            .Tail("TAIL");
        return b;
    }
    // A journal made by a write-back that stopped after it had changed the
    // log: the log half changed, its journal complete.
    void StopHalfWay(const std::string& path) {
        ops.Reset();
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        QSOREC r;
        log.ReadRecord(1, r);
        r.setOPT1("NEW");
        log.WriteRecord(1, r);
        // Stop where the journal would be removed: the log is all written.
        ops.StopAtName = "DeleteFile";
        log.Close();
        ASSERT_TRUE(ops.Stopped);
        ops.Reset();
        ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
        ASSERT_NE(ReadWholeFile(path), ThreeQsos().Bytes());
        boxes.Boxes.clear(); // what the stopped program showed
    }

    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    CFaultyFileOps ops;
    ScopedFileOps opsGuard{&ops};
};

TEST_F(JournalTest, OpenInEitherModePutsTheLogBackFirst) {
    for (bool forUpdate : {false, true}) {
        SCOPED_TRACE(forUpdate ? "for update" : "read-only");
        std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
        StopHalfWay(path);
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), forUpdate));
        QSOREC r;
        ASSERT_TRUE(log.ReadRecord(1, r));
        EXPECT_EQ(r.OPT1(), "");
        EXPECT_TRUE(log.Close());
        EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
        EXPECT_FALSE(dir.Exists("user.nvr-journal"));
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

TEST_F(JournalTest, JournalThatIsNoJournalIsRemovedWithoutTouchingTheLog) {
    struct Row {
        const char* name;
        std::string journal;
    } rows[] = {
        {"empty", ""},
        {"head cut short", std::string("KORVANT JOURNAL\0\1\2", 18)},
        {"not a journal", std::string(64, 'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
        dir.Write("user.nvr-journal", row.journal);
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        EXPECT_EQ(log.GetCount(), 3);
        log.Close();
        EXPECT_FALSE(dir.Exists("user.nvr-journal"));
        EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
    }
}

TEST_F(JournalTest, DamagedEntryEndsTheJournal) {
    // An entry whose bytes do not match its checksum was being written when
    // the program stopped: neither it nor anything after it is put back.
    std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    StopHalfWay(path);
    std::string journal = ReadWholeFile(path + "-journal");
    const std::string changed = ReadWholeFile(path);
    journal[CJournal::HeadSize + CJournal::EntryHeadSize + 3] ^= 0x55;
    dir.Write("user.nvr-journal", journal);
    EXPECT_EQ(CJournal::Recover(path), RecoveryResult::Restored);
    EXPECT_TRUE(ReadWholeFile(path) == changed);
    EXPECT_FALSE(dir.Exists("user.nvr-journal"));

    // Whole, the same journal puts the record back.
    journal[CJournal::HeadSize + CJournal::EntryHeadSize + 3] ^= 0x55;
    dir.Write("user.nvr-journal", journal);
    EXPECT_EQ(CJournal::Recover(path), RecoveryResult::Restored);
    EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
}

TEST_F(JournalTest, JournalBesideAMissingLogIsRemoved) {
    dir.Write("gone.nvr-journal", "KORVANT JOURNAL");
    std::string path = dir.File("gone.nvr");
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true)); // a new empty log
    EXPECT_FALSE(dir.Exists("gone.nvr-journal"));
    ASSERT_TRUE(log.WriteRecord(0, MakeQso("JA1AAA", 24, 901, 10)));
    EXPECT_TRUE(log.Close());
    EXPECT_EQ(ReadLog(path).Records.size(), 1u);
}

TEST_F(JournalTest, LogThatCannotBePutBackIsNotOpened) {
    std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    StopHalfWay(path);
    SetReadOnly(path, true);
    const int language = Language;
    Language = 1; // English
    CLogFile log;
    EXPECT_FALSE(log.Open(path.c_str(), false));
    Language = language;
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "'" + path + "' is read-only (fail to update).");
    EXPECT_TRUE(dir.Exists("user.nvr-journal"));
    SetReadOnly(path, false);
    ASSERT_TRUE(log.Open(path.c_str(), false));
    log.Close();
    EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
}

TEST_F(JournalTest, OnlyAUserLogChangedInPlaceGetsAJournal) {
    struct Row {
        const char* name;
        bool forUpdate;
        LogKind kind;
        bool journal; // a journal file is made
        bool flush;   // the log is flushed
    } rows[] = {
        {"user's log for update", true, LogKind::UserLog, true, true},
        {"work log", true, LogKind::Scratch, false, false},
        {"read-only", false, LogKind::UserLog, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = ThreeQsos().WriteTo(dir.File("log.nvr"));
        ops.Reset();
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), row.forUpdate, row.kind));
        QSOREC r;
        log.ReadRecord(0, r);
        log.WriteRecord(0, r);
        log.SortByTime(0, 3);
        log.Close();
        const std::vector<std::string>& steps = ops.StepNames;
        int opens = int(std::count(steps.begin(), steps.end(), "OpenFile"));
        EXPECT_EQ(opens, row.forUpdate + row.journal);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "Flush") > 0, row.flush);
        EXPECT_FALSE(dir.Exists("log.nvr-journal"));
        if (!row.forUpdate) {
            EXPECT_EQ(steps, std::vector<std::string>{"CloseFile"}) << "nothing written";
        }
    }
}

} // namespace
