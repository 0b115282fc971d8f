// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-cli's --cabrillo and --period, run in-process on a small log.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "common/FileOps.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"

namespace {

// Runs korvant-cli's RunCli inside the test on a log of six QSOs and checks the exit status, both
// output streams and the files left behind. The fixture puts a country table in one temporary
// folder and the log in another, and Run adds the folder, call and language before each test's own
// arguments. The tests expect status 0 for success, 2 for a refused command line and 1 for a file
// that cannot be written. File operations go through a replaceable object, which lets one test
// make the disk fail.
class NoPauseOps : public CPosixFileOps {
  public:
    // Waits end at once, so tests of failing files do not take real time; everything else goes to
    // the real file operations.
    void Pause(int) override {}
};

// The status starts at -1, which none of the tests expects.
struct CliRun {
    int Status = -1;
    std::string Out, Err;
};

// Times are Japan time, the year has two digits and the date is month times 100 plus day, so 1125
// is 25 November. Band 6 comes out as 14 and band 4 as 7000 in the outputs below. The received
// text is the report followed by the age; "599" alone lacks the age and makes the QSO invalid.
QSOREC Rtty(const char* call, uint8_t year, uint16_t date, int hour, int minute, uint8_t band,
            const char* rcvd = "59960") {
    QSOREC rec = MakeQso(call, year, date, TimeOf(hour, minute), ModeRtty, band);
    rec.setSent("59945");
    rec.setRcvd(rcvd);
    rec.setOPT2("AS");
    return rec;
}

// The search goes on one character after each find, so overlapping finds count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class CliCabrilloTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Program.Write("ARRL.DX", TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX"));
        // Japan time: 25 and 26 November 2023, and one QSO of the year before.
        LogBuilder log;
        // A year earlier than the rest, so that a period can leave it out by its year alone.
        log.Add(Rtty("JA1AAA", 22, 1125, 21, 0, 6));
        log.Add(Rtty("JA2BBB", 23, 1125, 21, 0, 6));       // 12:00 UTC
        log.Add(Rtty("JA2BBB", 23, 1125, 21, 5, 6));       // duplicate
        log.Add(Rtty("JA3CCC", 23, 1126, 3, 0, 4));        // 18:00 UTC
        log.Add(Rtty("JA4DDD", 23, 1126, 3, 1, 4));        // 18:01 UTC
        log.Add(Rtty("JA5EEE", 23, 1126, 8, 0, 8, "599")); // invalid exchange
        LogPath = log.WriteTo(Logs.File("ja1zzz.nvr"));
    }

    // Every call gets fresh streams, while the program folder keeps what earlier runs in the same
    // test wrote.
    CliRun Run(std::vector<std::string> extra) {
        std::vector<std::string> args{"--folder", Program.path(), "--call",
                                      "JA1ZZZ",   "--language",   "en"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        CliRun r;
        r.Status = RunCli(args, Program.path(), out, err);
        r.Out = out.str();
        r.Err = err.str();
        return r;
    }

    ScopedGlobals Globals; // korvant-cli sets the program folder, the language, the settings
    TempDir Program, Logs;
    std::string LogPath;
    // Declared before UseOps, which holds its address: members are destroyed in reverse order, so
    // the object outlives its user.
    NoPauseOps Ops;
    ScopedFileOps UseOps{&Ops};
};

} // namespace

TEST_F(CliCabrilloTest, CabrilloLogIsWrittenInTheSameRun) {
    CliRun r = Run({"--cabrillo", Logs.File("entry.log"), LogPath});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::string cabrillo = Logs.Read("entry.log");
    // A reverse search limited to position 0 finds the text only at the very start.
    EXPECT_EQ(cabrillo.rfind("START-OF-LOG: 3.0\r\nCONTEST: BELKO-RTTY\r\nCALLSIGN: JA1ZZZ\r\n", 0),
              0u)
        << cabrillo;
    // Every QSO of the work log, the duplicate and the invalid one included.
    EXPECT_EQ(Count(cabrillo, "\r\nQSO: "), 6u);
    // The duplicate is logged as well, though it earns nothing: four of the six QSOs count, at 2
    // points each, which with 4 multipliers makes the 8 x 4 = 32 below.
    EXPECT_EQ(Count(cabrillo, " JA2BBB "), 2u);
    // The invalid exchange lacks the age: its column holds the placeholder.
    EXPECT_NE(cabrillo.find(" JA5EEE        599 -\r\n"), std::string::npos) << cabrillo;
    // The score the warnings total names.
    EXPECT_NE(r.Out.find("Total\t8 x 4 = 32"), std::string::npos) << r.Out;
    EXPECT_NE(cabrillo.find("\r\nCLAIMED-SCORE: 32\r\n"), std::string::npos);
    // END-OF-LOG: is 11 characters and CR LF two more, so nothing may follow it.
    EXPECT_EQ(cabrillo.substr(cabrillo.size() - 13), "END-OF-LOG:\r\n");
}

