// SPDX-License-Identifier: GPL-3.0-or-later
// One ADIF record of a work-log QSO.
#include <gtest/gtest.h>

#include "formats/AdifWriter.h"
#include "formats/ImportLog.h"
#include "reports/ReportsFixture.h"
#include "support/LogBuilder.h"

// Checks how a QSO record turns into ADIF text: first as a single record string, then read back
// through the importer, then as a whole log file written from a contest. The round trip is not an
// identity: the writer puts the stored date and time out unchanged while ReadAdif adds nine hours,
// so the expected moment differs from the one written. The log test adds its QSOs and calls Run()
// before it asks for the path and writes.
TEST(AdifWriterTest, RecordCarriesTheQsoAndLeavesOutEmptyFields) {
    LOGHEAD head;
    head.InitNew();
    QSOREC rec = MakeQso("JA1AAA", 23, 1125, TimeOf(12, 0, 34), ModeRtty, 6);
    rec.setFreq(14085);
    // The first three characters go out as RST_SENT and the rest as STX_STRING, so 59945 gives 599
    // and 45; the received 599 has no rest and gives no exchange field.
    rec.setSent("59945");
    rec.setRcvd("599");
    rec.setOPT1("*INV*");
    rec.setOPT2("AS");
    rec.setPoints("0");
    EXPECT_EQ(AdifQsoRecord(rec, head),
              "<CALL:6>JA1AAA <QSO_DATE:8>20231125 <TIME_ON:6>120034 <BAND:3>20m "
              "<FREQ:6>14.085 <MODE:4>RTTY <RST_SENT:3>599 <STX_STRING:2>45 <RST_RCVD:3>599 "
              "<CONT:2>AS <APP_KORVANT_MULT:5>*INV* <APP_KORVANT_POINTS:1>0 <EOR>");

    // A frequency field that is no kHz of the band is not given; an
    // impossible date gives no date and time; Shift-JIS bytes are counted.
    QSOREC odd = MakeQso("\x83\x65\x83\x58\x83\x67", 23, 1332, TimeOf(1, 0), ModeRtty, 2);
    odd.setFreq(7);
    EXPECT_EQ(AdifQsoRecord(odd, head),
              "<CALL:6>\x83\x65\x83\x58\x83\x67 <BAND:3>80m <MODE:4>RTTY <EOR>");
}

TEST(AdifWriterTest, RecordReadsBackAsTheSameQso) {
    LOGHEAD head;
    head.InitNew();
    QSOREC rec = MakeQso("W1AW", 99, 1231, TimeOf(23, 59, 58), ModeRtty, 10);
    rec.setSent("59945");
    rec.setRcvd("59960");
    rec.setOPT1("W1");
    rec.setOPT2("NA");
    struct One : CLogImport {
        bool Put(const QSOREC& r) override {
            Got = r;
            // The receiver does its own counting; without this line back.Qsos would stay 0 and the
            // assertion after ReadAdif would fail.
            ++Qsos;
            return true;
        }
        QSOREC Got;
    } back;
    ReadAdif(AdifQsoRecord(rec, head), back);
    ASSERT_EQ(back.Qsos, 1u);
    // Japan time, 9 hours on: the first of January 2000.
    EXPECT_EQ(back.Got.year(), 0);
    EXPECT_EQ(back.Got.date(), 101);
    EXPECT_EQ(back.Got.time(), TimeOf(8, 59, 58));
    EXPECT_EQ(back.Got.band(), 10);
    EXPECT_EQ(back.Got.call(), "W1AW");
    EXPECT_EQ(back.Got.sent(), "59945");
    EXPECT_EQ(back.Got.rcvd(), "59960");
    EXPECT_EQ(back.Got.OPT1(), "W1");
    EXPECT_EQ(back.Got.OPT2(), "NA");
}

namespace {
class AdifLogTest : public ReportsTest {};
} // namespace

TEST_F(AdifLogTest, QsosWithImpossibleDatesAreWrittenAndCounted) {
    Add(Q(B20, 1125, 9, 5, "DL1ABC", "59945", "59935", "3", "DL"));
    Add(Q(B20, 1325, 9, 6, "F5ABC", "59945", "59936", "3", "F"));
    ASSERT_TRUE(Run());
    // Drops whatever Run() has shown, so that the count of one further down is the writer's
    // message alone.
    Boxes.Boxes.clear();
    const std::string path = AdifPath(Contest);
    ASSERT_EQ(path, Dir.File("JA1ZZZ.adi"));
    ASSERT_TRUE(WriteAdif(Contest, path));
    const std::string adif = Dir.Read("JA1ZZZ.adi");
    EXPECT_EQ(adif.find("KORVANT ADIF log"), 0u);
    EXPECT_NE(adif.find("<CALL:6>DL1ABC <QSO_DATE:8>20231125 <TIME_ON:6>090500 "),
              std::string::npos);
    // BAND right after CALL shows that both the date and the time were left out for month 13.
    EXPECT_NE(adif.find("<CALL:5>F5ABC <BAND:3>20m "), std::string::npos);
    EXPECT_NE(adif.find("<EOR>\r\n"), std::string::npos);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "1 QSO(s) with an impossible date or time were written to '" +
                                       path + "' without QSO_DATE and TIME_ON.");
}
