// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-cli run as a process on a small fixture log: its four reports
// against the expected files in tests/data/cli, its output streams, exit
// status, and what it leaves behind.
//
// KORVANT_UPDATE_GOLDEN=1 writes the actual reports over the expected files
// (review the difference before committing it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/Cli.h"
#include "logdata/FileLock.h"
#include "support/Golden.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// Runs korvant-cli end to end and checks its exit status, both output streams and the files it
// leaves. Calls to the helper RunCli start the built binary in a child process and read its
// streams back from files; calls to ::RunCli enter the program in this process, where a test can
// install its own file operations or try many cases cheaply. CliTest prepares a program folder
// with the prefix table and writes a generated log, and the tests then add settings, options or
// obstacles before the run. ExpectGolden compares reports with stored files or, in update mode,
// replaces those.
const std::string CliPath = KORVANT_BUILD_DIR "/korvant-cli";
const std::string GoldenDir = KORVANT_TEST_DATA "/cli/";

// The status stays -1 when the fork or the wait fails or a signal ends the child, so it cannot be
// mistaken for the exit codes 0, 1 and 2 that the tests expect.
struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs korvant-cli with args and exactly the environment given; its standard
// output goes to stdoutPath when one is given (then out stays empty).
RunResult RunCli(const std::vector<std::string>& args, const TempDir& scratch,
                 const std::vector<std::string>& env = {"LANG=C"},
                 const std::string& stdoutPath = "") {
    // With a path such as /dev/full the child writes straight to it; otherwise the output is
    // captured in the scratch folder, where a later run with the same scratch folder overwrites
    // it.
    std::string outPath = stdoutPath.empty() ? scratch.File("stdout") : stdoutPath,
                errPath = scratch.File("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit ends the child without running the exit handlers or flushing the stream buffers it
        // copied from the test process. 127 is a status that no test expects, so a failed set-up
        // shows up as a failure.
        if (out < 0 || err < 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        // The first entry is the program's own path, as a C program expects. The pointers refer to
        // strings owned by CliPath, args and env, which outlive the execve call; the casts are
        // there only because execve takes non-const pointers.
        std::vector<char*> argv{const_cast<char*>(CliPath.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The child gets this list instead of the environment of the test process, so a locale set
        // on the machine cannot change the language of the messages. With the default list it sees
        // LANG=C and nothing else.
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // execve returns only when it fails, so the line after it is reached only if the binary
        // could not be started.
        execve(CliPath.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    RunResult result;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    // The files are read after the wait, when the child has written all it will write. A path
    // given by the caller is not read back: /dev/full, for one, yields zero bytes without end.
    if (stdoutPath.empty())
        result.out = TempDir::ReadFile(outPath);
    result.err = TempDir::ReadFile(errPath);
    return result;
}

// The ASSERT below leaves only this function, so a calling test goes on and checks its remaining
// reports too. The emptiness check comes before the update branch, so that a run which produced
// nothing cannot overwrite an expected file with an empty one.
void ExpectGolden(const std::string& actualPath, const std::string& goldenName) {
    SCOPED_TRACE(goldenName);
    std::string actual = TempDir::ReadFile(actualPath);
    ASSERT_FALSE(actual.empty()) << actualPath << " is missing or empty";
    if (UpdateGoldenRequested()) {
        TempDir::WriteFile(GoldenDir + goldenName, actual);
        return;
    }
    std::string expected = TempDir::ReadFile(GoldenDir + goldenName);
    // Comparing inside EXPECT_TRUE keeps the failure message down to the first difference;
    // EXPECT_EQ would print both reports whole.
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);
}

// Band codes as they are passed to MakeQso. FixtureLog also uses the code 3, written as a bare
// number, for its 3.8 MHz QSO.
enum : uint8_t { B80 = 2, B40 = 4, B20 = 6, B15 = 8, B10 = 10 };

// The date is month times 100 plus day, with the year fixed at 24: 106 is 6 January 2024. An
// exchange is the report followed directly by the number, so "59945" is 599 and 45, and a bare
// "599" has no number.
QSOREC Qso(const char* call, uint16_t date, int hour, int minute, uint8_t band, const char* rcvd,
           const char* opt1 = "", const char* opt2 = "", const char* sent = "59945",
           uint8_t mode = ModeRtty) {
    QSOREC rec = MakeQso(call, 24, date, TimeOf(hour, minute), mode, band);
    rec.setSent(sent);
    rec.setRcvd(rcvd);
    rec.setOPT1(opt1);
    rec.setOPT2(opt2);
    return rec;
}

// The station JA1ZZZ on the contest weekend, times in Japan time, a little
// out of order as typed in.
LogBuilder FixtureLog() {
    // The 18 QSOs each add a case that the tests rely on, and the tests of the kept work log
    // expect 14 records from them. The last one, 02:00 on the 7th, is added after QSOs from 08:30
    // and later that day, so the order of adding is not the order of time. A QSO added or changed
    // here alters the golden files and those counts.
    LogBuilder log;
    log.Add(Qso("JA1AAA", 106, 9, 5, B20, "59960", "JA", "AS"));
    log.Add(Qso("W1AW", 106, 9, 10, B20, "59970", "", "NA"));
    log.Add(Qso("DL1ABC", 106, 9, 20, B20, "59935", "DL", "EU"));
    log.Add(Qso("JA1AAA", 106, 9, 30, B20, "59961", "JA", "AS"));          // duplicate on 20 m
    log.Add(Qso("JA2BBB", 106, 10, 0, B20, "599", "JA", "AS"));            // no age received
    log.Add(Qso("JA2BBB", 106, 10, 5, B20, "59950", "JA", "AS"));          // the repeat is valid
    log.Add(Qso("JA3CCC", 106, 10, 10, B20, "59955", "", "", "59945", 1)); // CW
    log.Add(Qso("JA1AAA", 106, 20, 0, B40, "59960", "JA", "AS"));          // same station, 40 m
    log.Add(Qso("VE3XYZ", 106, 20, 10, B40, "5998", "VE", "NA"));
    log.Add(Qso("JA4DDD", 106, 20, 20, 3, "59944", "JA", "AS"));   // 3.8 MHz
    log.Add(Qso("ja1zzz", 106, 20, 30, B40, "59945", "JA", "AS")); // own call
    log.Add(Qso("W1AW/4", 107, 8, 30, B80, "599045", "W", "NA"));
    log.Add(Qso("KH0/JA1ABC", 107, 10, 0, B15, "59933", "KH0", "AS"));
    log.Add(Qso("JA1ABC/3", 107, 12, 0, B15, "599100", "JA", "AS"));
    log.Add(Qso("5B4AAA", 107, 12, 30, B10, "59966")); // unknown entity
    log.Add(Qso("JD1ABC", 107, 13, 0, B10, "59977", "JD1", "AS"));
    log.Add(Qso("JA5EEE", 107, 13, 10, B10, "59940", "JA", "AS", "599")); // exchange not sent
    log.Add(Qso("VK2AB", 107, 2, 0, B40, "59941", "VK", "OC"));           // typed in late
    return log;
}

// The doubled backslashes put the characters \r\n themselves into the file, so the two equipment
// lines stay one quoted value on one line. CheckOver200=0 is what makes the run write the check
// list for bands with fewer than 200 QSOs.
const char* const FixtureIni =
    "[Language]\r\nEnglish=1\r\n"
    "[Define]\r\nCall=JA1ZZZ\r\nClass=Single-Op.\r\nName=Taro Yamada\r\n"
    "Mail=ja1zzz@example.jp\r\nEquipments=\"IC-7300 100W\\r\\nDipole 10m high\"\r\n"
    "[Options]\r\nCheckOver200=0\r\n";

// GoogleTest builds a new object for each test, so the folders start afresh: Program takes the
// settings and reports, Logs the input, Scratch the captured streams. Keeping them apart lets a
// test check what the run left in its program folder.
class CliTest : public ::testing::Test {
  protected:
    // No KORVANT.ini is written here. A test that wants a run to get past the callsign check has
    // to write one or pass --call.
    void SetUp() override {
        Program.Write("ARRL.DX", TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX"));
        LogPath = FixtureLog().WriteTo(Logs.File("ja1zzz.nvr"));
    }

    // Puts --folder in front, so that the run works in this test's own program folder, and keeps
    // the order of the rest. Callers give the log path last; the work log test counts on that when
    // it inserts an option just before it.
    std::vector<std::string> Args(std::vector<std::string> extra) {
        std::vector<std::string> args{"--folder", Program.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    TempDir Program, Logs, Scratch;
    std::string LogPath;
};

TEST_F(CliTest, WritesTheFourReportsOfTheFixture) {
    Program.Write("KORVANT.ini", FixtureIni);
    // Taken before the run, so that the comparison further down shows the input log was only read.
    std::string logBefore = TempDir::ReadFile(LogPath);
    RunResult r = RunCli(Args({LogPath}), Scratch);
    ASSERT_EQ(r.status, 0) << r.err;

    ExpectGolden(Program.File("JA1ZZZ.txt"), "JA1ZZZ.txt");
    ExpectGolden(Program.File("JA1ZZZ.sum"), "JA1ZZZ.sum");
    ExpectGolden(Program.File("JA1ZZZ.chk"), "JA1ZZZ.chk");
    ExpectGolden(Program.File("JA1ZZZ.ana"), "JA1ZZZ.ana");
    // The run ends by naming the four reports; before that, the warnings text.
    const std::string out = Scratch.Read("stdout");
    const std::string paths = "Log sheet: " + Program.File("JA1ZZZ.txt") + "\n" +
                              "Summary sheet: " + Program.File("JA1ZZZ.sum") + "\n" +
                              "Duplicate check file: " + Program.File("JA1ZZZ.chk") + "\n" +
                              "Analysis file: " + Program.File("JA1ZZZ.ana") + "\n";
    // This has to stop the test on failure: were the output shorter than the list of paths, the
    // subtraction below would wrap round. The list is cut off before the golden comparison because
    // it holds the name of the temporary folder, which is not the same from run to run.
    ASSERT_TRUE(out.ends_with(paths)) << out;
    Scratch.Write("warnings", out.substr(0, out.size() - paths.size()));
    ExpectGolden(Scratch.File("warnings"), "stdout.txt");

    EXPECT_EQ(
        r.err,
        "Warning: There are unknown DXCC entities.\nEdit OPT1 field in the log with RUVIK.\n");
    EXPECT_EQ(TempDir::ReadFile(LogPath), logBefore);
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    EXPECT_EQ(Program.Read("KORVANT.ini"), FixtureIni);
}

TEST_F(CliTest, OptionsOverrideTheSettingsFile) {
    Program.Write("KORVANT.ini", FixtureIni);
    // Each option contradicts the settings file or the locale: another call, the check list limit
    // on instead of 0, Japanese instead of English=1 and LANG=C. The call and continent are given
    // in small letters and expected in capitals, in the report names as well.
    RunResult r = RunCli(Args({"--call", "jr7xyz", "--continent", "eu", "--check-over-200", "on",
                               "--language", "ja", LogPath}),
                         Scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    // The unknown-entity warning in Japanese, caption and text in UTF-8.
    EXPECT_EQ(r.err, "警告: 未確定のDXCCエンティティが存在します.\n"
                     "RUVIKを使用しログのOPT1フィールドを修正して下さい.\n");
    std::string summary = Program.Read("JR7XYZ.sum");
    // The heading and its value are searched for as one piece, so that the same letters elsewhere
    // in the summary cannot satisfy the check.
    EXPECT_NE(
        summary.find("[Callsign]-------------------------------------------------\r\nJR7XYZ\r\n"),
        std::string::npos);
    EXPECT_NE(summary.find("[Continent]------------------------------------------------\r\nEU\r\n"),
              std::string::npos);
    // No band has 200 QSOs: no check list.
    EXPECT_FALSE(Program.Exists("JR7XYZ.chk"));
    // The own-call QSO of the fixture now counts.
    EXPECT_NE(Program.Read("JR7XYZ.txt").find("ja1zzz"), std::string::npos);
    EXPECT_EQ(Program.Read("KORVANT.ini"), FixtureIni);
}

TEST_F(CliTest, StandardOutputIsTheWarningsTextWithLfLineEnds) {
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", LogPath}), Scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    // An empty string has no last character to look at, so the test must stop here rather than go
    // on to back().
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_NE(r.out.find("Warning\tDUP(1)\tInvalid(1)\tDXCC Unknown(1)\n\nTotal\t"),
              std::string::npos)
        << r.out;
    // Without a settings file the check list is only for bands of 200 QSOs.
    EXPECT_FALSE(Program.Exists("JA1ZZZ.chk"));
    EXPECT_FALSE(Program.Exists("KORVANT.ini"));
}

TEST_F(CliTest, KeepWorkLogLeavesItClosedInTheFolder) {
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", "--keep-work-log", LogPath}), Scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Program.Exists("BELKO.$$$"));
    LogContents work = ReadLog(Program.File("BELKO.$$$"));
    // The count in the header, the records and the call index must agree; a work log left half
    // finished would differ in at least one of them.
    EXPECT_EQ(work.Head.count(), 14);
    EXPECT_EQ(work.Records.size(), 14u);
    EXPECT_EQ(work.Index.size(), 14u); // closed: the call index was written
}

// A work log that is not kept is never written out: only the header of the
// new file reaches it. A kept one is written whole.
TEST_F(CliTest, WorkLogThatIsNotKeptIsNotWrittenOut) {
    // The run that does not keep the work log goes first: after the other one, a BELKO.$$$ would
    // already lie in the folder when its absence is checked.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-work-log" : "not kept");
        // Run in this process because the count of writes lives in this object, where a child
        // process could not report it.
        CFaultyFileOps ops;
        std::ostringstream out, err;
        std::vector<std::string> args = Args({"--call", "JA1ZZZ", LogPath});
        // end() - 1 is the log path, so the option lands between the callsign and the log.
        if (keep)
            args.insert(args.end() - 1, "--keep-work-log");
        int status;
        {
            // The block ends before the checks, so that reading the work log back does not go
            // through the counting operations. The status is declared outside it to outlast the
            // block.
            ScopedFileOps installed(&ops);
            status = ::RunCli(args, Program.path(), out, err);
        }
        ASSERT_EQ(status, 0) << err.str();
        EXPECT_EQ(Program.Exists("BELKO.$$$"), keep);
        if (keep)
            EXPECT_EQ(ReadLog(Program.File("BELKO.$$$")).Records.size(), 14u);
        else
            EXPECT_EQ(ops.Writes, 1);
    }
}

// Neither --call nor a settings file is given. Status 2 stands for a command line that cannot be
// used, 1 for a run that failed; the message has to name both places where the callsign can be
// set.
TEST_F(CliTest, NoStationCallsignIsAUsageError) {
    RunResult r = RunCli(Args({LogPath}), Scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--call"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("KORVANT.ini"), std::string::npos) << r.err;
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
}

TEST_F(CliTest, UsageErrors) {
    // In order: no arguments, an option without its value, an unknown option, a bad switch value,
    // an unsupported language and two logs. They are passed without Args, so no program folder is
    // named.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--call"},
        {"--bogus", "x.nvr"},
        {"--check-over-200", "maybe", "x.nvr"},
        {"--language", "fr", "x.nvr"},
        {"a.nvr", "b.nvr"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        RunResult r = RunCli(args, Scratch);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("korvant-cli: "), std::string::npos) << r.err;
    }
}

TEST_F(CliTest, HelpPrintsTheUsage) {
    RunResult r = RunCli({"--help"}, Scratch);
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // "starts with". Later tests use the same form.
    EXPECT_EQ(r.out.rfind("Usage: korvant-cli ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--keep-work-log"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, MissingLogFileIsReportedAsAnError) {
    std::string missing = Logs.File("missing.nvr");
    // The command line is in order and only the file is missing, hence status 1 and not 2.
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", missing}), Scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Cannot open '" + missing + "'.\n");
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
}

TEST_F(CliTest, NotALogDataFileIsReportedInTheLocaleLanguage) {
    Logs.Write("notes.nvr", "these are not QSOs");
    // With no --language and no settings file, LANG decides. The expected line has a Japanese
    // caption in front of an English sentence.
    RunResult r =
        RunCli(Args({"--call", "JA1ZZZ", Logs.File("notes.nvr")}), Scratch, {"LANG=ja_JP.UTF-8"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ｴﾗｰ: '" + Logs.File("notes.nvr") + "' is not a correct format.\n");
}

// A FIFO given as the log is refused at once, whatever kind of log it could
// be; a run that waited on it would hang until killed.
TEST_F(CliTest, LogThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = Logs.File("pipe.adi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Should the run wait on the FIFO after all, this lets it go again, late.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", fifo}), Scratch);
    const auto took = std::chrono::steady_clock::now() - start;
    // The join comes before the checks because destroying a running std::thread ends the whole
    // process. The time was taken earlier, so the thread's sleep is not counted in it.
    release.join();
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
}

// The program folder is looked at before the run, so the message names what
// is wrong with it rather than a file that could not be made there.
TEST_F(CliTest, ProgramFolderThatCannotServeIsNamed) {
    Program.Write("notes.txt", "x");
    ASSERT_EQ(mkdir(Program.File("locked").c_str(), 0555), 0);
    // A folder that is missing or is a plain file counts as a wrong command line, status 2, and is
    // named as typed. One that exists but cannot be written is a failed run, status 1, and is
    // named with a slash added: "locked" becomes "locked/".
    const struct {
        std::string Folder;
        int Status;
        std::string Err;
    } cases[] = {
        {Program.File("missing/"), 2,
         "korvant-cli: the program folder '" + Program.File("missing/") + "' does not exist\n"},
        {Program.File("notes.txt"), 2,
         "korvant-cli: the program folder '" + Program.File("notes.txt") + "' is not a folder\n"},
        {Program.File("notes.txt/"), 2,
         "korvant-cli: the program folder '" + Program.File("notes.txt/") + "' is not a folder\n"},
        {Program.File("locked"), 1,
         "Error: The program folder '" + Program.File("locked/") + "' is not writable.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        // The callsign is given so that its absence cannot be the reason for the refusal, which is
        // also why KORVANT.ini must not be mentioned.
        RunResult r = RunCli({"--folder", c.Folder, "--call", "JA1ZZZ", LogPath}, Scratch);
        EXPECT_EQ(r.status, c.Status);
        EXPECT_EQ(r.out, "");
        // Only the start is compared, since further lines may follow the message.
        EXPECT_EQ(r.err.substr(0, c.Err.size()), c.Err) << r.err;
        EXPECT_EQ(r.err.find("KORVANT.ini"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Program.Exists("locked/BELKO.$$$"));
}

TEST_F(CliTest, ContinentAndCallsignAreChecked) {
    const struct {
        const char* Option;
        const char* Value;
    } refused[] = {
        {"--continent", "XX"},           {"--continent", ""},    {"--continent", " AS"},
        {"--continent", "ASIA"},         {"--continent", "as "}, {"--call", ""},
        {"--call", "JA1 ZZZ"},           {"--call", "JA1ZZZ/"},  {"--call", "/JA1ZZZ"},
        {"--call", "JA1ZZZ//P"},         {"--call", "JA1\\ZZZ"}, {"--call", "JA1ZZZ\x83/P"},
        {"--call", "JA1ZZZABCDEFGHIJK"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.Option) + " '" + c.Value + "'");
        std::ostringstream out, err;
        EXPECT_EQ(
            ::RunCli({"--folder", Program.path(), "--call", "JA1ZZZ", c.Option, c.Value, LogPath},
                     Program.path(), out, err),
            2);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().rfind(std::string("korvant-cli: option '") + c.Option + "'", 0), 0u)
            << err.str();
        if (std::string(c.Option) == "--continent") {
            EXPECT_NE(err.str().find("AF AN AS EU NA OC SA"), std::string::npos) << err.str();
        }
    }
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));

    // Accepted in any letter case and stored in capitals; a listener's number
    // names the reports.
    RunResult r = RunCli(Args({"--call", "ja1-12345", "--continent", "aN", LogPath}), Scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Program.Exists("JA1-12345.txt"));
    EXPECT_NE(Program.Read("JA1-12345.sum")
                  .find("[Continent]-----------------------------------"
                        "-------------\r\nAN\r\n"),
              std::string::npos);
}

TEST_F(CliTest, AReportThatCannotBeWrittenFailsTheRun) {
    Program.Write("JA1ZZZ.ana", "an older analysis\r\n");
    SetReadOnly(Program.File("JA1ZZZ.ana"), true);
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", LogPath}), Scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("Error: '" + Program.File("JA1ZZZ.ana") + "' is read-only (fail to update).\n"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Error: The reports were not replaced: the reports of the previous run "
                         "are kept.\n"),
              std::string::npos)
        << r.err;
    // None of the set: the other three are not written either.
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
    EXPECT_FALSE(Program.Exists("JA1ZZZ.sum"));
    EXPECT_EQ(Program.Read("JA1ZZZ.ana"), "an older analysis\r\n");
    // The totals are still printed when the reports cannot be replaced, so output alone is no sign
    // of success; the exit status is.
    EXPECT_FALSE(r.out.empty());
    SetReadOnly(Program.File("JA1ZZZ.ana"), false);
}

// The total and the names of the reports are the run's answer: a standard
// output that cannot take them (a full disk) fails the run.
TEST_F(CliTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
    const struct {
        std::vector<std::string> Args;
        int Status;
    } cases[] = {
        {Args({"--call", "JA1ZZZ", "--language", "en", LogPath}), 1},
        {{"--help"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        // /dev/full can be opened like a file, but each write to it fails as on a full disk. The
        // program can see the failure only if it checks its output stream after writing, and
        // --help has to do so as well.
        RunResult r = RunCli(c.Args, Scratch, {"LANG=C"}, "/dev/full");
        EXPECT_EQ(r.status, c.Status);
        EXPECT_NE(r.err.find("korvant-cli: cannot write the standard output\n"), std::string::npos)
            << r.err;
    }
}

TEST_F(CliTest, SecondRunInTheSameProgramFolderStopsAtOnce) {
    // This test process plays the other run: it holds the program folder.
    CFileLock other;
    // Held across the whole first run. The test must stop if the lock is not obtained, because the
    // run would then find the folder free and prove nothing.
    ASSERT_EQ(other.Lock(Program.File("KORVANT.lock"), true, true, 0), LockResult::Locked);
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", LogPath}), Scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Another KORVANT is working in the program folder '" + Program.path() +
                         "'.\nWait until it has finished (or close it), then try again.\n");
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
    // Once the folder is free, the run goes through and lets it go at its end.
    other.Release();
    r = RunCli(Args({"--call", "JA1ZZZ", LogPath}), Scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    // Getting the lock again shows that the finished run no longer holds it.
    EXPECT_EQ(other.Lock(Program.File("KORVANT.lock"), true, false, 0), LockResult::Locked);
}

TEST_F(CliTest, MissingPrefixTableIsWarnedAndTheRunGoesOn) {
    // SetUp put the table there. Without it the run only warns, and as other warnings may follow,
    // the text is matched at the start of the stream.
    std::remove(Program.File("ARRL.DX").c_str());
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", LogPath}), Scratch);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("Warning: 'ARRL.DX' was not found.\n\nYou cannot use a re-creating DX "
                          "entity function.\nThis is not a problem if you do not need it\n",
                          0),
              0u)
        << r.err;
}

} // namespace

namespace {

TEST_F(CliTest, AKeptWorkLogIsNotTakenAsTheLog) {
    RunResult r = RunCli(Args({"--call", "JA1ZZZ", "--keep-work-log", LogPath}), Scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    // Read between the two runs, so the last check shows that the refused run left the kept work
    // log unchanged, byte for byte.
    std::string work = Program.Read("BELKO.$$$");
    r = RunCli(Args({"--call", "JA1ZZZ", Program.File("BELKO.$$$")}), Scratch);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("work log"), std::string::npos) << r.err;
    EXPECT_EQ(Program.Read("BELKO.$$$"), work);
}

// In-process: the same entry as the program's main.
TEST(CliInProcess, HelpAndUsageErrorsGoToTheirStreams) {
    std::ostringstream out, err;
    // The folder does not exist, so help and the usage error must both be settled before the
    // program folder is needed. The second call gets its own streams, as the first has left the
    // usage text in out.
    EXPECT_EQ(::RunCli({"--help"}, "/nonexistent/", out, err), 0);
    EXPECT_EQ(out.str(), CliUsage());
    EXPECT_EQ(err.str(), "");
    std::ostringstream out2, err2;
    EXPECT_EQ(::RunCli({"--folder"}, "/nonexistent/", out2, err2), 2);
    EXPECT_EQ(out2.str(), "");
    EXPECT_EQ(err2.str(), "korvant-cli: option '--folder' needs a value\n"
                          "Try 'korvant-cli --help' for more information.\n");
}

TEST(CliInProcess, LanguageFromLocale) {
    // 0 is Japanese and 1 English. The first variable that is set and not empty decides, in the
    // order LC_ALL, LC_MESSAGES, LANG: "C" in LC_ALL beats ja_JP in the other two, while two empty
    // strings let LANG=ja through. A value counts as Japanese by its beginning, as "jaXX" shows,
    // and with nothing set the answer is English.
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        int language;
    } cases[] = {
        {nullptr, nullptr, nullptr, 1},       {nullptr, nullptr, "ja_JP.UTF-8", 0},
        {nullptr, nullptr, "en_US.UTF-8", 1}, {nullptr, "ja_JP", "en_US", 0},
        {"C", "ja_JP", "ja_JP", 1},           {"", "", "ja", 0},
        {"ja_JP.eucJP", nullptr, "C", 0},     {nullptr, nullptr, "jaXX", 0},
    };
    // Null means unset, which setenv cannot express. Both branches replace what the previous case
    // left behind, so the cases do not depend on their order.
    auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        put("LC_ALL", c.all);
        put("LC_MESSAGES", c.messages);
        put("LANG", c.lang);
        EXPECT_EQ(LanguageFromLocale(), c.language)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // The environment belongs to the whole test process; without this the values of the last case
    // would reach the tests that run after it.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}

} // namespace
