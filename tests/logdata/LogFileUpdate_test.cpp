// SPDX-License-Identifier: GPL-3.0-or-later
// An update of the user's own log data file (the multiplier correction's
// write-back) never removes the file, and a failed open leaves the log as
// the last successful one left it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "logdata/LogFile.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "totalizer/WriteBack.h"

namespace {

class LogFileUpdateTest : public ::testing::Test {
  protected:
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    CFaultyFileOps ops; // no faults; the missing-file wait is not slept
    ScopedFileOps opsGuard{&ops};
};

// The multiplier correction opens the user's own log for update. A header
// whose count is damaged (negative) is taken as a log of no records, and
// closing a log of no records deletes it: the user's QSOs, header and trailing
// block would be gone. A log that exists is never removed by an update.
TEST_F(LogFileUpdateTest, UserLogWithADamagedCountIsNotDeletedByAWriteBack) {
    const std::string path = LogBuilder()
                                 .Add("VP8XYZ", 24, 901, 10)
                                 .Add("JA1AAA", 24, 901, 20)
                                 .Add("VP8XYZ", 24, 901, 30)
                                 .Count(-1)
                                 .Tail("TAIL")
                                 .WriteTo(dir.File("user.nvr"));
    const std::string before = ReadWholeFile(path);
    WriteBackMultiplier(path.c_str(), "VP8XYZ", "VP8", "SA");
    ASSERT_TRUE(std::filesystem::exists(path)) << "the user's log was deleted";
    EXPECT_TRUE(ReadWholeFile(path) == before);
}

// The same for a user's log that holds no QSOs yet: its header, user mode
// names and trailing block are the logging program's. Only a file the open
// itself made (a log that was missing) goes again when it is left empty.
TEST_F(LogFileUpdateTest, ExistingUserLogWithoutQsosIsKeptByAnUpdate) {
    const std::string path =
        LogBuilder().Tail("TAIL").ModeName(0, "FT8").WriteTo(dir.File("user.nvr"));
    const std::string before = ReadWholeFile(path);
    {
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        EXPECT_TRUE(log.Close());
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "the user's log was deleted";
    EXPECT_TRUE(ReadWholeFile(path) == before);
}

// GetPath gives the file of the last successful Open: a failed one leaves it.
// The main window deletes the work log's file by this path when it closes.
TEST_F(LogFileUpdateTest, FailedOpenKeepsThePathOfTheLastSuccessfulOne) {
    const std::string good = LogBuilder().Add("JA1AAA", 24, 901, 10).WriteTo(dir.File("good.nvr"));
    dir.Write("bad.nvr", std::string(300, 'x'));
    CLogFile log;
    ASSERT_TRUE(log.Open(good.c_str(), false));
    EXPECT_FALSE(log.Open(dir.File("bad.nvr").c_str(), false));
    EXPECT_EQ(log.GetPath(), good);
}

// A log given a presenter tells its failures there, not to the one installed
// for the program.
TEST_F(LogFileUpdateTest, FailureIsToldToThePresenterTheLogWasGiven) {
    dir.Write("bad.nvr", std::string(300, 'x'));
    FakePresenter own;
    CLogFile log(&own);
    EXPECT_FALSE(log.Open(dir.File("bad.nvr").c_str(), false));
    ASSERT_EQ(own.Boxes.size(), 1u);
    EXPECT_EQ(own.Boxes[0].Kind, BoxKind::Error);
    EXPECT_TRUE(boxes.Boxes.empty());
}

} // namespace
