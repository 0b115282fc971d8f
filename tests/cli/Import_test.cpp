// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-cli on ADIF and Cabrillo logs: totalizing them, --convert, --adif,
// bad input, and the round trips through the Cabrillo and ADIF logs.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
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

std::string F(const std::string& name, const std::string& data) {
    return "<" + name + ":" + std::to_string(data.size()) + ">" + data;
}

class CliImportTest : public CliRunTest {
  protected:
    // No scratch file is made or left in the program folder.
    void ExpectOnlyReports() const {
        EXPECT_FALSE(Program.Exists("IMPORT.$$$"));
        EXPECT_FALSE(Program.Exists("BELKO.$$$"));
    }
};

const std::string SmallAdif =
    "Sample\n<ADIF_VER:5>3.1.0<EOH>\n" + F("CALL", "JA2BBB") + F("QSO_DATE", "20231125") +
    F("TIME_ON", "120000") + F("BAND", "20m") + F("MODE", "RTTY") + F("RST_SENT", "599") +
    F("STX_STRING", "45") + F("RST_RCVD", "599") + F("SRX_STRING", "60") + "<EOR>\n" +
    F("CALL", "JA3CCC") + F("QSO_DATE", "20231125") + F("TIME_ON", "120100") + F("FREQ", "7.080") +
    F("MODE", "rtty") + F("RST_SENT", "599") + F("STX", "45") + F("RST_RCVD", "599") + "<EOR>\n" +
    F("CALL", "JA4DDD") + F("QSO_DATE", "20231125") + F("TIME_ON", "1202") + F("BAND", "99m") +
    F("MODE", "RTTY") + "<EOR>\n";

const std::string SmallCabrillo = "START-OF-LOG: 3.0\n"
                                  "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 JA2BBB 599 60\n"
                                  "QSO:  7000 RY 2023-11-25 1201 JA1ZZZ 599 45 JA3CCC 599 -\n"
                                  "QSO: 14000 RY 2023-11-25 1202 JA1ZZZ 599 45\n"
                                  "END-OF-LOG:\n";

} // namespace

