// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-cli on the logs other loggers write (tests/data/other-loggers):
// Cabrillo entries of every exchange layout, ADIF files of an online logbook,
// a digital-mode program and a contest logger. Each file is converted, run,
// and written back as ADIF and Cabrillo, and the results are held against
// what the file says.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/CliRunFixture.h"
#include "common/FileOps.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"

namespace {

class OtherLoggersTest : public CliRunTest {
  protected:
    static std::string Corpus(const char* name) {
        return std::string(KORVANT_TEST_DATA "/other-loggers/") + name;
    }
};

// One converted QSO as the file gives it (times and the rest are checked by
// the reader's own tests).
struct Spot {
    size_t Index;
    const char *Call, *Sent, *Rcvd, *Continent, *Mode;
    int Band, Freq;
};

struct CorpusFile {
    const char* Name;
    size_t Qsos;                       // the QSOs the file holds that can be stored
    std::vector<std::string> Problems; // the lines before the warnings, as they begin
    const char* Summary;               // the warnings text's summary line
    const char* Total;
    std::vector<Spot> Spots;
    // The total of the run on its Cabrillo log, when it differs: Cabrillo
    // carries no continent, so a QSO gets the prefix table's.
    const char* CabrilloTotal = nullptr;
};

const std::vector<CorpusFile>& Files() {
    static const std::vector<CorpusFile> files = {
        // The BELKO layout, every Cabrillo 3.0 header and a few of an upload
        // service, a note before START-OF-LOG:, an X-QSO: line, a call in
        // lower case, exchanges logged with leading zeros.
        {"belko-10.log",
         5,
         {"Line 1: text before START-OF-LOG: was ignored (2 line(s))",
          "Line 38: 1 X-QSO: line(s), QSOs the entrant left out of the entry, were not read"},
         "Warning\tSkipped(2)\t",
         "Total\t13 x 5 = 65",
         {{0, "JA2BBB", "59945", "59960", "", "RTTY", 6, 14080},
          {3, "JA3CCC", "59945", "59971", "", "RTTY", 10, 28080},
          {4, "VK2DEF", "599045", "599007", "OC", "RTTY", 2, 3580}}},
        // RST, zone and state or province each way; then with the
        // transmitter number.
        {"rtty-12.log",
         3,
         {},
         "No Warning",
         "Total\t0 x 0 = 0",
         {{0, "W1AW", "59925JPN", "59905CT", "NA", "RTTY", 6, 14085},
          {2, "DL1ABC", "59925JPN", "59914DX", "EU", "RTTY", 4, 7045}}},
        {"rtty-13.log",
         2,
         {},
         "No Warning",
         "Total\t0 x 0 = 0",
         {{1, "K6XYZ", "59925JPN", "59903CA", "NA", "RTTY", 6, 14086}}},
        // A grid square each way, on band designators.
        {"vhf-grid.log",
         3,
         {},
         "No Warning",
         "Total\t0 x 0 = 0",
         {{0, "JA2BBB", "PM95", "PM84", "", "DG", 11, 0},
          {2, "JA1AAA", "PM95", "PM95", "", "FM", 14, 0}}},
        // Serial, precedence, check and section.
        {"ss-14.log",
         2,
         {},
         "No Warning",
         "Total\t0 x 0 = 0",
         {{1, "K6XYZ", "2A72DX", "102U99SCV", "NA", "CW", 4, 7035}}},
        // One exchange without RST, and the transmitter number.
        {"single-9.log",
         2,
         {},
         "No Warning",
         "Total\t0 x 0 = 0",
         {{0, "JA2BBB", "45", "60", "", "RTTY", 10, 28085}}},
        // Confirmations of an online logbook: a status header with "<" in
        // it, APP_ fields, modes of its own, no reports at all.
        {"online-logbook.adi",
         4,
         {"Record 4: '60m' has no band code in the log data file"},
         "Warning\tNo exchange(2)\tSkipped(1)\t",
         "Total\t0 x 0 = 0",
         {{0, "W1AW", "", "", "NA", "RTTY", 6, 14080},
          {1, "DL1ABC", "", "", "EU", "DATA", 4, 0},
          {2, "JA2BBB", "", "", "", "RTTY", 8, 0},
          {3, "VE3ABC", "", "", "NA", "DIGITA", 12, 0}}},
        // A digital-mode program: lower-case tags and calls, FREQ without
        // BAND (half kHz rounded up), MODE and SUBMODE, <EOF> at the end.
        {"digimode.adi",
         3,
         {"Record 4: '4m' has no band code in the log data file"},
         "Warning\tSkipped(1)\t",
         "Total\t4 x 2 = 8",
         {{0, "JA2BBB", "59945", "59962", "", "RTTY", 6, 14085},
          {1, "G4XYZ", "-10", "-12", "EU", "MFSK", 4, 7048},
          {2, "UA9ABC", "59945", "599100", "AS", "RTTY", 8, 21083}}},
        // A contest logger: the continent of every QSO (the file's wins:
        // UA9ABC in EU scores 3), exchanges with leading zeros, a duplicate,
        // an invalid exchange, APP_ fields, tags in mixed case.
        {"contest-logger.adi",
         7,
         {},
         "Warning\tDUP(1)\tInvalid(1)\t",
         "Total\t14 x 5 = 70",
         {{0, "JA2BBB", "599045", "599062", "AS", "RTTY", 2, 3581},
          {2, "UA9ABC", "599045", "599070", "EU", "RTTY", 6, 14083},
          {5, "KH6AB", "599045", "599150", "OC", "RTTY", 10, 28076}},
         "Total\t13 x 5 = 65"},
    };
    return files;
}

// The summary and total lines of a run's standard output (the names of the
// reports follow them).
std::string Tail(const std::string& out) {
    const size_t total = out.rfind("\n\nTotal");
    if (total == std::string::npos)
        return out;
    const size_t start = out.rfind('\n', total - 1);
    const size_t end = out.find('\n', total + 2);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return out.substr(from, end == std::string::npos ? end : end + 1 - from);
}

} // namespace

