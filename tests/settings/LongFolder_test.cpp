// SPDX-License-Identifier: GPL-3.0-or-later
// A program folder and a log far deeper than 128 bytes: the command-line run
// reads the settings and the prefix table there and writes its files there.
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"

namespace {

// Builds nested folders until the path has at least the given length and returns the deepest one.
// Each of the first ten levels adds 7 + 60 + 1 = 68 characters ("level0-", the x's, the slash), so
// the result can pass the requested length by part of a level. The names are appended straight to
// dir.path(), which therefore has to end with a slash.
std::string MakeDeepFolder(const TempDir& dir, size_t length) {
    std::string deep = dir.path();
    for (int i = 0; deep.size() < length; ++i) {
        deep += "level" + std::to_string(i) + "-" + std::string(60, 'x') + "/";
        // mkdir creates just the last component of a path, so every level is made before the next
        // is added.
        EXPECT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
    }
    return deep;
}

} // namespace

TEST(LongFolder, CommandLineRunWorksInADeepProgramFolder) {
    if (OnWindows)
        GTEST_SKIP() << "the test makes and reads its folders with the C run-time, which stops at "
                        "260 characters on Windows (WindowsFiles_win.cpp runs a deep folder there)";
    ScopedGlobals globals;
    TempDir dir;
    const std::string program = MakeDeepFolder(dir, 900);
    TempDir::WriteFile(program + "ARRL.DX", TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX"));
    // The call sign in this file names the reports checked below, JA1ZZZ.txt and its companions.
    TempDir::WriteFile(program + "KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n");
    const std::string log = program + "sample.nvr";
    TempDir::WriteFile(log, TempDir::ReadFile(KORVANT_SOURCE_DIR "/samples/sample.nvr"));

    std::ostringstream out, err;
    // The folder given with --folder has to win over "/nonexistent/", as the ProgramFolder check
    // below confirms.
    const int status =
        RunCli({"--folder", program, "--language", "en", log}, "/nonexistent/", out, err);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str().find("was not found"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("Cannot"), std::string::npos) << err.str();
    EXPECT_GT(DxccTable.GetEntityCount(), 0);
    EXPECT_EQ(std::string(ProgramFolder), program);
    EXPECT_EQ(std::string(LogFolder), program);
    for (const char* report : {"JA1ZZZ.txt", "JA1ZZZ.sum", "JA1ZZZ.ana"}) {
        struct stat st;
        EXPECT_EQ(stat((program + report).c_str(), &st), 0) << report;
    }
    EXPECT_NE(TempDir::ReadFile(program + "JA1ZZZ.sum").find("JA1ZZZ"), std::string::npos);
    // The table is global and outlives this test, so it is emptied here for the tests that follow.
    DxccTable.ClearTable();
}