TEST_F(CliImportTest, AdifAndCabrilloLogsAreTotalizedAndOnlyRead) {
    struct Case {
        const char* Name;
        std::string Text;
        const char* Problem;
    } cases[] = {
        {"other.adi", SmallAdif, "Record 3: unknown band '99m'"},
        {"other.cbr", SmallCabrillo, "Line 4: too few columns in the QSO line (7; expected"},
    };
    for (const Case& c : cases) {
        Logs.Write(c.Name, c.Text);
        CliRun r = Run({Logs.File(c.Name)});
        EXPECT_EQ(r.Status, 0) << c.Name << r.Err;
        // The problems come first on standard output, then the warnings text.
        EXPECT_EQ(r.Out.rfind(c.Problem, 0), 0u) << r.Out;
        // The summary line counts the skipped piece.
        EXPECT_NE(r.Out.find("Warning\tInvalid(1)\tSkipped(1)\t"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("*INV*"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("Invalid(1)"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("Total\t2 x 1 = 2"), std::string::npos) << r.Out;
        EXPECT_NE(r.Err.find(c.Problem), std::string::npos) << r.Err;
        const std::string sheet = Program.Read("JA1ZZZ.txt");
        EXPECT_NE(sheet.find("14   11/25 1200 JA2BBB        599 45  599 60  JA2"),
                  std::string::npos)
            << sheet;
        EXPECT_NE(sheet.find("7    11/25 1201 JA3CCC        599 45  599     *INV*"),
                  std::string::npos)
            << sheet;
        EXPECT_EQ(Logs.Read(c.Name), c.Text);
        ExpectOnlyReports();
    }
}

// The log is read straight into the run: the only write is the header of the
// new work log, which is not kept; a log data file in the program folder is
// neither read nor touched.
TEST_F(CliImportTest, ImportedLogIsTotalizedStraightFromItsFile) {
    Logs.Write("other.adi", SmallAdif);
    LogBuilder().Add(MakeQso("JA9OLD", 23, 1125, TimeOf(9, 0))).WriteTo(Program.File("IMPORT.$$$"));
    const std::string old = Program.Read("IMPORT.$$$");
    CFaultyFileOps ops;
    CliRun r;
    {
        ScopedFileOps installed(&ops);
        r = Run({Logs.File("other.adi")});
    }
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ops.Writes, 1);
    EXPECT_NE(r.Out.find("Total\t2 x 1 = 2"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("JA9OLD"), std::string::npos) << r.Out;
    EXPECT_EQ(Program.Read("IMPORT.$$$"), old);
    EXPECT_FALSE(Program.Exists("BELKO.$$$"));
}

// A log kept under a report's name (a Cabrillo log sent as <CALL>.txt, kept
// in the reports folder) is never replaced by the report, nor removed as an
// old check list.
TEST_F(CliImportTest, LogUnderAReportsNameIsNeverReplaced) {
    Logs.Write("other.adi", SmallAdif);
    ASSERT_EQ(Run({"--convert", Logs.File("other.nvr"), Logs.File("other.adi")}).Status, 0);
    const std::string logData = Logs.Read("other.nvr");
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"JA1ZZZ.txt", SmallCabrillo},
        {"JA1ZZZ.sum", SmallAdif},
        {"JA1ZZZ.chk", logData},
        {"JA1ZZZ.ana", logData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Program.Write(c.Name, c.Text);
        CliRun r = Run({Program.File(c.Name)});
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("Error: '" + Program.File(c.Name) +
                             "' is the log being totalized: a report of that name would replace "
                             "it."),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(Program.Read(c.Name), c.Text);
        std::remove(Program.File(c.Name).c_str());
    }
}

TEST_F(CliImportTest, ConvertWritesALogDataFileThatTotalizesTheSame) {
    Logs.Write("other.adi", SmallAdif);
    CliRun direct = Run({Logs.File("other.adi")});
    ASSERT_EQ(direct.Status, 0);
    std::vector<std::string> expected = ReportTexts();

    CliRun convert = Run({"--convert", Logs.File("other.nvr"), Logs.File("other.adi")});
    EXPECT_EQ(convert.Status, 0) << convert.Err;
    EXPECT_EQ(convert.Out, "Record 3: unknown band '99m'\n");
    LogContents log = ReadLog(Logs.File("other.nvr"));
    EXPECT_EQ(log.Records.size(), 2u);

    CliRun again = Run({Logs.File("other.nvr")});
    EXPECT_EQ(again.Status, 0);
    EXPECT_EQ(ReportTexts(), expected);

    // Only ADIF and Cabrillo logs are converted.
    CliRun wrong = Run({"--convert", Logs.File("copy.nvr"), Logs.File("other.nvr")});
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_FALSE(Logs.Exists("copy.nvr"));

    // A conversion makes no run: the logs of a run cannot be asked for with it.
    for (const char* option : {"--cabrillo", "--adif"}) {
        SCOPED_TRACE(option);
        CliRun both = Run({"--convert", Logs.File("copy.nvr"), option, Logs.File("entry.log"),
                           Logs.File("other.adi")});
        EXPECT_EQ(both.Status, 2);
        EXPECT_NE(both.Err.find("option '--convert' makes no run"), std::string::npos) << both.Err;
        EXPECT_FALSE(Logs.Exists("copy.nvr"));
        EXPECT_FALSE(Logs.Exists("entry.log"));
    }
}

TEST_F(CliImportTest, FileWithoutQsosGivesAMessageAndNoRun) {
    for (const std::string& text :
         {std::string("<EOH>\n"), std::string("START-OF-LOG: 3.0\nEND-OF-LOG:\n"),
          F("CALL", "A1") + F("QSO_DATE", "20231132") + F("TIME_ON", "1200") + "<EOR>"}) {
        Logs.Write("none.adi", text);
        CliRun r = Run({Logs.File("none.adi")});
        EXPECT_EQ(r.Status, 1) << text;
        EXPECT_NE(r.Err.find("holds no QSO that can be read"), std::string::npos) << r.Err;
        EXPECT_FALSE(Program.Exists("JA1ZZZ.txt"));
        ExpectOnlyReports();
    }
    // A file of 0 bytes and a binary file are no log at all.
    for (const std::string& bytes : {std::string(), std::string("\x7f\x45LF\0\0<CALL:1>A", 15)}) {
        Logs.Write("bad.adi", bytes);
        CliRun r = Run({Logs.File("bad.adi")});
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("is not a correct format"), std::string::npos) << r.Err;
    }
}

// ---------------------------------------------------------------------------
// Round trips

namespace {

struct Station {
    const char* Call;
    const char* Continent; // as the prefix table of the tests gives it
};
// Japan, the call areas of W, VE and VK, DXCC entities, an entity the table
// does not know (its continent text holds "?") and a call without a prefix.
const Station Stations[] = {
    {"JA1AAA", "AS"}, {"JA2BBB", "AS"}, {"JH3CCC", "AS"}, {"JR9DDD", "AS"},
    {"JA0EEE", "AS"}, {"W1AW", "NA"},   {"K6XYZ", "NA"},  {"VE3ABC", "NA"},
    {"VK2DEF", "OC"}, {"DL1ABC", "EU"}, {"G4XYZ", "EU"},  {"UA9ABC", "AS"},
    {"UA3DEF", "EU"}, {"KH6AB", "OC"},  {"QQ1ABC", ""},   {"JA1ZZZ", "AS"},
};

// A contest log of n QSOs drawn with seed, as the logging program stores
// them: repeated stations (duplicates), invalid and short exchanges, numbers
// logged with a leading zero, QSOs off the contest bands or in CW, times with
// seconds, each QSO with its station's continent. ownContinents: now and then
// the log holds a continent other than the prefix table's (which decides the
// points then).
LogBuilder GeneratedLog(unsigned seed, int n, bool ownContinents) {
    std::mt19937 random(seed);
    auto pick = [&](int count) { return int(random() % unsigned(count)); };
    const uint8_t bands[] = {2, 4, 6, 8, 10, 12};
    const char* const continents[] = {"AS", "EU", "NA", "OC"};
    LogBuilder log;
    for (int i = 0; i < n; ++i) {
        const Station& s = Stations[pick(int(std::size(Stations)))];
        // Japan time of 25 and 26 November 2023, in steps of 2 seconds.
        const uint16_t date = uint16_t(1125 + pick(2));
        const uint16_t time = uint16_t(pick(24 * 1800 - 1) + 1);
        QSOREC rec = MakeQso(s.Call, 23, date, time, pick(20) == 0 ? 1 : ModeRtty,
                             bands[pick(20) == 0 ? 5 : pick(5)]);
        rec.setSent(pick(30) == 0 ? "5997" : pick(30) == 0 ? "599045" : "59945");
        std::string rcvd = "599" + std::to_string(10 + pick(80));
        if (pick(25) == 0)
            rcvd = "599";
        else if (pick(25) == 0)
            rcvd = "5993";
        else if (pick(25) == 0)
            rcvd = "599007";
        rec.setRcvd(rcvd);
        rec.setOPT2(ownContinents && pick(15) == 0 ? continents[pick(4)] : s.Continent);
        log.Add(rec);
    }
    return log;
}

} // namespace

TEST_F(CliImportTest, CabrilloRoundTripGivesTheSameReports) {
    // Cabrillo has no column for the continent: read back, a QSO gets the
    // prefix table's, as the logging program stores it. So the log holds the
    // table's continents here, and no entity entered by hand. The exchanges
    // are written as logged ("045" stays "045").
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string original = GeneratedLog(seed, 400, false).WriteTo(Logs.File("gen.nvr"));
        CliRun first = Run({"--cabrillo", Logs.File("gen.log"), original});
        ASSERT_EQ(first.Status, 0) << first.Err;
        const std::vector<std::string> expected = ReportTexts();
        ASSERT_NE(expected[0].find("*DUP*"), std::string::npos);
        ASSERT_NE(expected[0].find("*INV*"), std::string::npos);
        const std::string cabrillo = Logs.Read("gen.log");
        EXPECT_NE(cabrillo.find(" 599 045 "), std::string::npos);
        EXPECT_NE(cabrillo.find(" 599 007"), std::string::npos);

        CliRun second = Run({Logs.File("gen.log")});
        EXPECT_EQ(second.Status, 0) << second.Err;
        EXPECT_EQ(second.Out, first.Out);
        EXPECT_EQ(ReportTexts(), expected) << "seed " << seed;
        ExpectOnlyReports();
    }
}

