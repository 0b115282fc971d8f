// SPDX-License-Identifier: GPL-3.0-or-later
// The whole totalization run on a large generated log, against output kept
// from the program before its file access, sorting, multiplier sets and
// prefix table were made fast: the work log (every record, in its order, equal
// times included), the four reports, the warnings text and the messages must
// be the same byte for byte, and the user's log must be left untouched.
//
// The expected output lives in tests/data/identical/. To make it again, run
// this test with KORVANT_WRITE_IDENTICAL=DIR set to the folder that is to take
// the files (review the difference before checking them in).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cli/Cli.h"
#include "common/FileOps.h"
#include "logdata/LogFormat.h"
#include "support/Golden.h"
#include "support/TempDir.h"

namespace {

const std::string GeneratorPath = KORVANT_BUILD_DIR "/make-sample-log";
const std::string ExpectedDir = KORVANT_TEST_DATA "/identical/";
const char* const CallList = "/usr/share/hamradio-files/MASTER.SCP";

// The generated log: a station's year of QSOs with a contest weekend of about
// 3,000 QSOs in it, as a real entrant's log looks.
const std::vector<std::string> GeneratorArgs = {"--records", "24000",  "--contest-fraction",
                                                "0.125",     "--seed", "6"};

const char* const Settings =
    "[Define]\r\nCall=JA1ZZZ\r\nClass=Single-Op.\r\nName=Ichiro Suzuki\r\n"
    "Mail=ja1zzz@example.jp\r\nAge=47\r\nEquipments=\"FT-991A 50W\\r\\nGP antenna\"\r\n";

uint64_t Fnv64(const std::string& bytes, size_t from = 0, size_t length = std::string::npos) {
    uint64_t h = 1469598103934665603ull;
    const size_t end = length == std::string::npos ? bytes.size() : from + length;
    for (size_t i = from; i < end && i < bytes.size(); ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// A log data file as text, one line per record with its sort key, its call
// and a digest of all its bytes, so that a difference shows where it starts.
std::string DescribeLogFile(const std::string& bytes) {
    std::ostringstream out;
    out << "file " << bytes.size() << " bytes " << Hex(Fnv64(bytes)) << "\n";
    if (bytes.size() < HeaderBlockSize)
        return out.str();
    LOGHEAD head;
    std::memcpy(head.raw.data(), bytes.data(), HeaderSize);
    const int32_t count = head.count();
    out << "header count " << count << " index form " << int(head.indexForm()) << " tail "
        << head.tailLength() << " " << Hex(Fnv64(bytes, 0, HeaderBlockSize)) << "\n";
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = HeaderBlockSize + size_t(i) * RecordSize;
        if (at + RecordSize > bytes.size())
            break;
        QSOREC rec;
        std::memcpy(&rec.raw[0], bytes.data() + at, RecordSize);
        char line[96];
        std::snprintf(line, sizeof line, "%6d %02u %04u %05u %-16.16s %s\n", int(i),
                      unsigned(rec.year()), unsigned(rec.date()), unsigned(rec.time()),
                      std::string(rec.call()).c_str(), Hex(Fnv64(bytes, at, RecordSize)).c_str());
        out << line;
    }
    const size_t after = HeaderBlockSize + size_t(count) * RecordSize;
    if (after <= bytes.size())
        out << "after records " << bytes.size() - after << " bytes " << Hex(Fnv64(bytes, after))
            << "\n";
    return out.str();
}

bool Generate(const std::string& output) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(GeneratorPath.c_str())};
        for (const std::string& a : GeneratorArgs)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(const_cast<char*>(output.c_str()));
        argv.push_back(nullptr);
        execv(GeneratorPath.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Records of the work log whose time equals the one before: the sort must
// leave them in the same order as before.
int EqualTimes(const std::string& description) {
    std::istringstream in(description);
    std::string line, previous;
    int equal = 0;
    while (std::getline(in, line)) {
        if (line.size() < 22 || line[6] != ' ')
            continue;
        const std::string key = line.substr(7, 14);
        if (key == previous)
            ++equal;
        previous = key;
    }
    return equal;
}

// The real file system without the wait for a missing file (the work log is
// made afresh by every run here).
class CNoWaitFileOps : public CPosixFileOps {
  public:
    void Pause(int) override {}
};

class IdenticalRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (access(CallList, R_OK) != 0 || access(GeneratorPath.c_str(), X_OK) != 0)
            return;
        Logs = new TempDir;
        LogPath = Logs->File("year.nvr");
        if (!Generate(LogPath))
            LogPath.clear();
    }
    static void TearDownTestSuite() {
        delete Logs;
        Logs = nullptr;
    }

