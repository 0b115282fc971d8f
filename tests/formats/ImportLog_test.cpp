// SPDX-License-Identifier: GPL-3.0-or-later
// Reading ADIF and Cabrillo logs into QSO records, and converting them into a
// log data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/Platform.h"
#include "formats/ImportLog.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// How many entries the folder holds.
size_t EntriesIn(const std::string& folder) {
    // directory_iterator skips "." and ".." and does not descend, so this counts direct entries.
    // Tests compare the count to show that no other file was left behind.
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// The plain receiver of these tests: it keeps a copy of each record in the order of arrival. Put
// has to raise Qsos itself, and returning true asks for the next record. It overrides neither
// Prepare nor PutPrepared, so the base class versions bring the records to Put.
class Collect : public CLogImport {
  public:
    bool Put(const QSOREC& record) override {
        Records.push_back(record);
        ++Qsos;
        return true;
    }
    std::vector<QSOREC> Records;
};

// Fixture for the reading tests. Language is a global, so it is saved, set to 1 for the English
// texts that the tests compare word for word, and put back in TearDown, which GoogleTest runs
// after a failed assertion too. Adif() and Cabrillo() feed text held in memory to the readers and
// return the receiver with its records, problems and header.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SavedLanguage = Language;
        Language = 1;
    }
    void TearDown() override { Language = SavedLanguage; }

    Collect Adif(const std::string& text) {
        Collect c;
        ReadAdif(text, c);
        return c;
    }
    Collect Cabrillo(const std::string& text) {
        Collect c;
        ReadCabrillo(text, c);
        return c;
    }
    int SavedLanguage = 1;
};

// Builds one ADIF field with the length taken from the data in bytes, padding and zero bytes
// included: F("BAND", "20m") gives <BAND:3>20m.
std::string F(const std::string& name, const std::string& data) {
    return "<" + name + ":" + std::to_string(data.size()) + ">" + data;
}

// One ADIF record of a QSO at the given UTC moment.
std::string AdifQso(const std::string& call, const std::string& date, const std::string& time,
                    const std::string& more = F("BAND", "20m") + F("MODE", "RTTY")) {
    // An argument for more replaces the default band and mode together, so a call with F("BAND",
    // "60m") alone builds a record without MODE.
    return F("CALL", call) + F("QSO_DATE", date) + F("TIME_ON", time) + more + "<EOR>\n";
}

} // namespace

// The kind comes from the content alone. Blank lines and lower case do not hide the Cabrillo tag,
// <EOH> alone is enough for ADIF, and text or binary bytes without a valid mark count as LogData.
// The ELF literal is split after \x7f because a hex escape would take the E as one more digit, and
// it has an explicit length because of its zero bytes.
TEST_F(ImportTest, KindIsFoundFromTheContent) {
    LogBuilder log;
    log.Add("JA1AAA", 23, 1125, 100);
    struct Case {
        std::string Start;
        LogFileKind Kind;
    } cases[] = {
        {log.Bytes(), LogFileKind::LogData},
        {"", LogFileKind::Empty},
        {"\r\n\r\n  start-of-log: 3.0\r\nQSO: ...", LogFileKind::Cabrillo},
        {"Made by a logger\n<ADIF_VER:5>3.1.0<EOH>", LogFileKind::Adif},
        {"<call:6>JA1AAA<eor>", LogFileKind::Adif},
        {"header without fields <eoh>", LogFileKind::Adif},
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0<CALL:3>ABC",
                     17),
         LogFileKind::LogData},
        {"just some text < with a bracket >", LogFileKind::LogData},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectLogKind(c.Start), c.Kind) << c.Start;
}

TEST_F(ImportTest, AdifFieldsBecomeTheRecordTheLoggingProgramWouldStore) {
    // Names in any letter case, a type indicator, text between fields, a
    // header with a field of its own, STX/SRX when the strings are missing.
    const std::string text =
        "Exported <by> a logger\n<ADIF_VER:5>3.1.0 <Call:3>BAD <EOH>\n"
        "<call:6>ja1aaa junk <Qso_Date:8:D>20231125<time_on:6>120134<band:3>20M"
        "<freq:6>14.085<mode:4>rtty<rst_sent:3>599<STX_STRING:2>45<stx:2>99"
        "<rst_rcvd:3>579<srx:2>60<CONT:2>AS<APP_KORVANT_MULT:3>JA1<eor>\n"
        "<CALL:4>W1AW<QSO_DATE:8>20231125<TIME_ON:4>1300<FREQ:5>7.025<MODE:2>CW"
        "<APP_KORVANT_MULT:5>*DUP*<EOR>";
    // The <Call:3> in the header must not reach a record. In the first QSO STX_STRING 45 wins over
    // STX 99, while SRX 60 is used because there is no SRX_STRING, giving 59945 and 57960. In the
    // second the *DUP* mark is dropped, and the time has only four digits.
    Collect c = Adif(text);
    EXPECT_EQ(c.ProblemCount, 0u);
    ASSERT_EQ(c.Records.size(), 2u);
    const QSOREC& a = c.Records[0];
    EXPECT_EQ(a.call(), "JA1AAA"); // a callsign is stored in capitals
    EXPECT_EQ(a.year(), 23);
    EXPECT_EQ(a.date(), 1125);
    EXPECT_EQ(a.time(), TimeOf(21, 1, 34)); // Japan time
    EXPECT_EQ(a.band(), 6);
    EXPECT_EQ(a.freq(), 14085);
    EXPECT_EQ(a.mode(), ModeRtty);
    EXPECT_EQ(a.sent(), "59945");
    EXPECT_EQ(a.rcvd(), "57960");
    EXPECT_EQ(a.OPT2(), "AS");
    EXPECT_EQ(a.OPT1(), "JA1");
    const QSOREC& b = c.Records[1];
    EXPECT_EQ(b.band(), 4); // from FREQ, no BAND
    EXPECT_EQ(b.mode(), 1);
    // Nothing invented: no reports, no continent; a mark is no multiplier.
    EXPECT_EQ(b.sent(), "");
    EXPECT_EQ(b.rcvd(), "");
    EXPECT_EQ(b.OPT2(), "");
    EXPECT_EQ(b.OPT1(), "");
}

// Loggers that keep fixed-width fields pad their values with blanks: the
// values are read without them, as the same QSO without padding.
TEST_F(ImportTest, AdifValuesPaddedWithBlanksAreReadWithoutThem) {
    const std::string plain = F("CALL", "W1AW") + F("QSO_DATE", "20231125") + F("TIME_ON", "1200") +
                              F("BAND", "20m") + F("MODE", "RTTY") + F("RST_SENT", "599") +
                              F("STX_STRING", "45") + F("RST_RCVD", "599") +
                              F("SRX_STRING", "100") + F("CONT", "NA") + "<EOR>\n";
    // F counts the padding in the length, so the callsign is announced longer than its four
    // characters and the reader has to trim after taking the data. Tabs and line ends go as well
    // as blanks, and number fields such as FREQ and STX may be padded too.
    const std::string padded =
        F("CALL", "W1AW        ") + F("QSO_DATE", "20231125 ") + F("TIME_ON", " 1200") +
        F("BAND", "20m ") + F("MODE", "RTTY\t") + F("RST_SENT", "599 ") + F("STX_STRING", " 45") +
        F("RST_RCVD", "599  ") + F("SRX_STRING", "100\r\n") + F("CONT", "NA ") + "<EOR>\n" +
        F("CALL", "JA2BBB ") + F("QSO_DATE", "20231125") + F("TIME_ON", "1201") +
        F("FREQ", " 14.080 ") + F("MODE", "RTTY") + F("RST_SENT", "599") + F("STX", "45 ") +
        F("RST_RCVD", "599") + F("SRX", " 60") + "<EOR>\n";
    Collect want = Adif(plain);
    Collect c = Adif(padded);
    // Comparing with an empty vector makes a failure print the problem texts, which a test of
    // empty() would not.
    EXPECT_EQ(c.Problems, std::vector<std::string>{});
    ASSERT_EQ(c.Records.size(), 2u);
    ASSERT_EQ(want.Records.size(), 1u);
    // The raw bytes are compared, so padding left in a field would show even where no getter is
    // checked.
    EXPECT_EQ(c.Records[0].raw, want.Records[0].raw);
    const QSOREC& b = c.Records[1];
    EXPECT_EQ(b.call(), "JA2BBB");
    EXPECT_EQ(b.band(), 6);
    EXPECT_EQ(b.freq(), 14080);
    EXPECT_EQ(b.sent(), "59945");
    EXPECT_EQ(b.rcvd(), "59960");
}

