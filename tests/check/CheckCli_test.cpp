// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-check from its command line: small hand-made entries, the outputs,
// the bad-input rules and the output folder's guard.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "check/Check.h"
#include "check/CheckCli.h"
#include "support/TempDir.h"

namespace {

// A log sheet line as the scoring pass writes it.
std::string SheetLine(const char* band, const char* date, const char* time, const char* call,
                      const char* sentNumber, const char* rcvdNumber) {
    char line[160];
    std::snprintf(line, sizeof line, "%-4s %5s %4s %-13s %-3s %-3s %-3s %-3s %-8s %s\r\n", band,
                  date, time, call, "599", sentNumber, "599", rcvdNumber, "", "2");
    return line;
}

std::string Summary(const char* call, const char* age) {
    return std::string("\r\n2027 BELKO RTTY CONTEST SUMMARY SHEET\r\n\r\n") +
           "[Callsign]-------------------------------------------------\r\n" + call + "\r\n\r\n" +
           "[Continent]------------------------------------------------\r\nAS\r\n\r\n" +
           "[Entry Class]----------------------------------------------\r\nSingle-Op.\r\n\r\n" +
           "[AGE (you sent as each contest messsage)]------------------\r\n" + age + "\r\n\r\n";
}

class CheckCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mkdir(Dir.File("entries").c_str(), 0755);
        // JA1AAA and JA2BBB confirm each other on 20 m; on 40 m JA2BBB copied
        // JA1AAA's age wrong; JA1AAA's 15 m QSO with JA3CCC finds no entry.
        Dir.Write("entries/JA1AAA.txt",
                  "[JA1AAA.20]-----------------------------------------------\r\n" +
                      SheetLine("14", "1/02", "0100", "JA2BBB", "45", "50") +
                      "[JA1AAA.40]-----------------------------------------------\r\n" +
                      SheetLine("7", "1/02", "0200", "JA2BBB", "45", "50") +
                      "[JA1AAA.15]-----------------------------------------------\r\n" +
                      SheetLine("21", "1/02", "0300", "JA3CCC", "45", "33"));
        Dir.Write("entries/JA1AAA.sum", Summary("JA1AAA", "45"));
        Dir.Write("entries/JA2BBB.txt",
                  "[JA2BBB.20]-----------------------------------------------\r\n" +
                      SheetLine("14", "1/02", "0101", "JA1AAA", "50", "45") +
                      "[JA2BBB.40]-----------------------------------------------\r\n" +
                      SheetLine("7", "1/02", "0200", "JA1AAA", "50", "44"));
        Dir.Write("entries/JA2BBB.sum", Summary("JA2BBB", "50"));
    }

    int Run(std::vector<std::string> args) {
        Out.str("");
        Err.str("");
        args.insert(args.begin(), {"--folder", KORVANT_BUILD_DIR});
        return RunCheck(args, KORVANT_BUILD_DIR "/", Out, Err);
    }

    TempDir Dir;
    std::ostringstream Out, Err;
};

