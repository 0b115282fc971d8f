// SPDX-License-Identifier: GPL-3.0-or-later
#include "totalizer/WriteBack.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// Runs WriteBackMultiplier on log files in a temporary folder and compares each file afterwards,
// record by record or as whole bytes, with a log that Log() builds afresh. While a test runs,
// message boxes are collected in boxes and file access goes through ops, which can make an open
// fail and adds up waits. Each guard is declared after the object that it points to, so it is
// destroyed first and does not point to a dead object.
class WriteBackTest : public ::testing::Test {
  protected:
    LogBuilder Log() {
        LogBuilder b;
        QSOREC r = MakeQso("VP8XYZ", 24, 901, 10);
        r.setOPT1("?");
        // A byte outside the two fields gets a value of its own, so that the comparison of raw
        // shows whether the write-back carries it over.
        r.raw[100] = 0x77;
        b.Add(r).Add("vp8xyz", 24, 901, 20).Add("JA1AAA", 24, 901, 30);
        // The first record is added again with only its band changed. The exact call is then at 0
        // and 3, its lower-case form at 1 and the longer call at 4.
        r.setBand(8);
        b.Add(r).Add("VP8XYZ/MM", 24, 902, 40).Tail("TAIL");
        return b;
    }
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    CFaultyFileOps ops; // no faults; the missing-file wait is not slept
    ScopedFileOps opsGuard{&ops};
};

TEST_F(WriteBackTest, EveryQsoOfTheCallGetsBothFieldsAndNothingElseChanges) {
    std::string path = Log().WriteTo(dir.File("user.nvr"));
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), "VP8XYZ", "VP8FALKLANDS", "sa"),
              WriteBackResult::Written);
    LogContents c = ReadLog(path);
    ASSERT_EQ(c.Records.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        QSOREC want = Log().Records[i];
        if (i == 0 || i == 3) { // the same call on two bands; not its other case nor a longer call
            want.setOPT1("VP8FALKL"); // cut to 8 bytes
            want.setOPT2("sa");       // upper-casing is the dialog's
        }
        EXPECT_EQ(c.Records[i].raw, want.raw) << "record " << i;
    }
    EXPECT_EQ(c.Tail, "TAIL");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(WriteBackTest, LogThatCannotBeOpenedForUpdateIsNotWritten) {
    std::string path = Log().WriteTo(dir.File("user.nvr"));
    SetReadOnly(path, true);
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), "VP8XYZ", "VP8", "SA"), WriteBackResult::NotOpened);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(ReadWholeFile(path) == Log().Bytes());
}

TEST_F(WriteBackTest, VanishedLogIsMadeAndRemovedAgain) {
    std::string path = dir.File("gone.nvr");
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), "VP8XYZ", "VP8", "SA"), WriteBackResult::Written);
    EXPECT_FALSE(dir.Exists("gone.nvr"));
    EXPECT_FALSE(dir.Exists("gone.nvr-journal"));
    // The wait for the missing log is added up in ops, so its whole length can be checked without
    // spending it.
    EXPECT_EQ(ops.PausedMs, 1000);
}

TEST_F(WriteBackTest, NoCallAndMarksOfTheProgramAreRefusedBeforeTheLogIsOpened) {
    struct Row {
        const char* name;
        const char* call;
        const char* opt1;
    } rows[] = {
        {"no call sign", "", "VP8"},
        {"duplicate mark", "VP8XYZ", "*DUP*"},
        {"invalid mark", "VP8XYZ", "*INV*"},
        {"any mark", "VP8XYZ", "*"},
    };
    std::string path = Log().WriteTo(dir.File("user.nvr"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets the steps of the row before, so that StepNames tells of this call alone.
        ops.Reset();
        EXPECT_EQ(WriteBackMultiplier(path.c_str(), row.call, row.opt1, "SA"),
                  WriteBackResult::Refused);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_NE(boxes.Boxes[0].Text.find(path), std::string::npos);
        boxes.Boxes.clear();
        EXPECT_TRUE(ops.StepNames.empty()) << "the log is not even opened";
        EXPECT_TRUE(ReadWholeFile(path) == Log().Bytes());
    }
    // A star inside a multiplier is no mark.
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), "VP8XYZ", "VP8*", "SA"), WriteBackResult::Written);
}

TEST_F(WriteBackTest, LogInAFolderWhereNoJournalCanBeMadeIsNotChangedAndTheUserToldWhy) {
    std::string path = Log().WriteTo(dir.File("user.nvr"));
    // Only an open of a name with this ending fails. The log itself still opens, so the result is
    // Failed and not NotOpened.
    ops.FailOpenSuffix = "-journal";
    const int language = Language;
    for (int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        Language = lang;
        EXPECT_EQ(WriteBackMultiplier(path.c_str(), "VP8XYZ", "VP8", "SA"),
                  WriteBackResult::Failed);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const std::string& text = boxes.Boxes[0].Text;
        // The path of the folder ends in a separator, which the message leaves out: for /tmp/x/ it
        // must contain '/tmp/x' in quotes.
        const std::string folder = dir.path().substr(0, dir.path().size() - 1);
        EXPECT_NE(text.find("'" + folder + "'"), std::string::npos) << text;
        EXPECT_NE(text.find(std::strerror(EACCES)), std::string::npos) << text;
        boxes.Boxes.clear();
        EXPECT_TRUE(ReadWholeFile(path) == Log().Bytes());
        EXPECT_FALSE(dir.Exists("user.nvr-journal"));
    }
    Language = language;
}

} // namespace