TEST_F(OtherLoggersTest, EachFileIsReadAndScoredAsItsLoggerWroteIt) {
    for (const CorpusFile& file : Files()) {
        SCOPED_TRACE(file.Name);
        const std::string source = Corpus(file.Name);
        const std::string original = TempDir::ReadFile(source.c_str());

        // --convert: every QSO that can be stored, as the file gives it.
        CliRun convert = Run({"--convert", Logs.File("conv.nvr"), source});
        ASSERT_EQ(convert.Status, 0) << convert.Err;
        const LogContents log = ReadLog(Logs.File("conv.nvr"));
        ASSERT_EQ(log.Records.size(), file.Qsos);
        for (const Spot& spot : file.Spots) {
            SCOPED_TRACE(spot.Call);
            const QSOREC& r = log.Records[spot.Index];
            EXPECT_EQ(r.call(), spot.Call);
            EXPECT_EQ(r.sent(), spot.Sent);
            EXPECT_EQ(r.rcvd(), spot.Rcvd);
            EXPECT_EQ(r.OPT2(), spot.Continent);
            EXPECT_EQ(ModeName(log.Head, r.mode()), spot.Mode);
            EXPECT_EQ(r.band(), spot.Band);
            EXPECT_EQ(r.freq(), spot.Freq);
        }

        // The run: the problems first, then the warnings and the score.
        CliRun run = Run({source});
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::istringstream lines(run.Out);
        for (const std::string& problem : file.Problems) {
            std::string line;
            std::getline(lines, line);
            EXPECT_EQ(line.rfind(problem, 0), 0u) << line;
        }
        EXPECT_EQ(Tail(run.Out), std::string(file.Summary) + "\n\n" + file.Total + "\n");
        // The converted log data file scores the same.
        const std::vector<std::string> reports = ReportTexts();
        CliRun again = Run({Logs.File("conv.nvr")});
        EXPECT_EQ(again.Status, 0) << again.Err;
        EXPECT_EQ(ReportTexts(), reports);
        EXPECT_EQ(TempDir::ReadFile(source.c_str()), original);
    }
}