TEST_F(CheckCliTest, LogSheetsGiveReportsOfBothSides) {
    ASSERT_EQ(Run({"--language", "en", "--out", Dir.File("out"), Dir.File("entries")}), 0)
        << Err.str();
    const std::string a = Dir.Read("out/JA1AAA.lcr"), b = Dir.Read("out/JA2BBB.lcr");
    // JA1AAA: two QSOs stand (JA2BBB's own miscopy does not cost JA1AAA), the
    // QSO with JA3CCC is unique and kept.
    EXPECT_NE(a.find("Claimed score: (6 x 3) = 18"), std::string::npos) << a;
    EXPECT_NE(a.find("Checked score: (6 x 3) = 18"), std::string::npos) << a;
    EXPECT_NE(a.find("JA3CCC"), std::string::npos);
    EXPECT_NE(a.find("Unique"), std::string::npos);
    // JA2BBB: the 40 m QSO is a busted exchange, with JA1AAA's line as evidence.
    EXPECT_NE(b.find("Busted exchange"), std::string::npos) << b;
    EXPECT_NE(b.find("JA1AAA's log: 7"), std::string::npos) << b;
    EXPECT_NE(b.find("Checked score: (2 x 1) = 2"), std::string::npos) << b;
    // CR LF line ends, as the totalizer's reports.
    EXPECT_NE(a.find("\r\n"), std::string::npos);

    const std::string csv = Dir.Read("out/results.csv");
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Rank,Callsign,Class,Continent,Claimed QSOs,Checked QSOs,Claimed score,Checked score,"
              "Points,Multipliers,Confirmed,Not in log,Busted call,Busted exchange,Band mismatch,"
              "Outside the contest period,Duplicate,Unique,Unchecked");
    EXPECT_NE(csv.find("1,JA1AAA,Single-Op.,AS,3,3,18,18,6,3,2,0,0,0,0,0,0,1,0"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("2,JA2BBB,Single-Op.,AS,2,1,8,2,2,1,1,0,0,1,0,0,0,0,0"), std::string::npos)
        << csv;
    const std::string html = Dir.Read("out/results.html");
    EXPECT_NE(html.find("<td>JA1AAA</td>"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos); // no script from elsewhere
    EXPECT_NE(Dir.Read("out/summary.txt").find("Entries checked: 2"), std::string::npos);
}

TEST_F(CheckCliTest, JapaneseTextsWhenAskedFor) {
    ASSERT_EQ(Run({"--language", "ja", "--out", Dir.File("out"), Dir.File("entries")}), 0)
        << Err.str();
    EXPECT_NE(Dir.Read("out/JA2BBB.lcr").find("ナンバー誤り"), std::string::npos);
    EXPECT_NE(Dir.Read("out/summary.txt").find("照合したエントリー: 2"), std::string::npos);
    // The counts of the verdicts stand in one column of a fixed-pitch font,
    // where a Japanese character takes two columns.
    auto columns = [](const std::string& line) {
        size_t n = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if ((c & 0xC0) != 0x80)
                n += c >= 0xE0 ? 2 : 1;
        }
        return n;
    };
    for (const char* file : {"out/JA2BBB.lcr", "out/summary.txt"}) {
        SCOPED_TRACE(file);
        std::istringstream text(Dir.Read(file));
        std::string line;
        std::set<size_t> ends;
        int verdicts = 0;
        while (std::getline(text, line))
            for (int v = 0; v < VerdictCount; ++v)
                if (line.rfind(VerdictName(Verdict(v), 0), 0) == 0 &&
                    line.find(':') == std::string::npos) {
                    ++verdicts;
                    ends.insert(columns(line.substr(0, line.find_last_not_of("\r") + 1)));
                }
        EXPECT_GE(verdicts, VerdictCount);
        EXPECT_EQ(ends.size(), 1u);
    }
}

// ---- Bad input ----

