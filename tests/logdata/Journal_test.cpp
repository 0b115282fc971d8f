// SPDX-License-Identifier: GPL-3.0-or-later
// The rollback journal beside a user's log: what an open does with one it
// finds, and which files never get one.
#include "logdata/Journal.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// A journal planted by hand, for its owner alone as the program makes them
// (whatever the umask): one that others may write is never looked into.
void WriteJournal(const TempDir& dir, const std::string& name, const std::string& bytes) {
    dir.Write(name, bytes);
    std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);
}

class JournalTest : public ::testing::Test {
  protected:
    // Builds the same log at each call, so Bytes() of a fresh one serves as the picture of the
    // file before the change. Record 1, the middle one, is the one StopHalfWay alters.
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
        // ASSERT macros need a function returning void, and a failed one leaves only this helper:
        // the calling test goes on.
        ops.Reset();
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        QSOREC r;
        log.ReadRecord(1, r);
        r.setOPT1("NEW");
        log.WriteRecord(1, r);
        // Stop where the journal would be removed: the log is all written.
        ops.StopAtName = "DeleteFile";
        // The result is not looked at, since this close is meant to be cut short.
        log.Close();
        ASSERT_TRUE(ops.Stopped);
        // The stop must end here: the open that follows has to remove the journal itself.
        ops.Reset();
        ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
        // Without a real difference in the log, a test of the rollback would pass even if nothing
        // were put back.
        ASSERT_NE(ReadWholeFile(path), ThreeQsos().Bytes());
        boxes.Boxes.clear(); // what the stopped program showed
    }

    // Members are destroyed in reverse order, so each guard goes before the object whose address
    // it holds. Keep each guard below its object.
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
        // StopHalfWay left "NEW" in this field, so the empty text shows that the read already sees
        // the record put back, not only the file after the close.
        EXPECT_EQ(r.OPT1(), "");
        EXPECT_TRUE(log.Close());
        EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
        EXPECT_FALSE(dir.Exists("user.nvr-journal"));
        // Even an open that only reads has changed the log: it says so.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_NE(boxes.Boxes[0].Text.find(path), std::string::npos);
        boxes.Boxes.clear();
    }
}

TEST_F(JournalTest, JournalCutOffWhileFirstWrittenIsRemoved) {
    // The log is touched only after the journal's head and entries are on
    // the disk: a journal shorter than its head was never acted on.
    for (const std::string& journal : {std::string(), std::string("KORVANT JOURNAL\3\1\2", 18)}) {
        SCOPED_TRACE(journal.size());
        std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
        WriteJournal(dir, "user.nvr-journal", journal);
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        EXPECT_EQ(log.GetCount(), 3);
        log.Close();
        EXPECT_FALSE(dir.Exists("user.nvr-journal"));
        EXPECT_FALSE(dir.Exists("user.nvr-journal.1"));
        EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

// A journal of the older kind (a 32-byte head naming only a length) that
// would cut the log to 1000 bytes.
std::string OldJournalCuttingTo(int64_t length) {
    // The length is given because the text holds a zero byte: without it the string would end
    // after 15 characters. The parts add up to 16 + 4 + 8 + 4 = 32 bytes.
    std::string head("KORVANT JOURNAL\0", 16);
    head += std::string("\1\0\0\0", 4);
    // The lowest byte goes first: 1000 is 0x3E8, so the bytes are E8 03 and then six zeros.
    for (int k = 0; k < 8; ++k)
        head += char(uint64_t(length) >> (8 * k));
    head += std::string(4, '\0'); // its checksum is not looked at any more
    return head;
}

TEST_F(JournalTest, JournalThatBelongsToNoChangeIsSetAsideAndTheLogLeftAlone) {
    struct Row {
        const char* name;
        std::string journal;
    } rows[] = {
        {"older kind", OldJournalCuttingTo(1000)},
        {"not a journal", std::string(400, 'x')},
    };
    for (bool forUpdate : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (forUpdate ? ", for update" : ", read-only"));
            TempDir here;
            const std::string path = ThreeQsos().WriteTo(here.File("user.nvr"));
            WriteJournal(here, "user.nvr-journal", row.journal);
            here.Write("user.nvr-journal.1", "kept before");
            {
                CLogFile log;
                ASSERT_TRUE(log.Open(path.c_str(), forUpdate));
                EXPECT_EQ(log.GetCount(), 3);
            }
            EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
            EXPECT_FALSE(here.Exists("user.nvr-journal"));
            EXPECT_EQ(here.Read("user.nvr-journal.1"), "kept before");
            EXPECT_EQ(here.Read("user.nvr-journal.2"), row.journal) << "kept, never removed";
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Warning);
            EXPECT_NE(boxes.Boxes[0].Text.find(path + "-journal.2"), std::string::npos);
            boxes.Boxes.clear();
        }
    }
}