// The exchange field as contest loggers write it: the number alone, the whole
// exchange with the RST again, with or without a blank, or no RST field.
TEST_F(ImportTest, AdifExchangeFieldsGiveOneReportWhateverTheirLayout) {
    // A repeated RST at the start of the exchange is removed only if it equals the RST field and
    // something follows it: 599 with "599 45" gives 59945. An exchange of 599 alone is kept,
    // giving 599599, and a different RST stays, so 579 with "599 45" gives 57959945 before the cut
    // to the size of the field.
    struct Row {
        const char *rst, *exchange, *report;
    } rows[] = {
        {"599", "45", "59945"},   {"599", "599 45", "59945"},     {"599", "59945", "59945"},
        {"", "599 45", "59945"},  {"", "59945", "59945"},         {"599", "", "599"},
        {"599", "599", "599599"}, {"579", "599 45", "579599 45"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rst) + " + " + row.exchange);
        std::string text = F("CALL", "W1AW") + F("QSO_DATE", "20231125") + F("TIME_ON", "1200") +
                           F("BAND", "20m") + F("MODE", "RTTY");
        // An empty entry leaves the field out altogether; it does not write one of length 0.
        if (*row.rst)
            text += F("RST_SENT", row.rst) + F("RST_RCVD", row.rst);
        if (*row.exchange)
            text += F("STX_STRING", row.exchange) + F("SRX_STRING", row.exchange);
        Collect c = Adif(text + "<EOR>\n");
        ASSERT_EQ(c.Records.size(), 1u);
        std::string want = row.report;
        // Stored reports hold no blanks, so the blank that shows the layout in the table is taken
        // out before comparing. The cut below is to the size of each field in the record; substr
        // takes a shorter text whole.
        want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
        EXPECT_EQ(c.Records[0].sent(), want.substr(0, QSOREC::SentSize));
        EXPECT_EQ(c.Records[0].rcvd(), want.substr(0, QSOREC::RcvdSize));
    }
}

TEST_F(ImportTest, UtcBecomesJapanTimeAcrossDayMonthYearAndLeapDays) {
    // Year is the last two digits, JDate month times 100 plus day. Nine hours on, 15:00 of 25
    // November is exactly 00:00 of the 26th (1126). 20:00 on 28 February gives the 29th in 2024
    // but 1 March (301) in 2023, and 31 December 1999 wraps the year byte to 0.
    struct Case {
        const char *Date, *Time;
        uint8_t Year;
        uint16_t JDate;
        uint16_t JTime;
    } cases[] = {
        {"20231125", "1200", 23, 1125, TimeOf(21, 0)}, {"20231125", "1500", 23, 1126, TimeOf(0, 0)},
        {"20230131", "2000", 23, 201, TimeOf(5, 0)},   {"20231231", "1659", 24, 101, TimeOf(1, 59)},
        {"20240228", "2000", 24, 229, TimeOf(5, 0)},   {"20230228", "2000", 23, 301, TimeOf(5, 0)},
        {"20000228", "2330", 0, 229, TimeOf(8, 30)},   {"19991231", "2359", 0, 101, TimeOf(8, 59)},
    };
    for (const Case& k : cases) {
        Collect c = Adif(AdifQso("JA1AAA", k.Date, k.Time));
        ASSERT_EQ(c.Records.size(), 1u) << k.Date;
        EXPECT_EQ(c.Records[0].year(), k.Year) << k.Date << " " << k.Time;
        EXPECT_EQ(c.Records[0].date(), k.JDate) << k.Date << " " << k.Time;
        EXPECT_EQ(c.Records[0].time(), k.JTime) << k.Date << " " << k.Time;
    }
}

TEST_F(ImportTest, ModesAreKeptAsTheirOwnAndUnknownOnesReported) {
    // Any mode name another logger writes is kept (DATA of an online
    // logbook too), a long one as its first 6 letters, always the same way;
    // only a name of odd bytes is refused.
    Collect c =
        Adif(AdifQso("A1", "20231125", "1200", F("BAND", "40m") + F("MODE", "ft8")) +
             AdifQso("A2", "20231125", "1200", F("BAND", "40m") + F("MODE", "SSB")) +
             AdifQso("A3", "20231125", "1200", F("BAND", "40m") + F("MODE", "FT8")) +
             AdifQso("A4", "20231125", "1200", F("BAND", "40m") + F("MODE", "NO SUCH")) +
             AdifQso("A5", "20231125", "1200", F("BAND", "40m") + F("MODE", "CONTESTI")) +
             AdifQso("A6", "20231125", "1200", F("BAND", "6m") + F("MODE", "JT65")) +
             AdifQso("A7", "20231125", "1200", F("BAND", "6m") + F("MODE", "DATA")) +
             AdifQso("A8", "20231125", "1200", F("BAND", "2m") + F("MODE", "DigitalVoice")) +
             AdifQso("A9", "20231125", "1200", F("BAND", "2m") + F("MODE", "DIGITALVOICE")) +
             AdifQso("B1", "20231125", "1200", F("BAND", "2m") + F("MODE", "MO\r\nDE")));
    // Records 4 and 10 are refused, so from index 3 on the index no longer matches the call: A5 is
    // at 3 and A9 at 7.
    ASSERT_EQ(c.Records.size(), 8u);
    // User codes are given in order of first use: FT8, CONTES, JT65, DATA, DIGITA. Letter case is
    // ignored, so ft8 and FT8 share a code, and both spellings of the long name are cut to DIGITA.
    EXPECT_EQ(c.Records[0].mode(), FirstUserMode);
    EXPECT_EQ(c.Records[1].mode(), 2);
    EXPECT_EQ(c.Records[2].mode(), FirstUserMode);
    EXPECT_EQ(c.Records[3].mode(), FirstUserMode + 1);
    EXPECT_EQ(c.Records[4].mode(), FirstUserMode + 2);
    EXPECT_EQ(c.Records[4].band(), 11); // a band the contest does not use keeps its code
    EXPECT_EQ(c.Records[6].mode(), FirstUserMode + 4);
    EXPECT_EQ(c.Records[7].mode(), FirstUserMode + 4);
    EXPECT_EQ(ModeName(c.Head, FirstUserMode), "FT8");
    EXPECT_EQ(ModeName(c.Head, FirstUserMode + 1), "CONTES");
    EXPECT_EQ(ModeName(c.Head, FirstUserMode + 2), "JT65");
    EXPECT_EQ(ModeName(c.Head, FirstUserMode + 3), "DATA");
    EXPECT_EQ(ModeName(c.Head, FirstUserMode + 4), "DIGITA");
    // A line end inside the value is shown escaped: the problem stays one line.
    ASSERT_EQ(c.Problems.size(), 2u);
    // The number counts the records in the file, the refused ones too, not those delivered.
    EXPECT_EQ(c.Problems[0], "Record 4: unknown mode 'NO SUCH'");
    EXPECT_EQ(c.Problems[1], "Record 10: unknown mode 'MO\\r\\nDE'");
}