TEST_F(OtherLoggersTest, AdifAndCabrilloLogsOfEachFileReadBackToTheSameReports) {
    for (const CorpusFile& file : Files()) {
        SCOPED_TRACE(file.Name);
        CliRun first = Run({"--adif", Logs.File("back.adi"), "--cabrillo", Logs.File("back.log"),
                            Corpus(file.Name)});
        ASSERT_EQ(first.Status, 0) << first.Err;
        if (std::string(file.Total) == "Total\t0 x 0 = 0") {
            // No contest QSO: the logs hold none to read back.
            EXPECT_EQ(Logs.Read("back.adi").find("<EOR>"), std::string::npos);
            EXPECT_EQ(Logs.Read("back.log").find("QSO:"), std::string::npos);
            continue;
        }
        const std::vector<std::string> expected = ReportTexts();

        CliRun adif = Run({Logs.File("back.adi")});
        EXPECT_EQ(adif.Status, 0) << adif.Err;
        EXPECT_EQ(ReportTexts(), expected);

        CliRun cabrillo = Run({Logs.File("back.log")});
        EXPECT_EQ(cabrillo.Status, 0) << cabrillo.Err;
        if (file.CabrilloTotal)
            EXPECT_NE(cabrillo.Out.find(file.CabrilloTotal), std::string::npos) << cabrillo.Out;
        else
            EXPECT_EQ(ReportTexts(), expected);
    }
    // What the logs carry: the exchanges as logged, and in ADIF the
    // continent that decided the points (the prefix table says AS).
    const std::string adif = Logs.Read("back.adi");
    EXPECT_NE(adif.find("<CALL:6>UA9ABC"), std::string::npos);
    EXPECT_NE(adif.find("<STX_STRING:3>045 <RST_RCVD:3>599 <SRX_STRING:3>070 <CONT:2>EU"),
              std::string::npos)
        << adif;
    const std::string cabrillo = Logs.Read("back.log");
    EXPECT_NE(cabrillo.find("599 045    UA9ABC        599 070"), std::string::npos) << cabrillo;
}

TEST_F(OtherLoggersTest, AKeptWorkLogStaysWhenTheFileHasNoContestQso) {
    CliRun run = Run({"--keep-work-log", Corpus("rtty-12.log")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_TRUE(Program.Exists("BELKO.$$$"));
    EXPECT_EQ(ReadLog(Program.File("BELKO.$$$")).Records.size(), 0u);
}

TEST_F(OtherLoggersTest, TheSampleLogScoresTheSameThroughItsAdifLog) {
    // With the prefix table delivered: the log's continents are the logging
    // program's, and where one differs from the table's it decided the
    // points. ADIF carries it; Cabrillo does not, so read back from the
    // Cabrillo log that QSO gets the table's continent and its points.
    Program.Write("ARRL.DX", TempDir::ReadFile(KORVANT_SOURCE_DIR "/data/ARRL.DX"));
    CliRun first = Run({"--adif", Logs.File("s.adi"), "--cabrillo", Logs.File("s.log"),
                        KORVANT_SOURCE_DIR "/samples/sample.nvr"});
    ASSERT_EQ(first.Status, 0) << first.Err;
    ASSERT_NE(first.Out.find("Total\t749 x 147 = 110103"), std::string::npos) << first.Out;
    const std::vector<std::string> expected = ReportTexts();
    CliRun adif = Run({Logs.File("s.adi")});
    EXPECT_EQ(adif.Status, 0) << adif.Err;
    EXPECT_EQ(ReportTexts(), expected);
    CliRun cabrillo = Run({Logs.File("s.log")});
    EXPECT_EQ(cabrillo.Status, 0) << cabrillo.Err;
    EXPECT_NE(cabrillo.Out.find("Total\t750 x 147 = 110250"), std::string::npos) << cabrillo.Out;
}
