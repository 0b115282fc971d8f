// SPDX-License-Identifier: GPL-3.0-or-later
// What korvant-cli tells on standard error at start-up about a settings file
// or a prefix table it cannot use.
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"

namespace {

// Runs korvant-cli inside the test process on a temporary folder and checks its exit status and
// what it writes to Err. SetUp copies the sample log into the folder, a test adds the unusable
// file, and Run then passes that folder and the log.
class CliStartupTest : public ::testing::Test {
  protected:
    // The table is global, so entries loaded by one run would otherwise reach the next test.
    void TearDown() override { DxccTable.ClearTable(); }
    int Run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--folder", Dir.path(), "--language", "en"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(Log);
        return RunCli(args, "/nonexistent/", Out, Err);
    }
    void SetUp() override {
        Log = Dir.File("sample.nvr");
        TempDir::WriteFile(Log, TempDir::ReadFile(KORVANT_SOURCE_DIR "/samples/sample.nvr"));
    }

    ScopedGlobals Globals;
    TempDir Dir;
    std::string Log;
    std::ostringstream Out, Err;
};

} // namespace

TEST_F(CliStartupTest, SettingsFileThatCannotBeReadIsTold) {
    // A folder in the file's place cannot be read as a file, whatever rights the user has.
    ASSERT_EQ(mkdir(Dir.File("KORVANT.ini").c_str(), 0755), 0);
    Dir.Write("ARRL.DX", "JA;JA;Japan;AS\n");
    // No --call is given, so the callsign is missing as well and the run ends with status 2.
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(Err.str().find("Cannot read KORVANT.INI: it is a folder."), std::string::npos)
        << Err.str();
    EXPECT_NE(Err.str().find("no station callsign is set"), std::string::npos) << Err.str();
}

TEST_F(CliStartupTest, PrefixTableWithoutEntriesIsTold) {
    Dir.Write("ARRL.DX", "! table\rJA;JA;Japan;AS\rW;K,W;United States;NA\r");
    // With a callsign given, the empty table is told but does not fail the run.
    EXPECT_EQ(Run({"--call", "JA1ZZZ"}), 0) << Err.str();
    EXPECT_NE(Err.str().find("'ARRL.DX' holds no DXCC entry"), std::string::npos) << Err.str();
}