// The period is in UTC and its end minute still belongs to it: 18:00 stays, 18:01 is out. Also out
// are the QSO of 2022 and the one at 08:00 on the 26th in Japan, which is 23:00 UTC on the 25th.
// That makes the three in the warning.
TEST_F(CliCabrilloTest, PeriodLeavesOtherTimesOutAndSaysHowMany) {
    CliRun r = Run({"--period", "2023-11-25 12:00", "2023-11-25 18:00", "--cabrillo",
                    Logs.File("entry.log"), LogPath});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The whole text before the sheet's line is compared, so the invalid QSO, being out of the
    // period, must bring no warning of its own. Two QSOs are left to score: 4 points x 2
    // multipliers = 8.
    EXPECT_EQ(r.Out.substr(0, r.Out.find("Log sheet: ")),
              "2    11/25 1205Z    14 JA2BBB        59945   59960   : *DUP*\n"
              "Warning\tDUP(1)\tOut of period(3)\t\n\nTotal\t4 x 2 = 8\n");
    std::string cabrillo = Logs.Read("entry.log");
    // JA2BBB twice and JA3CCC.
    EXPECT_EQ(Count(cabrillo, "\r\nQSO: "), 3u);
    EXPECT_EQ(cabrillo.find("JA1AAA"), std::string::npos);
    // 03:00 on the 26th in Japan is written as 18:00 UTC on the day before.
    EXPECT_NE(cabrillo.find("QSO:  7000 RY 2023-11-25 1800 JA1ZZZ"), std::string::npos) << cabrillo;
}

TEST_F(CliCabrilloTest, PeriodOfTheSettingsFileAndItsOverride) {
    Program.Write("KORVANT.ini", "[Options]\r\nPeriodStart=2023-11-25 00:00\r\n"
                                 "PeriodEnd=2023-11-26 23:59\r\n");
    CliRun r = Run({LogPath});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Only the QSO of 2022 lies outside the two days set in the file.
    EXPECT_NE(r.Out.find("Out of period(1)\t"), std::string::npos) << r.Out;

    // Empty texts set no limit: every year counts again.
    r = Run({"--period", "", "", LogPath});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("Out of period"), std::string::npos) << r.Out;
    // A period given on the command line holds for that run and is not written back to the
    // settings file.
    EXPECT_EQ(Program.Read("KORVANT.ini"), "[Options]\r\nPeriodStart=2023-11-25 00:00\r\n"
                                           "PeriodEnd=2023-11-26 23:59\r\n");
}

TEST_F(CliCabrilloTest, BadPeriodOrCabrilloIsAUsageError) {
    const std::vector<std::vector<std::string>> cases = {
        {"--period", "2023-11-25 00:00"},
        {"--period", "2023-11-25", "2023-11-26 23:59"},
        {"--period", "2023-11-25 00:00", "2023-02-30 00:00"},
        {"--period", "2023-11-26 00:00", "2023-11-25 23:59"}, // ends before it starts
        {"--period", "2023-11-25 00:00", "tomorrow"},
        {"--cabrillo"},
        {"--cabrillo", ""},
        {"--period=2023-11-25 00:00", "2023-11-26 23:59"},
    };
    // Each row is copied because the log's path is added to it.
    for (auto args : cases) {
        SCOPED_TRACE(args.back());
        // In the rows that are an argument short, the path takes the empty place: after a lone
        // --period START it is read as the end time, and after a lone --cabrillo it is the FILE,
        // which leaves no log to read.
        args.push_back(LogPath);
        CliRun r = Run(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("korvant-cli: ", 0), 0u) << r.Err;
    }
    // None of the rows got as far as writing a log sheet.
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
}

// The same path is input and output here; the run must refuse it and leave the log byte for byte
// as it was.
TEST_F(CliCabrilloTest, CabrilloNeverReplacesTheLog) {
    const std::string before = TempDir::ReadFile(LogPath);
    CliRun r = Run({"--cabrillo", LogPath, LogPath});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("Cabrillo"), std::string::npos) << r.Err;
    EXPECT_EQ(TempDir::ReadFile(LogPath), before);
}

// Each log replaces its file: the ADIF and the Cabrillo log of one run in one
// file would leave only the one written last.
TEST_F(CliCabrilloTest, AdifAndCabrilloLogsAreNeverOneFile) {
    // The cases cover a file that does not exist yet, the same file spelled in another way, and
    // one that is already there.
    Logs.Write("there.log", "kept");
    const struct {
        std::string Adif, Cabrillo;
    } cases[] = {
        {Logs.File("entry.log"), Logs.File("entry.log")},
        {Logs.File("entry.log"), Logs.File("./entry.log")},
        {Logs.File("there.log"), Logs.File("there.log")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cabrillo);
        CliRun r = Run({"--adif", c.Adif, "--cabrillo", c.Cabrillo, LogPath});
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("the ADIF FILE and the Cabrillo FILE must be two files"),
                  std::string::npos)
            << r.Err;
    }
    // The refusal comes before either log is written.
    EXPECT_FALSE(Logs.Exists("entry.log"));
    EXPECT_EQ(Logs.Read("there.log"), "kept");
    // Two different names are accepted, so it is the shared file that is refused and not the pair
    // of options.
    EXPECT_EQ(Run({"--adif", Logs.File("entry.adi"), "--cabrillo", Logs.File("entry.log"), LogPath})
                  .Status,
              0);
}