// Text between the fields, short or long, and a "<" in it that opens no field.
TEST_F(ImportTest, TextBetweenAdifFieldsIsSkipped) {
    for (const std::string& gap :
         std::vector<std::string>{"", " ", "\r\n", "   ", "    ", "  a remark  ", "a < b ", "<<",
                                  "x<y", std::string(5000, ' ')}) {
        // A "<" followed by another "<" before any ">" opens no field, which is why gaps such as
        // "<<" and "x<y" just before a tag do no harm. The gap of 5000 blanks would defeat a
        // search that looks only a short way ahead.
        const std::string text = "head" + gap + "<EOH>" + gap + F("CALL", "JA1AAA") + gap +
                                 F("QSO_DATE", "20231125") + gap + F("TIME_ON", "1200") + gap +
                                 F("BAND", "20m") + gap + "<EOR>\n";
        Collect c = Adif(text);
        ASSERT_EQ(c.Records.size(), 1u) << "gap '" << gap << "'";
        EXPECT_EQ(c.Records[0].call(), "JA1AAA");
        EXPECT_EQ(c.Records[0].band(), 6);
        // GoogleTest evaluates the streamed part only on failure, so Problems[0] is not read when
        // the list is empty.
        EXPECT_TRUE(c.Problems.empty()) << c.Problems[0];
    }
}