    void SetUp() override {
        if (access(CallList, R_OK) != 0)
            GTEST_SKIP() << CallList << " is not installed";
        ASSERT_FALSE(LogPath.empty()) << "make-sample-log did not make the log";
        const char* write = std::getenv("KORVANT_WRITE_IDENTICAL");
        if (write && *write)
            WriteDir = std::string(write) + "/";
    }

    // The expected text of name, or (when writing) stores actual as it.
    void Compare(const std::string& name, const std::string& actual) {
        SCOPED_TRACE(name);
        if (!WriteDir.empty()) {
            TempDir::WriteFile(WriteDir + name, actual);
            return;
        }
        const std::string expected = TempDir::ReadFile(ExpectedDir + name);
        ASSERT_FALSE(expected.empty()) << ExpectedDir + name << " is missing";
        EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);
    }

    // One run of korvant-cli in its own program folder with the kept prefix table.
    void Run(const std::string& name, const std::vector<std::string>& options) {
        TempDir program;
        program.Write("KORVANT.ini", Settings);
        program.Write("ARRL.DX", TempDir::ReadFile(ExpectedDir + "ARRL.DX"));
        const std::string before = TempDir::ReadFile(LogPath);

        std::vector<std::string> args = {"--folder", program.path(), "--keep-work-log"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(LogPath);
        std::ostringstream out, err;
        const int status = RunCli(args, program.path(), out, err);

        std::ostringstream streams;
        streams << "exit status " << status << "\n--- standard output\n"
                << out.str() << "--- standard error\n"
                << err.str();
        // The program folder is a new temp folder every time.
        std::string text = streams.str();
        for (size_t at; (at = text.find(program.path())) != std::string::npos;)
            text.replace(at, program.path().size(), "PROGRAM/");
        Compare(name + ".streams", text);

        const std::string work = DescribeLogFile(program.Read("BELKO.$$$"));
        EXPECT_GT(EqualTimes(work), 0) << "the log should hold QSOs logged at the same time";
        Compare(name + ".worklog", work);
        for (const char* ext : {".txt", ".sum", ".chk", ".ana"})
            Compare(name + ext, program.Read(std::string("JA1ZZZ") + ext));

        EXPECT_TRUE(TempDir::ReadFile(LogPath) == before) << "the user's log was changed";
    }

    static TempDir* Logs;
    static std::string LogPath;
    std::string WriteDir;
    CNoWaitFileOps NoWait;
    ScopedFileOps Installed{&NoWait};
};

TempDir* IdenticalRunTest::Logs = nullptr;
std::string IdenticalRunTest::LogPath;

} // namespace

// The generator must still make the same log, or the comparison below means nothing.
TEST_F(IdenticalRunTest, GeneratedLogIsTheOneTheOutputWasKeptFor) {
    const std::string bytes = TempDir::ReadFile(LogPath);
    Compare("input.digest",
            "file " + std::to_string(bytes.size()) + " bytes " + Hex(Fnv64(bytes)) + "\n");
}

TEST_F(IdenticalRunTest, EnglishRunWithCheckListForBigBands) {
    Run("en", {"--language", "en", "--check-over-200", "on"});
}

TEST_F(IdenticalRunTest, JapaneseRunWithFullCheckListFromEurope) {
    Run("ja", {"--language", "ja", "--check-over-200", "off", "--continent", "EU"});
}