TEST_F(CliCabrilloTest, CabrilloNeverReplacesTheProgramsOwnFiles) {
    if (OnWindows)
        GTEST_SKIP() << "symbolic links need a privilege on Windows that a user does not have";
    Program.Write("KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n");
    // A first run makes the program's own files, so that some of the targets below exist already.
    ASSERT_EQ(Run({LogPath}).Status, 0);
    // Needed so that a path through sub/.. leads back to the program folder.
    std::filesystem::create_directory(Program.File("sub"));
    std::filesystem::create_symlink(Program.File("KORVANT.ini"), Logs.File("settings-link"));
    // Maps names to contents for the regular files directly in the program folder; what lies in
    // sub is not looked at.
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(Program.path()))
            if (e.is_regular_file())
                files[e.path().filename().string()] = TempDir::ReadFile(e.path().string());
        return files;
    };
    const auto before = snapshot();
    // Makes sure the first run really left its files; without them the comparisons would prove
    // little.
    ASSERT_EQ(before.count("JA1ZZZ.sum"), 1u);
    // There already, or made by the run (the work log, a check list that is
    // not due this time), by any name that reaches them.
    const std::string targets[] = {Program.File("KORVANT.ini"),       Program.File("JA1ZZZ.sum"),
                                   Program.File("sub/../JA1ZZZ.txt"), Program.File("BELKO.$$$"),
                                   Program.File("JA1ZZZ.chk"),        Program.File("ARRL.DX"),
                                   Program.File("KORVANT.lock"),      Logs.File("settings-link")};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        CliRun r = Run({"--cabrillo", target, LogPath});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.rfind("korvant-cli: ", 0), 0u) << r.Err;
        // The message has to name the target as it was typed, not the file it leads to.
        EXPECT_NE(r.Err.find(target), std::string::npos) << r.Err;
        // Catches changed contents as well as files added or removed by the refused run.
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    }
    // Next to them, any other name is fine.
    EXPECT_EQ(Run({"--cabrillo", Program.File("sub/JA1ZZZ.sum"), LogPath}).Status, 0);
}

// The disk takes the work log's header but none of its records.
class WorkLogRecordsFail : public NoPauseOps {
  public:
    // Remembers the work log's handle, since WriteAt is told the handle but not the name.
    FileHandle OpenFile(const char* path, FileAccess access) override {
        FileHandle h = NoPauseOps::OpenFile(path, access);
        if (std::string(path).ends_with("BELKO.$$$"))
            WorkHandle = h;
        return h;
    }
    int64_t WriteAt(FileHandle handle, const void* buffer, size_t length, int64_t offset) override {
        // Writes that start in the first 256 bytes, the header, go through; any later one on this
        // handle reports failure with -1. Other files are written as usual.
        if (handle == WorkHandle && offset >= 256)
            return -1;
        return NoPauseOps::WriteAt(handle, buffer, length, offset);
    }
    // Matches no opened file until the work log has been opened.
    FileHandle WorkHandle = NoFile;
};

TEST_F(CliCabrilloTest, WorkLogThatCannotBeWrittenFailsTheRun) {
    WorkLogRecordsFail failing;
    // Takes the place of the fixture's file operations for this test. It is declared after the
    // object it points to, so it goes first at the end.
    ScopedFileOps use(&failing);
    CliRun r = Run({"--keep-work-log", LogPath});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Could not update '" + Program.File("BELKO.$$$") + "'"), std::string::npos)
        << r.Err;
}

TEST_F(CliCabrilloTest, CabrilloThatCannotBeWrittenFailsTheRun) {
    // The folder "missing" is never made, so the file cannot be created. The arguments themselves
    // are in order, hence status 1 and not 2.
    const std::string path = Logs.File("missing/entry.log");
    CliRun r = Run({"--cabrillo", path, LogPath});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(path), std::string::npos) << r.Err;
    // The reports are written all the same.
    EXPECT_TRUE(Program.Exists("JA1ZZZ.sum"));
    EXPECT_FALSE(r.Out.empty());
}

TEST_F(CliCabrilloTest, CabrilloNameTooLongIsSaid) {
    // 304 characters in a single name, more than the 255 that common file systems allow.
    const std::string path = Logs.File(std::string(300, 'e') + ".log");
    CliRun r = Run({"--cabrillo", path, LogPath});
    EXPECT_EQ(r.Status, 1);
    // The message is compared to its line end, with the full path in it, so neither may be cut
    // short.
    EXPECT_NE(r.Err.find("Error: '" + path +
                         "' is a name too long for the file system (fail to "
                         "update).\n"),
              std::string::npos)
        << r.Err;
}

TEST_F(CliCabrilloTest, HelpNamesTheNewOptions) {
    // Calls RunCli directly because Run would add the folder, call and language; --help has to
    // succeed alone, without a log.
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--help"}, Program.path(), out, err), 0);
    EXPECT_NE(out.str().find("--period START END"), std::string::npos);
    EXPECT_NE(out.str().find("--cabrillo FILE"), std::string::npos);
}