TEST_F(CheckCliTest, BadEntriesAreNamedAndTheOthersChecked) {
    Dir.Write("entries/EMPTY.adi", "");
    Dir.Write("entries/notes.txt", "Dear committee,\r\nplease find my log attached.\r\n");
    Dir.Write("entries/NOCALL.adi", "<ADIF_VER:5>3.1.0 <EOH>\n<CALL:6>JA1AAA <QSO_DATE:8>20270102 "
                                    "<TIME_ON:4>0100 <BAND:3>20m <MODE:4>RTTY <RST_SENT:3>599 "
                                    "<STX_STRING:2>33 <RST_RCVD:3>599 <SRX_STRING:2>45 <EOR>\n");
    Dir.Write("entries/NOQSO.log", "START-OF-LOG: 3.0\r\nCALLSIGN: JA4DDD\r\nEND-OF-LOG:\r\n");
    // A broken line and an impossible date: skipped and named, the rest checked.
    Dir.Write("entries/JA5EEE.txt",
              "[JA5EEE.20]-----------------------------------------------\r\n" +
                  SheetLine("14", "1/02", "0110", "JA1AAA", "60", "45") + "garbage in the log\r\n" +
                  SheetLine("14", "2/30", "0120", "JA2BBB", "60", "50"));
    const std::string before = Dir.Read("entries/JA5EEE.txt");
    ASSERT_EQ(Run({"--language", "en", "--out", Dir.File("out"), Dir.File("entries")}), 0)
        << Err.str();
    const std::string summary = Dir.Read("out/summary.txt");
    EXPECT_NE(summary.find("EMPTY.adi: an empty file"), std::string::npos) << summary;
    EXPECT_NE(summary.find("notes.txt: not an entry"), std::string::npos) << summary;
    EXPECT_NE(summary.find("NOCALL.adi: no station callsign"), std::string::npos) << summary;
    EXPECT_NE(summary.find("NOQSO.log: no contest QSO"), std::string::npos) << summary;
    EXPECT_NE(summary.find("JA5EEE.txt: 2 piece(s) skipped"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Entries checked: 3"), std::string::npos) << summary;
    EXPECT_TRUE(Dir.Exists("out/JA5EEE.lcr"));
    EXPECT_EQ(Dir.Read("entries/JA5EEE.txt"), before);

    // The ADIF file's call from its name when asked for.
    ASSERT_EQ(Run({"--call-from-name", "--out", Dir.File("out"), Dir.File("entries")}), 0);
    EXPECT_TRUE(Dir.Exists("out/NOCALL.lcr"));
}

TEST_F(CheckCliTest, TheOutputFolderKeepsFilesTheCheckDidNotWrite) {
    mkdir(Dir.File("out").c_str(), 0755);
    Dir.Write("out/results.txt", "the committee's own notes");
    EXPECT_EQ(Run({"--out", Dir.File("out"), Dir.File("entries")}), 2);
    EXPECT_NE(Err.str().find("was not written by korvant-check"), std::string::npos);
    EXPECT_EQ(Dir.Read("out/results.txt"), "the committee's own notes");
    EXPECT_FALSE(Dir.Exists("out/JA1AAA.lcr"));

    // A folder the check wrote is written again; a link in place of one of
    // its files is not followed.
    ASSERT_EQ(Run({"--out", Dir.File("out2"), Dir.File("entries")}), 0);
    ASSERT_EQ(Run({"--out", Dir.File("out2"), Dir.File("entries")}), 0);
    if (!OnWindows) {
        Dir.Write("target", "kept");
        ::unlink(Dir.File("out2/summary.txt").c_str());
        ASSERT_EQ(::symlink(Dir.File("target").c_str(), Dir.File("out2/summary.txt").c_str()), 0);
        EXPECT_EQ(Run({"--out", Dir.File("out2"), Dir.File("entries")}), 2);
        EXPECT_EQ(Dir.Read("target"), "kept");
    }
    // The entries' own folder as the output folder: an entry is never replaced.
    ASSERT_EQ(Run({"--out", Dir.File("entries"), Dir.File("entries")}), 0) << Err.str();
    EXPECT_TRUE(Dir.Exists("entries/JA1AAA.lcr"));
    EXPECT_TRUE(Dir.Exists("entries/JA1AAA.txt"));
}

TEST_F(CheckCliTest, UsageErrors) {
    const std::vector<std::vector<std::string>> rows = {
        {Dir.File("entries")},
        {"--out", Dir.File("out")},
        {"--window", "x", "--out", Dir.File("out"), Dir.File("entries")},
        {"--uniques", "maybe", "--out", Dir.File("out"), Dir.File("entries")},
        {"--period", "2027-01-03 00:00", "2027-01-02 00:00", "--out", Dir.File("out"),
         Dir.File("entries")},
        {"--bogus", "--out", Dir.File("out"), Dir.File("entries")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.front());
        EXPECT_EQ(Run(row), 2);
        EXPECT_FALSE(Dir.Exists("out"));
    }
}

} // namespace

namespace {

// The log sheet's columns as the scoring pass fills them: a call longer than
// its column and a received report without its number push the rest of the
// line, and the QSO is still read whole.
TEST(LogSheetLines, LongCallsAndShortReportsAreReadWhole) {
    TempDir dir;
    char line[200];
    std::string sheet = "[JA1AAA.20]-----------------------------------------------\r\n";
    std::snprintf(line, sizeof line, "%-4s %2u/%02u %02u%02u %-13s %-3s %-3s %-3s %-3s %-8s %s\r\n",
                  "14", 1u, 2u, 1u, 5u, "KH0/JA1ABC/QRP", "599", "45", "599", "120", "JA1", "2");
    sheet += line;
    std::snprintf(line, sizeof line, "%-4s %2u/%02u %02u%02u %-13s %-3s %-3s %-3s %-3s %-8s %s\r\n",
                  "14", 1u, 2u, 1u, 7u, "JA2BBB", "599", "45", "59", "", "*INV*", "0");
    sheet += line;
    dir.Write("JA1AAA.txt", sheet);
    CContestCheck check;
    check.Options.Language = 1;
    check.Read({dir.File("JA1AAA.txt")});
    ASSERT_EQ(check.Entries.size(), 1u);
    const CCheckEntry& e = check.Entries[0];
    EXPECT_EQ(e.ProblemCount, 0u);
    ASSERT_EQ(e.Qsos.size(), 2u);
    EXPECT_STREQ(e.Qsos[0].Call, "KH0/JA1ABC/QRP");
    EXPECT_STREQ(e.Qsos[0].Sent, "59945");
    EXPECT_STREQ(e.Qsos[0].Rcvd, "599120");
    EXPECT_FALSE(e.Qsos[0].Marked);
    EXPECT_STREQ(e.Qsos[1].Rcvd, "59");
    EXPECT_TRUE(e.Qsos[1].Marked);
    EXPECT_EQ(e.Qsos[1].Points, 0u);
    EXPECT_EQ(e.Qsos[1].Minute - e.Qsos[0].Minute, 2);
}

} // namespace
