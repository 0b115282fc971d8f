// SPDX-License-Identifier: GPL-3.0-or-later
// The report file writer: CR LF line ends, all-or-nothing replacement.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include <filesystem>

#include "reports/ReportFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

namespace {

// Takes CReportFile through create, write and commit in a temporary folder, then checks the file's
// bytes, the names left in the folder and the error boxes shown. The rule behind most tests is
// that the target keeps its old content until Commit or Install succeeds, and that a dropped or
// failed report leaves no extra file behind. Boxes collects the messages through the presenter set
// for the fixture's lifetime.
class ReportFileTest : public ::testing::Test {
  protected:
    // The expected messages are compared word for word in English, so the language is set before
    // each test.
    void SetUp() override { Language = 1; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir.path()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting makes the comparison with a fixed list
        // reliable.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir Dir;
    FakePresenter Boxes;
    // Declared after Boxes, so it is destroyed first and does not outlive the object it points to.
    ScopedPresenter Presenter{&Boxes};
};

} // namespace

TEST_F(ReportFileTest, LineFeedsBecomeCrLfAndOtherBytesPass) {
    CReportFile f;
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    f.Print("%s %u\n", "a", 1u);
    // A line feed gets its CR even when one already stands before it, so "x\r\ny" comes out as
    // "x\r\r\ny".
    f.Write("\n\nx\r\ny");
    f.Write("");
    f.Print("%s", std::string(3000, 'z').c_str()); // longer than any line buffer
    // The explicit length keeps the zero byte; as a plain C string the text would end before it.
    f.Write(std::string_view("\x83\x5c\0q\n", 5));
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(Dir.Read("r.txt"), "a 1\r\n\r\n\r\nx\r\r\ny" + std::string(3000, 'z') +
                                     std::string("\x83\x5c\0q\r\n", 6));
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
}

// Parts whose sizes are known ahead, written at their places from threads of
// their own while Write fills the beginning, make the report the text would
// make written in order; FileSize is the size Write gives a text.
TEST_F(ReportFileTest, PartsWrittenAtTheirPlacesMakeTheWholeReport) {
    const std::string texts[] = {"head\nline\n", std::string(70000, 'a') + "\n\n",
                                 "\r\n\x83\x5c\n" + std::string(3, '\0'), "", "last"};
    std::string whole;
    uint64_t at[5];
    for (int k = 0; k < 5; ++k) {
        // Places count file bytes, after CR has been added: the first text has 10 bytes but takes
        // 12, so the second starts at 12. The empty text takes none, so the last two places are
        // equal.
        at[k] = whole.size();
        CReportFile::AppendFileText(whole, texts[k]);
        EXPECT_EQ(whole.size() - at[k], CReportFile::FileSize(texts[k])) << k;
    }
    CReportFile f;
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    std::vector<std::thread> parts;
    // Started from the last part backwards, so a part may be written beyond the current end of the
    // file. k is captured by value because the loop goes on changing it.
    for (int k = 4; k >= 1; --k)
        parts.emplace_back([&, k] {
            std::string bytes;
            // WriteAt puts bytes down as they are, so the line ends have to be converted first.
            CReportFile::AppendFileText(bytes, texts[k]);
            f.WriteAt(at[k], bytes);
        });
    f.Write(texts[0]);
    // Size counts what Write took, 12 bytes here, however far the other threads have got.
    EXPECT_EQ(f.Size(), at[1]);
    // Every part must be down before Commit puts the file in place; the threads also use locals of
    // this test by reference.
    for (std::thread& part : parts)
        part.join();
    ASSERT_TRUE(f.Commit());
    EXPECT_TRUE(Dir.Read("r.txt") == whole);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ReportFileTest, TargetKeepsItsContentUntilCommit) {
    Dir.Write("r.txt", "old");
    {
        CReportFile f;
        ASSERT_TRUE(f.Create(Dir.File("r.txt")));
        f.Write("new\n");
        EXPECT_EQ(Dir.Read("r.txt"), "old");
        // Ends without Commit: the report is dropped.
    }
    EXPECT_EQ(Dir.Read("r.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});

    CReportFile f;
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    f.Write("new\n");
    f.Discard();
    // After Discard there is nothing left to commit, yet the same object can be given a new report
    // with Create.
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(Dir.Read("r.txt"), "old");
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    f.Write("new\n");
    EXPECT_TRUE(f.Commit());
    EXPECT_EQ(Dir.Read("r.txt"), "new\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
}

TEST_F(ReportFileTest, LeftoverTemporaryFileOfOthersIsNotUsed) {
    Dir.Write("r.txt.~0", "someone else's");
    CReportFile f;
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    f.Write("mine\n");
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(Dir.Read("r.txt.~0"), "someone else's");
    EXPECT_EQ(Dir.Read("r.txt"), "mine\r\n");
}

// ---- Failures ---------------------------------------------------------------

TEST_F(ReportFileTest, MissingFolderIsReportedAtCreate) {
    CReportFile f;
    std::string path = Dir.File("missing/r.txt");
    EXPECT_FALSE(f.Create(path));
    EXPECT_FALSE(f.IsOpen());
    // Writing without an open file does nothing, and neither this nor the failed Commit adds a
    // second box.
    f.Write("ignored\n");
    EXPECT_FALSE(f.Commit());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + path + "'");
}

TEST_F(ReportFileTest, ReadOnlyTargetIsNotReplaced) {
    Dir.Write("r.txt", "kept");
    // On POSIX, renaming over a read-only file succeeds if the folder is writable, so Create has
    // to look at the target's own permission.
    ASSERT_EQ(chmod(Dir.File("r.txt").c_str(), 0444), 0);
    CReportFile f;
    EXPECT_FALSE(f.Create(Dir.File("r.txt")));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "'" + Dir.File("r.txt") + "' is read-only (fail to update).");
    EXPECT_EQ(Dir.Read("r.txt"), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
}

TEST_F(ReportFileTest, FolderAtTheTargetIsFoundBeforeWriting) {
    // Writing elsewhere first would succeed and only the final replacement would fail, so the
    // folder has to be noticed in Create.
    std::filesystem::create_directory(Dir.File("r.txt"));
    CReportFile f;
    EXPECT_FALSE(f.Create(Dir.File("r.txt")));
    EXPECT_FALSE(f.IsOpen());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + Dir.File("r.txt") + "'");
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
    EXPECT_TRUE(std::filesystem::is_directory(Dir.File("r.txt")));
}

TEST_F(ReportFileTest, FinishedReportWaitsForInstallOrGoesWithTheObject) {
    Dir.Write("r.txt", "old");
    {
        CReportFile f;
        ASSERT_TRUE(f.Create(Dir.File("r.txt")));
        f.Write("new\n");
        // Finish completes the report but leaves the target alone; without Install, the destructor
        // removes the finished file.
        ASSERT_TRUE(f.Finish());
        EXPECT_EQ(Dir.Read("r.txt"), "old");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
    CReportFile f;
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    f.Write("new\n");
    ASSERT_TRUE(f.Finish());
    EXPECT_TRUE(f.Install());
    // A report can be installed only once; the second call returns false without showing a box.
    EXPECT_FALSE(f.Install());
    EXPECT_EQ(Dir.Read("r.txt"), "new\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ReportFileTest, FailedWriteKeepsThePreviousReport) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no limit of a process's file size (setrlimit)";
    Dir.Write("r.txt", "old");
    CReportFile f;
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    // The disk "fills up" after 1000 bytes of any file this process writes.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised back without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 100 lines of 62 file bytes make 6200, well over the limit. Print's result is not looked at:
    // the failure has to show in Commit.
    for (int i = 0; i < 100; ++i)
        f.Print("%s\n", std::string(60, 'x').c_str());
    bool committed = f.Commit();
    // So does a part written at its place beyond the limit.
    ASSERT_TRUE(f.Create(Dir.File("r.txt")));
    f.Write("start\n");
    // The 7 bytes of the start fit under the limit, so only this part can make Commit fail.
    f.WriteAt(5000, "end\r\n");
    const bool placed = f.Commit();
    // The limit holds for the whole process, so it is lifted before the results are checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(committed);
    EXPECT_FALSE(placed);
    // One box for each of the two failed reports, however many of its writes failed.
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + Dir.File("r.txt") + "'");
    EXPECT_EQ(Boxes.Boxes[1].Text, Boxes.Boxes[0].Text);
    EXPECT_EQ(Dir.Read("r.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"r.txt"});
}