TEST_F(JournalTest, LogChangedAfterTheCutShortChangeIsNotRolledBack) {
    // A write-back stopped before its journal was removed; then the logging
    // program changed the log, knowing nothing of journals.
    struct Row {
        const char* name;
        // Applied to a builder holding the half-changed log. The second row replaces one field and
        // leaves the file's length as it was, so comparing lengths alone could not tell that the
        // log has changed.
        std::function<void(LogBuilder&)> change;
    } rows[] = {
        {"a QSO appended", [](LogBuilder& b) { b.Add("JA4DDD", 24, 902, 40); }},
        {"the changed QSO edited again", [](LogBuilder& b) { b.Records[1].setOPT1("OTHER"); }},
        {"a QSO deleted", [](LogBuilder& b) { b.Records.pop_back(); }},
        {"the trailing block rewritten", [](LogBuilder& b) { b.Tail("TAIL2"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
        StopHalfWay(path);
        LogBuilder now = ThreeQsos();
        // The records come from the disk, with "NEW" in record 1, so each row's change is made on
        // top of the stopped one and not on the original log.
        now.Records = ReadLog(path).Records;
        row.change(now);
        now.WriteTo(path);
        const std::string journal = ReadWholeFile(path + "-journal");
        {
            CLogFile log;
            ASSERT_TRUE(log.Open(path.c_str(), false));
            EXPECT_EQ(log.GetCount(), int32_t(now.Records.size()));
        }
        EXPECT_TRUE(ReadWholeFile(path) == now.Bytes())
            << "the log is as the logging program left it";
        EXPECT_FALSE(dir.Exists("user.nvr-journal"));
        EXPECT_TRUE(dir.Read("user.nvr-journal.1") == journal);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Warning);
        boxes.Boxes.clear();
        // The folder is shared by the rows: if this file stayed, the next journal could not be set
        // aside as .1.
        std::filesystem::remove(path + "-journal.1");
    }
}

TEST_F(JournalTest, JournalThatCannotBeSetAsideStopsAChangeButNotARead) {
    std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    WriteJournal(dir, "user.nvr-journal", OldJournalCuttingTo(1000));
    ops.FailRename = true;
    for (bool forUpdate : {false, true}) {
        SCOPED_TRACE(forUpdate ? "for update" : "read-only");
        CLogFile log;
        EXPECT_EQ(log.Open(path.c_str(), forUpdate), !forUpdate);
        log.Close();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_NE(boxes.Boxes[0].Text.find(dir.path().substr(0, dir.path().size() - 1)),
                  std::string::npos)
            << "names the folder";
        boxes.Boxes.clear();
        EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
        EXPECT_EQ(dir.Read("user.nvr-journal"), OldJournalCuttingTo(1000));
    }
}

TEST_F(JournalTest, FailedChangeOfALogAnotherProgramWroteIntoMeanwhileIsNotRolledBack) {
    LogBuilder b;
    for (int i = 0; i < 5000; ++i)
        b.Add("JA" + std::to_string(i), 24, 901, uint16_t(10 + i));
    const std::string path = b.Tail("TAIL").WriteTo(dir.File("user.nvr"));
    ops.Reset();
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    QSOREC r;
    // More records than the write-behind buffer holds: the first of them
    // reach the log, under the journal, before the close.
    for (int32_t i = 0; i < 5000; ++i) {
        ASSERT_TRUE(log.ReadRecord(i, r));
        r.setOPT1("NEW");
        ASSERT_TRUE(log.WriteRecord(i, r));
    }
    ASSERT_TRUE(dir.Exists("user.nvr-journal"));
    SetFileByte(path, 20, 0x5a); // another program, in the header
    // A block of 256 bytes and then one buffer of 256-byte records: this is where the record
    // numbered BufferRecords starts. The first piece is in the log by then, so the change fails
    // with the log partly rewritten, the case where a rollback would otherwise be due.
    ops.FailWriteOffset = 256 + 256 * int64_t(CLogFile::BufferRecords);
    EXPECT_FALSE(log.Close());
    EXPECT_EQ(ReadLog(path).Head.raw[20], 0x5a) << "left as it is";
    EXPECT_FALSE(dir.Exists("user.nvr-journal"));
    EXPECT_TRUE(dir.Exists("user.nvr-journal.1"));
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Error); // the update failed
    EXPECT_EQ(boxes.Boxes[1].Kind, BoxKind::Warning);
    EXPECT_NE(boxes.Boxes[1].Text.find(path + "-journal.1"), std::string::npos);
}

TEST_F(JournalTest, DamagedEntryEndsTheJournal) {
    // An entry whose bytes do not match its checksum was being written when
    // the program stopped: neither it nor anything after it is put back.
    std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    StopHalfWay(path);
    std::string journal = ReadWholeFile(path + "-journal");
    const std::string changed = ReadWholeFile(path);
    journal[CJournal::HeadSize + CJournal::EntryHeadSize + 3] ^= 0x55;
    WriteJournal(dir, "user.nvr-journal", journal);
    EXPECT_EQ(CJournal::Recover(path), RecoveryResult::Restored);
    EXPECT_TRUE(ReadWholeFile(path) == changed);
    EXPECT_FALSE(dir.Exists("user.nvr-journal"));

    // Whole, the same journal puts the record back.
    journal[CJournal::HeadSize + CJournal::EntryHeadSize + 3] ^= 0x55;
    WriteJournal(dir, "user.nvr-journal", journal);
    EXPECT_EQ(CJournal::Recover(path), RecoveryResult::Restored);
    EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
}

TEST_F(JournalTest, JournalBesideAMissingLogIsSetAside) {
    std::string kept = ThreeQsos().WriteTo(dir.File("gone.nvr"));
    StopHalfWay(kept);
    const std::string journal = dir.Read("gone.nvr-journal");
    std::filesystem::remove(kept);
    std::string path = dir.File("gone.nvr");
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true)); // a new empty log
    EXPECT_FALSE(dir.Exists("gone.nvr-journal"));
    EXPECT_TRUE(dir.Read("gone.nvr-journal.1") == journal);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    ASSERT_TRUE(log.WriteRecord(0, MakeQso("JA1AAA", 24, 901, 10)));
    EXPECT_TRUE(log.Close());
    // One record only: nothing of the three in the old log came back through the journal.
    EXPECT_EQ(ReadLog(path).Records.size(), 1u);
}

TEST_F(JournalTest, LogThatCannotBePutBackIsNotOpened) {
    std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    StopHalfWay(path);
    SetReadOnly(path, true);
    const int language = Language;
    Language = 1; // English
    CLogFile log;
    // Even an open for reading fails, because putting the log back means writing to it.
    EXPECT_FALSE(log.Open(path.c_str(), false));
    // Put back before the next ASSERT, which on failure would leave the test with the global still
    // changed.
    Language = language;
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "'" + path + "' is read-only (fail to update).");
    // The journal must outlast the refused open: the second open, once the file can be written,
    // needs it to restore the log.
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
        // Forgets earlier steps, so that the list holds those of this row alone.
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
        // The bools add up as numbers: 1 + 1 = 2 opens for the user's log, 1 + 0 = 1 for the work
        // log and 0 for the read-only one. The journal is gone after the close in every row, so
        // this count is what shows that one was made.
        EXPECT_EQ(opens, row.forUpdate + row.journal);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "Flush") > 0, row.flush);
        EXPECT_FALSE(dir.Exists("log.nvr-journal"));
        if (!row.forUpdate) {
            EXPECT_EQ(steps, std::vector<std::string>{"CloseFile"}) << "nothing written";
        }
    }
}

} // namespace