TEST_F(ImportTest, MalformedAdifPiecesAreReportedByRecordAndTheRestIsTaken) {
    // Taken counts the records that still arrive; Problem is the single message expected. A record
    // is given up at its first failure: the one with <CALL:x> also lacks a band but is reported
    // once. Lengths too large for 32 or 64 bits must not wrap round to a small number. 19000101
    // 0000, which the Cabrillo writer puts for an impossible moment, is refused, so it does not
    // come back as a real one. The quoted tag is cut after 40 characters: CALL:, the line end and
    // 34 times x.
    struct Case {
        std::string Text;
        size_t Taken;
        std::string Problem;
    } cases[] = {
        {AdifQso("A1", "20231125", "1200") + "<CALL:5>A2", 1,
         "Record 2: the length of <CALL:5> reaches past the end of the file"},
        {AdifQso("A1", "20231125", "1200") + "<CALL:99999999999999999999999>A2", 1,
         "Record 2: the length of <CALL:99999999999999999999999> reaches past the end of the "
         "file"},
        {AdifQso("A1", "20231125", "1200") + F("CALL", "A2") + F("QSO_DATE", "20231125"), 1,
         "Record 2: no <EOR> at the end of the file"},
        {AdifQso("A1", "20231125", "1200") + "<CALL:2>A2<QSO_DATE:8", 1,
         "Record 2: a field is cut off by the end of the file"},
        {"<CALL:x>A1<QSO_DATE:8>20231125<TIME_ON:4>1200<EOR>" + AdifQso("A2", "20231125", "1200"),
         1, "Record 1: the length of <CALL:x> is not a number"},
        // One broken length costs only its record: the reading goes on at the
        // next record.
        {AdifQso("A1", "20231125", "1200") + "<CALL:5555555555>A2<QSO_DATE:8>20231125<EOR>\n" +
             AdifQso("A3", "20231125", "1200") + AdifQso("A4", "20231125", "1200"),
         3,
         "Record 2: the length of <CALL:5555555555> reaches past the end of the file; the record "
         "was skipped up to its <EOR>"},
        {AdifQso("A1", "20231125", "1200", F("BAND", "60m")) + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: '60m' has no band code in the log data file"},
        {AdifQso("A1", "20231125", "1200", F("BAND", "4M")) + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: '4m' has no band code in the log data file"},
        {AdifQso("A1", "20231125", "1200", F("BAND", "99m")) + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: unknown band '99m'"},
        {AdifQso("A1", "20231125", "1200", F("FREQ", "5.3")) + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: '60m' has no band code in the log data file"},
        {AdifQso("A1", "20231125", "1200", F("FREQ", "3.1")) + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: unknown band (frequency outside every band)"},
        // A zero byte would cut the call short: the record is refused.
        {AdifQso(std::string("W1\0AW", 5), "20231125", "1200") + AdifQso("A2", "20231125", "1200"),
         1, "Record 1: callsign holds a zero byte 'W1\\x00AW'"},
        {AdifQso("A1", "20230229", "1200") + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: impossible date or time '20230229 1200'"},
        {AdifQso("A1", "20231125", "2460") + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: impossible date or time '20231125 2460'"},
        {AdifQso("A1", "19000101", "0000") + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: impossible date or time '19000101 0000'"},
        {F("CALL", "A1") + "<EOR>" + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: no date or time"},
        {"<CALL:\n" + std::string(100, 'x') + ">A1<EOR>" + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: the length of <CALL:\\n" + std::string(34, 'x') + "...> is not a number"},
        {AdifQso("JA1ABCDEFGHIJKLMN", "20231125", "1200") + AdifQso("A2", "20231125", "1200"), 1,
         "Record 1: callsign longer than 16 characters 'JA1ABCDEFGHIJKLMN'"},
    };
    for (const Case& k : cases) {
        Collect c = Adif(k.Text);
        EXPECT_EQ(c.Records.size(), k.Taken) << k.Text;
        ASSERT_EQ(c.Problems.size(), 1u) << k.Text;
        EXPECT_EQ(c.Problems[0], k.Problem);
    }
}

TEST_F(ImportTest, AdifFieldIsTakenOnlyUnderItsWholeName) {
    // Each field comes after the record's own CALL, STX_STRING and
    // APP_KORVANT_MULT: a look-alike name must leave them as they were.
    struct Case {
        // The field is appended last, and a later field of the same name replaces an earlier one,
        // so <call:3>LOW changes the call while a near miss changes nothing. A leading zero in the
        // length and a type indicator are accepted, and in <X:1<CALL:3> the inner tag counts. A
        // name with a zero byte must not be compared as a C string, or it would pass for CALL.
        std::string Field;
        std::string Call, Sent, Mult;
    } cases[] = {
        {std::string("<CALL\0:3>BAD", 12), "A1", "59945", "JA1"},
        {"<CALL_:3>BAD", "A1", "59945", "JA1"},
        {"<CAL:3>BAD", "A1", "59945", "JA1"},
        {"<call:3>LOW", "LOW", "59945", "JA1"},
        {"<CaLl:3>MIX", "MIX", "59945", "JA1"},
        {"<CALL:03>Z03", "Z03", "59945", "JA1"},
        {"<X:1<CALL:3>LT2", "LT2", "59945", "JA1"},
        {"<RST\x7fSENT:3>111", "A1", "59945", "JA1"},
        {"<STX_STRING:2:S>77", "A1", "59977", "JA1"},
        {"<stx_string:2>78", "A1", "59978", "JA1"},
        {std::string("<STX_STRING\0:2>77", 17), "A1", "59945", "JA1"},
        {"<STX_STRINGS:2>77", "A1", "59945", "JA1"},
        {"<STX_STRI:2>77", "A1", "59945", "JA1"},
        {"<APP_KORVANT_MUL:2>W1", "A1", "59945", "JA1"},
        {"<APP_KORVANT_MULTI:2>W1", "A1", "59945", "JA1"},
        {"<app_korvant_mult:2>W1", "A1", "59945", "W1"},
    };
    for (const Case& k : cases) {
        const std::string text =
            AdifQso("A1", "20231125", "1200",
                    F("BAND", "20m") + F("MODE", "RTTY") + F("RST_SENT", "599") +
                        F("STX_STRING", "45") + F("APP_KORVANT_MULT", "JA1") + k.Field);
        Collect c = Adif(text);
        ASSERT_EQ(c.Records.size(), 1u) << k.Field;
        EXPECT_EQ(c.Records[0].call(), k.Call) << k.Field;
        EXPECT_EQ(c.Records[0].sent(), k.Sent) << k.Field;
        EXPECT_EQ(c.Records[0].OPT1(), k.Mult) << k.Field;
    }
    // The date under a look-alike name is no date.
    for (const std::string& date :
         {std::string("<QSO_DATE\0:8>20231125", 21), std::string("<QSO\x7f"
                                                                 "DATE:8>20231125")}) {
        // The odd name leaves the record with no date at all, and that has to be reported instead
        // of the bytes being read as QSO_DATE.
        Collect c = Adif(F("CALL", "A1") + date + F("TIME_ON", "1200") + "<EOR>");
        EXPECT_TRUE(c.Records.empty());
        ASSERT_EQ(c.Problems.size(), 1u);
        EXPECT_EQ(c.Problems[0], "Record 1: no date or time");
    }
}

TEST_F(ImportTest, TheRecordLabelIsMadeOnlyForAProblem) {
    // Static, so that the lambda below can count without a capture, which lets it convert to a
    // plain function pointer. It is set to 0 apart from the declaration because a static is
    // initialised once, and a repeated run of the test would start from the old count.
    static int made;
    made = 0;
    const ProblemPlace place{[](uint64_t n) {
                                 ++made;
                                 return "Record " + std::to_string(n);
                             },
                             7};
    // BuildQsoRecord is called directly here, without a reader: it returns true for a QSO that can
    // be stored, or false after adding its problem to the receiver.
    ForeignQso q;
    q.Call = "JA1AAA";
    q.Date = "20231125";
    q.Time = "1200";
    q.Band = "20m";
    q.Mode = "RTTY";
    Collect c;
    QSOREC record;
    EXPECT_TRUE(BuildQsoRecord(q, place, c, record));
    EXPECT_EQ(made, 0);
    // 60m is a real band without a code, so the second call fails and the label function runs
    // once, with the 7 from place.
    q.Band = "60m";
    EXPECT_FALSE(BuildQsoRecord(q, place, c, record));
    EXPECT_EQ(made, 1);
    ASSERT_EQ(c.Problems.size(), 1u);
    EXPECT_EQ(c.Problems[0], "Record 7: '60m' has no band code in the log data file");
}

TEST_F(ImportTest, ProblemsAreListedUpToThePaneLimit) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += AdifQso("A" + std::to_string(i), "20231125", "9999");
    Collect c = Adif(text);
    EXPECT_EQ(c.ProblemCount, 150u);
    std::vector<std::string> lines = c.ProblemTexts();
    // 99 problems and the closing line make 100; ProblemCount goes on counting past the limit,
    // here to 150.
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[98].substr(0, 10), "Record 99:");
    EXPECT_EQ(lines[99], "Too many Warnings");
}

// A large file is read in pieces on several threads: every count of threads
// gives what one pass gives, also where a piece starts inside the data of a
// field, where the file's modes fill the user mode table only together, and
// where the receiver stops the reading.
TEST_F(ImportTest, ReadingAdifInPiecesGivesWhatOnePassGives) {
    TempDir Dir;
    // What the receiver saw: each record as prepared, where it came from and
    // what Prepare said of it.
    class Keep : public CLogImport {
      public:
        // SIZE_MAX is out of reach for the record count, so the default receiver does not stop the
        // reading.
        explicit Keep(size_t stopAfter = SIZE_MAX) : StopAfter(stopAfter) {}
        bool Put(const QSOREC&) override { return false; } // never called
        // Marks the record and returns a kind that depends on the mode. PutPrepared notes both, so
        // a record that skipped Prepare, or got the kind of a neighbour, shows up in the
        // comparison.
        uint8_t Prepare(QSOREC& record) const override {
            record.setOPT2("prep");
            return record.mode() == ModeRtty ? 2 : 1;
        }
        bool PutPrepared(const QSOREC& record, uint64_t place, uint8_t kind) override {
            // Refuses before storing, so exactly StopAfter records are held when the reading
            // stops.
            if (Records.size() == StopAfter)
                return false;
            Records.push_back(record);
            Seen.push_back(std::to_string(place) + "/" + std::to_string(kind));
            ++Qsos;
            return true;
        }
        size_t StopAfter;
        std::vector<QSOREC> Records;
        std::vector<std::string> Seen;
    };
    // 40 of ADIF's mode names that are no fixed mode of a log data file: more
    // than the 32 user modes a log data file names.
    const std::vector<std::string> modes = {
        "ARDOP",  "ATV",   "C4FM",  "CHIP", "CLO",  "DOMINO", "DSTAR", "FAX",  "FSK441", "FT4",
        "FT8",    "HELL",  "ISCAT", "JT4",  "JT9",  "JT44",   "JT65",  "MFSK", "MSK144", "MT63",
        "OLIVIA", "OPERA", "PAC",   "PAX",  "PKT",  "PSK",    "PSK2K", "Q15",  "QRA64",  "ROS",
        "RTTYM",  "SSTV",  "T10",   "THOR", "THRB", "TOR",    "V4",    "VOI",  "WINMOR", "WSPR"};
    // Builds a log with faulty records spread through it. The seed is fixed, so the text is the
    // same in each run. manyModes adds the user modes listed above, and fieldsHoldEor puts record
    // ends into the data of comments.
    auto make = [&](bool manyModes, bool fieldsHoldEor, int records = 12000) {
        std::string text = "exported\n" + F("ADIF_VER", "3.1.0") + "<EOH>\n";
        uint32_t seed = 12345;
        // One step of a linear congruential generator; the comma expression stores the new seed
        // and returns bits 16 to 30, a number from 0 to 32767.
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
        for (int i = 0; i < records; ++i) {
            const uint32_t r = next();
            std::string more = F("BAND", r % 3 == 0 ? "40m" : "20m");
            // The mode moves on after 300 records, so 12000 records go through the 40 names once
            // and one piece of the file meets only some of them. The places for names run out, and
            // the pieces have to agree on which names got one.
            if (manyModes && r % 11 == 0)
                more += F("MODE", modes[(i / 300) % modes.size()]);
            else
                more += F("MODE", r % 5 == 0 ? "ft8" : "RTTY");
            more += F("RST_SENT", "599") + F("STX", std::to_string(r % 90 + 10));
            // The declared length covers these record ends, so they end nothing. A piece that
            // starts inside the comment would take them for real ones.
            if (fieldsHoldEor && r % 7 == 0)
                more += F("COMMENT", std::string(size_t(r % 40), '.') + "<EOR>x<eor>");
            if (r % 211 == 0)
                more += "<BAND:x>20m"; // a length that is no number
            if (r % 389 == 0)
                more += "<NOTES:999999999>x"; // a length past the end: only its record is lost
            const std::string day = r % 173 == 0 ? "20231131" : "20231125";
            text += AdifQso("JA" + std::to_string(i), day, "1200", more);
        }
        return text + F("CALL", "JA9END"); // no <EOR> at the end
    };
    // The end of a file in one long field that holds record ends: the pieces
    // cut there are all read again in one pass, to the end of the file.
    const std::string cutOff = make(false, false) + "<EOR>" +
                               F("COMMENT", std::string(300000, '-') + "<EOR>") + "<EOR>" +
                               "<COMMENT:999999>" + std::string(400000, '-') + "<EOR>";
    // A file damaged at random places: bytes that start, end or break tags
    // put in, and pieces cut out.
    auto damage = [](std::string text, uint32_t seed) {
        const std::string bits[] = {
            "<EOR>", "<eor>", "<", ">", ":", "<CALL:", "<X:999>", "<X:3>", std::string(1, '\0')};
        for (int k = 0; k < 3000; ++k) {
            seed = seed * 1103515245u + 12345u;
            const size_t at = size_t(seed >> 8) % text.size();
            // A seed that divides by 10 leaves 0 or 10 when divided by 20, so an erase takes out
            // ten bytes or none; with other seeds a fragment goes in.
            if (seed % 10 == 0)
                text.erase(at, seed % 20);
            else
                text.insert(at, bits[(seed >> 4) % std::size(bits)]);
        }
        return text;
    };
    // Kind 5 is longer than the steps one pass reads the file in.
    for (int kind = 0; kind < 9; ++kind) {
        // Kind 0 is the plain file, 1 has many modes, 2 comments with record ends, 3 both; 4 is
        // the cut-off end, 5 the long file, and 6 to 8 are damaged ones with the kind as the seed.
        const bool manyModes = kind == 1 || kind == 3, fieldsHoldEor = kind == 2 || kind == 3;
        const std::string text = kind == 4   ? cutOff
                                 : kind == 5 ? make(false, false, 60000)
                                 : kind > 5  ? damage(make(true, true), uint32_t(kind))
                                             : make(manyModes, fieldsHoldEor);
        // Guards the test itself: a smaller text might not be split and would prove nothing.
        ASSERT_GT(text.size(), kind == 5 ? size_t(5) << 20 : 1000000u);
        for (size_t stopAfter : {SIZE_MAX, size_t(7000)}) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << kind << ", modes " << manyModes << ", fields with <EOR> "
                         << fieldsHoldEor << ", stop after " << stopAfter);
            // The reading with one thread is the reference for the thread counts below; it is made
            // anew for each stop limit.
            Keep one(stopAfter);
            ReadAdif(text, one, 1);
            Dir.Write("log.adi", text);
            const int fd = ::open(Dir.File("log.adi").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            const void* mapped = MapFile(fd, text.size());
            ::close(fd);
            // The destructor releases the mapping on each way out, also when a failed ASSERT
            // returns from the test. The mapping stays valid after the descriptor is closed.
            struct Unmap {
                const void* Bytes;
                size_t Size;
                ~Unmap() { UnmapFile(Bytes, Size); }
            } unmap{mapped, text.size()};
            // More problems than are kept as lines, so the comparison also covers which ones are
            // kept when pieces are put together.
            if (stopAfter == SIZE_MAX && kind < 6) {
                EXPECT_GT(one.ProblemCount, CLogImport::ProblemLines);
            }
            // In memory with several threads; from the file mapped, whose pages
            // are let go as the reading goes on, with one and with several.
            for (unsigned threads : {2u, 3u, 8u, 101u, 108u}) {
                Keep many(stopAfter);
                // Counts above 100 stand for the mapped file: 101 is one thread and 108 is eight.
                if (threads > 100) {
                    ASSERT_NE(mapped, nullptr);
                    ReadAdif(std::string_view(static_cast<const char*>(mapped), text.size()), many,
                             threads - 100, true);
                } else {
                    ReadAdif(text, many, threads);
                }
                ASSERT_EQ(many.Records.size(), one.Records.size()) << threads << " threads";
                for (size_t i = 0; i < one.Records.size(); ++i)
                    ASSERT_EQ(many.Records[i].raw, one.Records[i].raw) << "record " << i;
                // Seen holds place and kind, so this also checks that the record numbers run on
                // across the pieces.
                EXPECT_EQ(many.Seen, one.Seen);
                EXPECT_EQ(many.Problems, one.Problems);
                EXPECT_EQ(many.ProblemCount, one.ProblemCount);
                EXPECT_EQ(many.Qsos, one.Qsos);
                EXPECT_EQ(many.Stopped, one.Stopped);
                // The header holds the user mode table, so the same names must have got the same
                // codes.
                EXPECT_EQ(many.Head.raw, one.Head.raw);
            }
        }
    }
}

TEST_F(ImportTest, CabrilloQsoLinesBecomeRecords) {
    const std::string text = "START-OF-LOG: 3.0\r\n"
                             "CALLSIGN: JA1ZZZ\r\n"
                             "CLAIMED-SCORE: 749\r\n"
                             "CLAIMED-SCORE : 749\r\n"
                             "SOAPBOX: a note: with colons\r\n"
                             "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 ja1aaa 599 60\r\n"
                             "qso:  7025.5 CW 2023-11-25 1201 JA1ZZZ 599 45 W1AW - -\r\n"
                             "QSO:    50 PH 2023-11-25 1202 JA1ZZZ 59 45 JA2BBB 59 61 1\r\n"
                             "X-QSO: 14000 RY 2023-11-25 1203 JA1ZZZ 599 45 JA3CCC 599 62\r\n"
                             "END-OF-LOG:\r\n";
    Collect c = Cabrillo(text);
    // Tags match in any letter case, and a blank before the colon is allowed. The 1 at the end of
    // the third QSO is a transmitter number, not part of the exchange, and X-QSO: gives no record.
    ASSERT_EQ(c.Records.size(), 3u);
    EXPECT_EQ(c.Records[0].call(), "JA1AAA");
    EXPECT_EQ(c.Records[0].band(), 6);
    EXPECT_EQ(c.Records[0].mode(), ModeRtty);
    EXPECT_EQ(c.Records[0].date(), 1125);
    EXPECT_EQ(c.Records[0].time(), TimeOf(21, 0));
    EXPECT_EQ(c.Records[0].sent(), "59945");
    EXPECT_EQ(c.Records[0].rcvd(), "59960");
    EXPECT_EQ(c.Records[1].band(), 4);
    // The record holds whole kHz, so 7025.5 is rounded up to 7026.
    EXPECT_EQ(c.Records[1].freq(), 7026);
    EXPECT_EQ(c.Records[1].mode(), 1);
    EXPECT_EQ(c.Records[1].rcvd(), ""); // "-" is an empty column
    EXPECT_EQ(c.Records[2].band(), 11);
    EXPECT_EQ(ModeName(c.Head, c.Records[2].mode()), "PH");
    // The headers are no problem; the QSO the entrant left out is counted.
    const std::vector<std::string> expected = {
        "Line 9: 1 X-QSO: line(s), QSOs the entrant left out of the entry, were not read"};
    EXPECT_EQ(c.Problems, expected);
}

// Every line end style gives the same records and the same problems: CR LF,
// LF alone, and CR alone (as an old Macintosh wrote text).
TEST_F(ImportTest, CabrilloOfEveryLineEndIsReadWhole) {
    const std::string lines[] = {"START-OF-LOG: 3.0",
                                 "CALLSIGN: JA1ZZZ",
                                 "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 JA1AAA 599 60",
                                 "QSO: 7025 RY 2023-11-25 1201 JA1ZZZ 599 45 W1AW 599 61",
                                 "QSO: 7025 RY 2023-11-25 1202",
                                 "END-OF-LOG:"};
    // Filled on the first pass, from CR LF, and compared with on the two others.
    Collect want;
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        Collect c = Cabrillo(text);
        ASSERT_EQ(c.Records.size(), 2u);
        EXPECT_EQ(c.Records[1].call(), "W1AW");
        EXPECT_EQ(c.Problems.size(), 1u); // the line cut short
        if (want.Records.empty()) {
            want = c;
            continue;
        }
        // Problem texts carry the line number, so CR LF must count as one line end, just as a lone
        // CR or LF does.
        EXPECT_EQ(c.Problems, want.Problems);
        for (size_t i = 0; i < c.Records.size(); ++i)
            EXPECT_EQ(c.Records[i].raw, want.Records[i].raw);
    }
}

TEST_F(ImportTest, CabrilloLinesOfEveryExchangeLayoutAreRead) {
    // The columns after the own call are split by their number: n sent, the call, n received, and
    // an even count means a transmitter number at the end. "599 25 TK W1AW 599 05 CT" has seven,
    // so n is 3; with the 1 behind it there are eight and n is still 3. The columns of an exchange
    // are joined without blanks.
    struct Case {
        const char* Name;
        const char* Line; // after "QSO: 14080 RY 2023-11-25 1200 "
        const char *Sent, *Call, *Rcvd;
    } cases[] = {
        {"RST and number", "JA1ZZZ 599 45 JA1AAA 599 60", "59945", "JA1AAA", "59960"},
        {"and a transmitter", "JA1ZZZ 599 45 JA1AAA 599 60 1", "59945", "JA1AAA", "59960"},
        {"grid square", "JA1ZZZ PM95 JA1AAA QM06", "PM95", "JA1AAA", "QM06"},
        {"one exchange, transmitter", "JA1ZZZ 45 JA1AAA 60 0", "45", "JA1AAA", "60"},
        {"RST, zone, state", "JA1ZZZ 599 25 TK W1AW 599 05 CT", "59925TK", "W1AW", "59905CT"},
        {"and a transmitter", "JA1ZZZ 599 25 TK W1AW 599 05 CT 1", "59925TK", "W1AW", "59905CT"},
        {"serial, precedence, check, section", "JA1ZZZ 1 A 72 JA W1AW 87 B 65 CT", "1A72JA", "W1AW",
         "87B65CT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        Collect c = Cabrillo(std::string("START-OF-LOG: 3.0\nQSO: 14080 RY 2023-11-25 1200 ") +
                             k.Line + "\nEND-OF-LOG:\n");
        ASSERT_EQ(c.Records.size(), 1u) << (c.Problems.empty() ? "" : c.Problems[0]);
        EXPECT_EQ(c.Records[0].sent(), k.Sent);
        EXPECT_EQ(c.Records[0].call(), k.Call);
        EXPECT_EQ(c.Records[0].rcvd(), k.Rcvd);
        EXPECT_EQ(c.Records[0].freq(), 14080);
        EXPECT_TRUE(c.Problems.empty());
    }
}

TEST_F(ImportTest, MalformedCabrilloLinesAreReportedByLine) {
    // One line of 1005 columns: frequency, mode, date, time and own call, then 1000 times 5. The
    // run of 3000 blanks must not count as columns.
    const std::string many = "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ" + std::string(3000, ' ') + [] {
        std::string cols;
        for (int i = 0; i < 1000; ++i)
            cols += " 5";
        return cols;
    }() + "\n";
    // The last literal holds a zero byte, and appending it as a C string ends there, so this text
    // stops after W1.
    const std::string text = "Uploaded by a log service\n"
                             "Address: 1-2-3 Somewhere\n"
                             "START-OF-LOG: 3.0\n"
                             "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 JA1AAA\n"
                             "QSO: 14000 RY 1900-01-01 0000 JA1ZZZ 599 45 JA1AAA 599 60\n"
                             "QSO: 14000 XX 2023-11-25 1200 JA1ZZZ 599 45 JA1AAA 599 60\n"
                             "QSO: 5350 RY 2023-11-25 1200 JA1ZZZ 599 45 JA1AAA 599 60\n"
                             "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 JA1AAA 599 60 X\n" +
                             many +
                             "this line has no tag\n"
                             "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 W1\0AW 599 60\n"
                             "QSO: 21000 RY 2023-11-25 1300 JA1ZZZ 599 45 JA1AAA 599 60\n";
    // Puts the zero byte in: the explicit length of 11 keeps it and the rest of the line behind
    // it. Then comes the last QSO, the one that must still be read.
    const std::string withZero = std::string(text.c_str()) + std::string("\0AW 599 60\n", 11) +
                                 "QSO: 21000 RY 2023-11-25 1300 JA1ZZZ 599 45 JA1AAA 599 60\n";
    Collect c = Cabrillo(withZero);
    ASSERT_EQ(c.Records.size(), 1u);
    EXPECT_EQ(c.Records[0].band(), 8);
    // Five columns come before the exchange, so the shortest line has 5+1+1+1 = 8 and the longest
    // 5+8+1+8 = 22; a transmitter number adds one.
    const std::string forms =
        "; expected frequency, mode, date, time, own call, the sent exchange, the call, the "
        "received exchange of as many columns (1 to 8), and a transmitter number or none: 8, 10, "
        "12 ... 22 columns, or one more)";
    const std::vector<std::string> expected = {
        "Line 1: text before START-OF-LOG: was ignored (2 line(s))",
        "Line 4: too few columns in the QSO line (7" + forms,
        "Line 5: impossible date or time '19000101 0000'",
        "Line 6: unknown mode 'XX'",
        "Line 7: '60m' has no band code in the log data file",
        "Line 8: the QSO line fits no layout (11" + forms,
        "Line 9: too many columns in the QSO line (1005" + forms,
        "Line 10: a line without a tag",
        "Line 11: callsign holds a zero byte 'W1\\x00AW'",
        "Line 12: no END-OF-LOG: line at the end of the file",
    };
    EXPECT_EQ(c.Problems, expected);
}

TEST_F(ImportTest, CabrilloIsFoundAfterANoteBeforeItsStart) {
    // A note may stand before the start line. What comes first decides: a field with a length, or
    // <EOH>, ahead of START-OF-LOG: makes the text ADIF, while a word in angle brackets such as a
    // mail address does not.
    EXPECT_EQ(DetectLogKind("Sent by a log service\r\n\r\nSTART-OF-LOG: 3.0\r\nEND-OF-LOG:\r\n"),
              LogFileKind::Cabrillo);
    // A log kept from a mail: its addresses in brackets are text.
    EXPECT_EQ(DetectLogKind("From: JA1ZZZ <ja1zzz@example.jp>\r\nTo: <log@example.org>\r\n\r\n"
                            "START-OF-LOG: 3.0\r\nEND-OF-LOG:\r\n"),
              LogFileKind::Cabrillo);
    EXPECT_EQ(DetectLogKind("Made by <LOGGER>\n<EOH>\nSTART-OF-LOG: 3.0\n"), LogFileKind::Adif);
    EXPECT_EQ(DetectLogKind("a note <CALL:6>JA1AAA\nSTART-OF-LOG: 3.0\n"), LogFileKind::Adif);
    // Not after an ADIF tag, nor after binary bytes, nor far down the file.
    EXPECT_EQ(DetectLogKind("<EOH>\nSTART-OF-LOG: 3.0\n"), LogFileKind::Adif);
    EXPECT_EQ(DetectLogKind(std::string("\x01\x02\nSTART-OF-LOG: 3.0\n")), LogFileKind::LogData);
    // 60 lines of 7 bytes put the start tag 420 bytes down, too far for it to be taken as the
    // beginning of a log.
    std::string far;
    for (int i = 0; i < 60; ++i)
        far += "a note\n";
    EXPECT_EQ(DetectLogKind(far + "START-OF-LOG: 3.0\n"), LogFileKind::LogData);
}

// ---------------------------------------------------------------------------
// The converter

class ConvertTest : public ImportTest {
  protected:
    void SetUp() override { ImportTest::SetUp(); }
    TempDir Dir;
    FakePresenter Boxes;
    // Members are destroyed in reverse order, so declaring this after Boxes ends the installation
    // while the presenter still exists.
    ScopedPresenter UseBoxes{&Boxes};
};

TEST_F(ConvertTest, ConvertedFileIsACompleteLogDataFile) {
    // The last QSO is at 00:00:00 Japan time: a time of 0, which is no
    // unfinished entry here.
    const std::string source = Dir.File("log.adi");
    const std::string text =
        "<EOH>" + AdifQso("JA1AAA", "20231125", "1200", F("BAND", "20m") + F("MODE", "FT8")) +
        AdifQso("JA2BBB", "20231125", "1201") + AdifQso("JA3CCC", "20231125", "1500");
    Dir.Write("log.adi", text);
    ImportResult result;
    ASSERT_TRUE(ConvertLog(source.c_str(), LogFileKind::Adif, Dir.File("log.nvr"), result));
    EXPECT_EQ(result.Qsos, 3u);
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Dir.Read("log.adi"), text);

    LogContents log = ReadLog(Dir.File("log.nvr"));
    ASSERT_EQ(log.Records.size(), 3u);
    EXPECT_EQ(log.Head.indexForm(), 2);
    EXPECT_EQ(log.Head.tailLength(), 0);
    // Header block, three records and three index entries, nothing more: with a tail length of 0
    // this shows that the converter leaves no spare room at the end.
    EXPECT_EQ(log.Size, HeaderBlockSize + 3 * (RecordSize + IndexEntrySize));
    EXPECT_EQ(ModeName(log.Head, FirstUserMode), "FT8");
    std::vector<std::string> calls;
    for (const QSOREC& r : log.Records)
        calls.push_back(std::string(r.call()));
    // The index must hold one callsign per record, at the same position.
    EXPECT_EQ(log.Index, calls);
    EXPECT_EQ(calls, (std::vector<std::string>{"JA1AAA", "JA2BBB", "JA3CCC"}));
    EXPECT_EQ(log.Records[2].time(), 0);

    // The reader takes it as it is; nothing but the new file is left.
    CLogFile file;
    ASSERT_TRUE(file.Open(Dir.File("log.nvr").c_str(), false));
    EXPECT_EQ(file.GetCount(), 3);
    EXPECT_TRUE(Boxes.Boxes.empty());
    file.Close();
    int files = 0;
    for (const char* name : {"log.adi", "log.nvr"})
        files += Dir.Exists(name);
    EXPECT_EQ(files, 2);
    // Two names found and two entries in the folder: no temporary file is left.
    EXPECT_EQ(EntriesIn(Dir.path()), 2u);
}

TEST_F(ConvertTest, FileWithoutQsosGivesAMessageAndLeavesTheTargetAlone) {
    Dir.Write("old.nvr", "previous");
    // The first source has a header only; the second has one record, refused for month 13. Either
    // way there is no QSO to write, and the target must keep its content.
    for (const std::string& text :
         {std::string("<ADIF_VER:5>3.1.0<EOH>"), AdifQso("A1", "20231399", "1200")}) {
        Dir.Write("none.adi", text);
        Boxes.Boxes.clear();
        ImportResult result;
        EXPECT_FALSE(ConvertLog(Dir.File("none.adi").c_str(), LogFileKind::Adif,
                                Dir.File("old.nvr"), result));
        ASSERT_FALSE(Boxes.Boxes.empty());
        EXPECT_EQ(Boxes.Boxes.back().Kind, BoxKind::Error);
        EXPECT_NE(Boxes.Boxes.back().Text.find("holds no QSO"), std::string::npos);
        EXPECT_EQ(Dir.Read("old.nvr"), "previous");
    }
    EXPECT_EQ(EntriesIn(Dir.path()), 2u);
}

TEST_F(ConvertTest, ReadOnlyTargetIsNotReplaced) {
    Dir.Write("log.adi", "<EOH>" + AdifQso("JA1AAA", "20231125", "1200"));
    Dir.Write("log.nvr", "kept");
    SetReadOnly(Dir.File("log.nvr"), true);
    ImportResult result;
    EXPECT_FALSE(
        ConvertLog(Dir.File("log.adi").c_str(), LogFileKind::Adif, Dir.File("log.nvr"), result));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find("read-only"), std::string::npos) << Boxes.Boxes[0].Text;
    EXPECT_EQ(Dir.Read("log.nvr"), "kept");
    SetReadOnly(Dir.File("log.nvr"), false);

    // A folder that cannot be written into is named as the cause (Windows
    // folders carry no write permission to take away).
    if (OnWindows)
        return;
    Boxes.Boxes.clear();
    ASSERT_EQ(::chmod(Dir.path().c_str(), 0555), 0);
    // EXPECT and not ASSERT: returning here would leave the folder without write permission, and
    // it could not be emptied afterwards.
    EXPECT_FALSE(
        ConvertLog(Dir.File("log.adi").c_str(), LogFileKind::Adif, Dir.File("new.nvr"), result));
    ::chmod(Dir.path().c_str(), 0755);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find("its folder is not writable"), std::string::npos)
        << Boxes.Boxes[0].Text;
    EXPECT_FALSE(Dir.Exists("new.nvr"));
}

// Reading straight from the file: the records ConvertLog writes, in their
// order, and nothing written anywhere.
TEST_F(ConvertTest, ReadingAFileGivesTheRecordsTheConversionWrites) {
    // The fourth record has an unknown band, so both ways must give three QSOs and one problem.
    const std::string text =
        "<EOH>" + AdifQso("JA1AAA", "20231125", "1200", F("BAND", "20m") + F("MODE", "FT8")) +
        AdifQso("JA2BBB", "20231125", "1201") + AdifQso("JA3CCC", "20231125", "1500") +
        AdifQso("JA4DDD", "20231125", "1202", F("BAND", "99m") + F("MODE", "RTTY"));
    Dir.Write("log.adi", text);
    const std::string source = Dir.File("log.adi");
    ImportResult converted;
    ASSERT_TRUE(ConvertLog(source.c_str(), LogFileKind::Adif, Dir.File("log.nvr"), converted));
    const LogContents expected = ReadLog(Dir.File("log.nvr"));
    Boxes.Boxes.clear();
    // Taken after the conversion has added its file, so a later difference can only come from
    // ReadLogFile.
    const size_t entries = EntriesIn(Dir.path());

    Collect read;
    ImportResult result;
    ASSERT_TRUE(ReadLogFile(source.c_str(), LogFileKind::Adif, read, result));
    EXPECT_EQ(result.Qsos, 3u);
    EXPECT_EQ(result.ProblemCount, 1u);
    EXPECT_EQ(result.Problems, converted.Problems);
    EXPECT_TRUE(Boxes.Boxes.empty());
    ASSERT_EQ(read.Records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The user mode names are in the converted file's header only.
        EXPECT_EQ(read.Records[i].raw, expected.Records[i].raw) << "record " << i;
    }
    // The receiver's own header is filled during the reading, so the user mode codes in its
    // records can be named without a converted file.
    EXPECT_EQ(read.Head.modeName(0), "FT8");
    EXPECT_EQ(EntriesIn(Dir.path()), entries);
    EXPECT_EQ(Dir.Read("log.adi"), text);

    // Without a QSO, and a file that cannot be read: the message.
    Dir.Write("none.adi", "<ADIF_VER:5>3.1.0<EOH>" + AdifQso("A1", "20231399", "1200"));
    for (const std::string name : {"none.adi", "missing.adi"}) {
        Boxes.Boxes.clear();
        Collect none;
        EXPECT_FALSE(ReadLogFile(Dir.File(name).c_str(), LogFileKind::Adif, none, result));
        ASSERT_FALSE(Boxes.Boxes.empty());
        EXPECT_EQ(Boxes.Boxes.back().Kind, BoxKind::Error);
        // The two failures must be told apart: a file that was read but gave no record, and one
        // that could not be opened.
        EXPECT_NE(Boxes.Boxes.back().Text.find(name == "none.adi" ? "holds no QSO" : "Cannot open"),
                  std::string::npos)
            << Boxes.Boxes.back().Text;
        EXPECT_TRUE(none.Records.empty());
    }
}

// A file cut short while it is read (another program truncates it): no
// crash, a message naming it, and nothing of it used.
TEST_F(ConvertTest, FileCutShortWhileItIsReadGivesAMessage) {
    if (OnWindows)
        GTEST_SKIP() << "Windows does not let a file be cut while it is mapped for reading";
    std::string text = "<EOH>\n";
    for (int i = 0; i < 40000; ++i)
        text += AdifQso("JA" + std::to_string(i), "20231125", "1200");
    Dir.Write("log.adi", text);
    const std::string source = Dir.File("log.adi");
    for (const char* cabrillo : {"", "cabrillo"}) {
        SCOPED_TRACE(*cabrillo ? "Cabrillo" : "ADIF");
        if (*cabrillo) {
            std::string lines = "START-OF-LOG: 3.0\n";
            for (int i = 0; i < 40000; ++i)
                lines += "QSO: 14000 RY 2023-11-25 1200 JA1ZZZ 599 45 JA" + std::to_string(i) +
                         " 599 60\n";
            // Written anew for the second pass, since the first one has cut the file to nothing.
            Dir.Write("log.adi", lines + "END-OF-LOG:\n");
        }
        // Cuts the file to zero bytes when the first record arrives, while it is still being read.
        // On POSIX systems touching a mapped page past the end of its file raises SIGBUS, which by
        // default ends the process, so the reader has to turn this into an ordinary failure.
        class CutAtFirst : public Collect {
          public:
            explicit CutAtFirst(std::string path) : Path(std::move(path)) {}
            bool Put(const QSOREC& record) override {
                if (Records.empty())
                    std::filesystem::resize_file(Path, 0);
                return Collect::Put(record);
            }
            std::string Path;
        } cut(source);
        ImportResult result;
        Boxes.Boxes.clear();
        EXPECT_FALSE(ReadLogFile(
            source.c_str(), *cabrillo ? LogFileKind::Cabrillo : LogFileKind::Adif, cut, result));
        ASSERT_FALSE(Boxes.Boxes.empty());
        EXPECT_EQ(Boxes.Boxes.back().Kind, BoxKind::Error);
        EXPECT_NE(Boxes.Boxes.back().Text.find("changed while it was read"), std::string::npos)
            << Boxes.Boxes.back().Text;
        EXPECT_NE(Boxes.Boxes.back().Text.find(source), std::string::npos);
    }
}

#ifdef __linux__
// The resident pages of this process now, in bytes.
int64_t ResidentBytes() {
    // The second number of statm is the resident size in pages, hence the factor at the end. If
    // the file cannot be opened or parsed the result is 0.
    long total = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &total, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return int64_t(resident) * ::sysconf(_SC_PAGESIZE);
}

// One record, then a hole of zeros of 512 MB: the pages read are let go as the
// reading goes on, so the file never lies in memory whole.
TEST_F(ConvertTest, LongRunWithoutAFieldIsReadWithoutHoldingItsPages) {
    Dir.Write("sparse.adi", "<EOH>" + AdifQso("JA1AAA", "20231125", "1200"));
    const std::string source = Dir.File("sparse.adi");
    // Growing the file this way adds zeros without writing them, so it takes little disk space
    // where sparse files are supported.
    std::filesystem::resize_file(source, uintmax_t(512) << 20);
    const int64_t before = ResidentBytes();
    // Shared with the watching thread, hence atomic. Only that thread changes it later, so reading
    // it and then storing the larger value loses nothing.
    std::atomic<int64_t> peak{before};
    std::atomic<bool> reading{true};
    std::thread watch([&] {
        while (reading) {
            peak = std::max<int64_t>(peak, ResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    Collect read;
    ImportResult result;
    // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable, which
    // ends the program through std::terminate.
    EXPECT_TRUE(ReadLogFile(source.c_str(), LogFileKind::Adif, read, result));
    // Has to come before join(), or the thread would go on sampling and join would not return.
    reading = false;
    watch.join();
    EXPECT_EQ(read.Records.size(), 1u);
    // The bound is a quarter of the 512 MB: room for buffers and pages not yet let go, but far
    // less than the file.
    EXPECT_LT(peak - before, int64_t(128) << 20) << "bytes of the file held at once";
}
#endif

// The conversion of a file large enough to be read in pieces writes the
// records and user modes of one pass.
TEST_F(ConvertTest, LargeFileIsConvertedAsOnePassReadsIt) {
    std::string text = "<EOH>\n";
    // Times of six and four digits alternate, and one record in five has a user mode: JT65 where i
    // divides by 10, FT8 at 5, 15 and so on.
    for (int i = 0; i < 8000; ++i)
        text += AdifQso("JA" + std::to_string(i), "20231125", i % 2 ? "1200" : "123456",
                        F("BAND", i % 3 ? "20m" : "40m") +
                            F("MODE", i % 5    ? "RTTY"
                                      : i % 10 ? "FT8"
                                               : "JT65") +
                            F("COMMENT", "a remark"));
    ASSERT_GT(text.size(), 600000u); // read in pieces
    Collect one;
    ReadAdif(text, one, 1);
    Dir.Write("big.adi", text);
    ImportResult result;
    ASSERT_TRUE(
        ConvertLog(Dir.File("big.adi").c_str(), LogFileKind::Adif, Dir.File("big.nvr"), result));
    EXPECT_EQ(result.Qsos, 8000u);
    const LogContents log = ReadLog(Dir.File("big.nvr"));
    ASSERT_EQ(log.Records.size(), one.Records.size());
    for (size_t i = 0; i < log.Records.size(); ++i)
        ASSERT_EQ(log.Records[i].raw, one.Records[i].raw) << "record " << i;
    // Record 0 is JT65, so it gets the first user code, and FT8 from record 5 the second. The
    // order in which pieces finish must not change that.
    EXPECT_EQ(log.Head.modeName(0), "JT65");
    EXPECT_EQ(log.Head.modeName(1), "FT8");
}

TEST_F(ConvertTest, LargeFilesAreReadAndBinaryFilesAreNoAdif) {
    // 200 MB: one QSO, then text outside fields (a hole of zero bytes).
    const std::string big = Dir.File("big.adi");
    Dir.Write("big.adi", "<EOH>" + AdifQso("JA1AAA", "20231125", "1200") + " ");
    // truncate also lengthens a file; the added part reads as zero bytes.
    ASSERT_EQ(truncate(big.c_str(), 200LL * 1024 * 1024), 0);
    EXPECT_EQ(DetectLogFileKind(big.c_str()), LogFileKind::Adif);
    ImportResult result;
    ASSERT_TRUE(ConvertLog(big.c_str(), LogFileKind::Adif, Dir.File("big.nvr"), result));
    EXPECT_EQ(result.Qsos, 1u);
    // Zero bytes after the last <EOR> are text outside fields, not an unfinished record.
    EXPECT_EQ(result.ProblemCount, 0u);

    const std::string binary = Dir.File("binary.adi");
    // The bytes begin with the PNG signature, and a <CALL:3> tag follows. The explicit length
    // keeps the zero bytes, and the result shows that neither the tag nor the .adi suffix
    // outweighs binary content.
    Dir.Write("binary.adi", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR<CALL:3>ABC", 25));
    EXPECT_EQ(DetectLogFileKind(binary.c_str()), LogFileKind::LogData);
    Dir.Write("empty.adi", "");
    EXPECT_EQ(DetectLogFileKind(Dir.File("empty.adi").c_str()), LogFileKind::Empty);
}