TEST_F(CliImportTest, AdifRoundTripGivesTheSameReports) {
    // ADIF carries the continent (CONT: the one that decided the points,
    // even where the prefix table put another into the work log), the
    // multiplier (APP_KORVANT_MULT) and the exchanges as logged. What it does
    // not carry: the letter case of a call (read in capitals), and a
    // continent the log leaves empty (read back, the table's).
    for (unsigned seed : {4u, 5u}) {
        LogBuilder log = GeneratedLog(seed, 400, true);
        QSOREC own = MakeQso("XX9XYZ", 23, 1125, TimeOf(22, 10, 8));
        own.setSent("59945");
        own.setRcvd("59950");
        own.setOPT1("3D2");
        own.setOPT2("EU");
        log.Add(own);
        const std::string original = log.WriteTo(Logs.File("gen.nvr"));
        CliRun first = Run({"--adif", Logs.File("gen.adi"), original});
        ASSERT_EQ(first.Status, 0) << first.Err;
        const std::vector<std::string> expected = ReportTexts();
        ASSERT_NE(expected[0].find("3D2"), std::string::npos);

        const std::string adif = Logs.Read("gen.adi");
        EXPECT_NE(adif.find("<ADIF_VER:5>3.1.0"), std::string::npos);
        EXPECT_NE(adif.find("<PROGRAMID:7>KORVANT"), std::string::npos);
        EXPECT_NE(adif.find("<PROGRAMVERSION:"), std::string::npos);
        EXPECT_NE(adif.find("<CREATED_TIMESTAMP:15>"), std::string::npos);
        EXPECT_NE(adif.find("<APP_KORVANT_MULT:5>*DUP* <APP_KORVANT_POINTS:1>0 <EOR>"),
                  std::string::npos);
        EXPECT_NE(adif.find("<APP_KORVANT_MULT:5>*INV*"), std::string::npos);
        EXPECT_NE(adif.find("<STX_STRING:3>045"), std::string::npos);
        EXPECT_NE(adif.find("<SRX_STRING:3>007"), std::string::npos);

        CliRun second = Run({Logs.File("gen.adi")});
        EXPECT_EQ(second.Status, 0) << second.Err;
        EXPECT_EQ(second.Out, first.Out);
        EXPECT_EQ(ReportTexts(), expected) << "seed " << seed;
        ExpectOnlyReports();
    }
}

TEST_F(CliImportTest, ConvertNeverReplacesAFileOfTheProgramsOwn) {
    Logs.Write("other.adi", SmallAdif);
    ASSERT_EQ(Run({Logs.File("other.adi")}).Status, 0);
    Program.Write("KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n");
    Program.Write("KORVANT.TXT", "help");
    const std::string targets[] = {"KORVANT.ini",  "ARRL.DX",   "JA1ZZZ.sum",  "JA1ZZZ.txt",
                                   "KORVANT.lock", "BELKO.$$$", "KORVANT.TXT", "EKORVANT.TXT"};
    for (const std::string& name : targets) {
        SCOPED_TRACE(name);
        const bool existed = Program.Exists(name);
        const std::string before = Program.Read(name);
        CliRun r = Run({"--convert", Program.File(name), Logs.File("other.adi")});
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find(Program.File(name)), std::string::npos) << r.Err;
        EXPECT_EQ(Program.Exists(name), existed);
        EXPECT_EQ(Program.Read(name), before);
    }
}
