// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-made report fields against the printf conversions they stand for,
// over tables of values that fit their field, fill it exactly and overflow it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reports/Format.h"
#include "reports/ReportFile.h"
#include "reports/Reports.h"

namespace {

std::string Printf(const char* format, const char* text, int width) {
    char out[256];
    int n = std::snprintf(out, sizeof out, format, width, text);
    return std::string(out, size_t(n));
}

std::string Printf(const char* format, unsigned value, int width) {
    char out[64];
    int n = std::snprintf(out, sizeof out, format, width, value);
    return std::string(out, size_t(n));
}

const std::vector<std::string> Texts = {
    "",
    "A",
    "3.5",
    "1200",
    "10.1G",
    "JA1ZZZ",
    "JA1ZZZ/1",
    "KH6/JA1ZZZ/P",
    "VP2E/JA1ZZZ/MM9",  // wider than the widest field
    "\x83\x5c\x8a\xbf", // Shift-JIS bytes are counted as bytes
    "a\nb",             // a line feed is a byte like any other here
};

const std::vector<unsigned> Numbers = {0,     1,      9,          10,          99,
                                       100,   999,    1000,       9999,        10000,
                                       65535, 123456, 999999999u, 1000000000u, 4294967295u};

const std::vector<int> Widths = {0, 1, 2, 3, 4, 5, 8, 13};

} // namespace

TEST(FormatTest, TextsMatchPrintf) {
    for (const std::string& text : Texts) {
        for (int width : Widths) {
            SCOPED_TRACE("text '" + text + "' width " + std::to_string(width));
            CReportLine line;
            AppendChar(line, 'x');
            AppendLeft(line, text, size_t(width));
            EXPECT_EQ(line.View(), "x" + Printf("%-*s", text.c_str(), width));
        }
        CReportLine line;
        AppendChar(line, 'x');
        AppendText(line, text);
        EXPECT_EQ(line.View(), "x" + text);
    }
}

TEST(FormatTest, NumbersMatchPrintf) {
    struct Fill {
        NumberFill Kind;
        const char* Format;
    };
    const Fill fills[] = {{NumberFill::Spaces, "%*u"},
                          {NumberFill::Zeros, "%0*u"},
                          {NumberFill::SpacesAfter, "%-*u"}};
    for (const Fill& fill : fills) {
        for (unsigned value : Numbers) {
            for (int width : Widths) {
                SCOPED_TRACE(std::string(fill.Format) + " of " + std::to_string(value) + " width " +
                             std::to_string(width));
                CReportLine line;
                AppendChar(line, 'x');
                AppendNumber(line, value, size_t(width), fill.Kind);
                EXPECT_EQ(line.View(), "x" + Printf(fill.Format, value, width));
            }
        }
    }
}

TEST(FormatTest, LineGrowsAcrossManyFieldsAndClearStartsAgain) {
    // Longer than the room a line first takes, so that it grows on the way.
    CReportLine line;
    std::string expected;
    for (unsigned k = 0; k < 200; ++k) {
        AppendLeft(line, "JA1ZZZ", 13);
        AppendNumber(line, k, 4, NumberFill::Zeros);
        AppendChar(line, ' ');
        expected += Printf("%-*s", "JA1ZZZ", 13) + Printf("%0*u", k, 4) + " ";
    }
    EXPECT_EQ(line.View(), expected);
    line.Clear();
    EXPECT_EQ(line.View(), "");
    AppendNumber(line, 7, 3);
    EXPECT_EQ(line.View(), "  7");
}

// A line written through a position of its own, with its room taken once and
// what was not used given back, holds the bytes the printf conversions give;
// a number never takes more than NumberRoom of its width.
TEST(FormatTest, PutFormsInRoomTakenOnceMatchPrintf) {
    for (const std::string& text : Texts) {
        for (unsigned value : Numbers) {
            for (int width : Widths) {
                SCOPED_TRACE("text '" + text + "' value " + std::to_string(value) + " width " +
                             std::to_string(width));
                CReportLine line;
                AppendChar(line, 'x');
                char* const begin =
                    line.Extend(text.size() + size_t(width) + 3 * NumberRoom(size_t(width)) + 2);
                char* at = PutLeft(begin, text, size_t(width));
                at = PutChar(at, '|');
                char* number = at;
                at = PutNumber(at, value, size_t(width));
                EXPECT_LE(size_t(at - number), NumberRoom(size_t(width)));
                at = PutNumber(at, value, size_t(width), NumberFill::Zeros);
                at = PutNumber(at, value, size_t(width), NumberFill::SpacesAfter);
                at = PutText(at, text);
                line.CutAt(at);
                EXPECT_EQ(line.View(), "x" + Printf("%-*s", text.c_str(), width) + "|" +
                                           Printf("%*u", value, width) +
                                           Printf("%0*u", value, width) +
                                           Printf("%-*u", value, width) + text);
                AppendChar(line, 'y');
                EXPECT_EQ(line.View().back(), 'y');
            }
        }
    }
}

// The bytes a log sheet line takes, worked out from the record's fields, are
// those of the line made and written with CR LF ends: fields that fit their
// columns, overflow them, are empty, fill their whole field in the record,
// or hold line ends of their own, and numbers of every width.
TEST(SheetLine, SizeWorkedOutIsTheSizeOfTheLineMade) {
    struct Case {
        const char* name;
        const char *call, *sent, *rcvd, *points, *newMulti;
        uint16_t date, time;
        uint8_t band;
    };
    const Case cases[] = {
        {"ordinary", "JA1ABC", "59952", "59912", "2", "", 106, 1800, 6},
        {"new multiplier", "W1AW", "59952", "599100", "3", "W1", 1231, 43199, 2},
        {"long call and number", "JA1ABC/2/QRP/PX", "5992000", "59912345678", "3", "", 106, 0, 10},
        {"empty fields", "", "", "", "", "", 0, 0, 0},
        {"short reports", "K1", "5", "59", "", "", 101, 30, 14},
        {"long mark", "JA1ABC", "59952", "59912", "0", "*UNKNOWN*", 106, 1800, 6},
        {"line ends in the texts", "JA\n1\nA", "5\n9952\n", "\n59\n12", "\n", "J\nA", 106, 1800, 6},
        {"widest numbers", "JA1ABC", "59952", "59912", "12", "JA1", 65535, 65535, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSOREC rec{};
        rec.setCall(c.call);
        rec.setSent(c.sent);
        rec.setRcvd(c.rcvd);
        rec.setPoints(c.points);
        rec.setOPT1(c.newMulti);
        rec.setDate(c.date);
        rec.setTime(c.time);
        rec.setBand(c.band);
        CReportLine line;
        FormatSheetLine(line, rec, rec.OPT1());
        EXPECT_EQ(SheetLineFileSize(rec, rec.OPT1()), CReportFile::FileSize(line.View()));
    }
    // Fields that fill the record's field to its end, without a zero byte.
    QSOREC full{};
    for (int k = 0; k < QSOREC::CallSize; ++k)
        full.raw[size_t(QSOREC::CallAt + k)] = uint8_t('A' + k % 26);
    for (int k = 0; k < QSOREC::SentSize; ++k)
        full.raw[size_t(QSOREC::SentAt + k)] = uint8_t(k % 7 == 3 ? '\n' : '5');
    for (int k = 0; k < QSOREC::RcvdSize + QSOREC::PointsSize; ++k)
        full.raw[size_t(QSOREC::RcvdAt + k)] = uint8_t('9');
    for (int k = 0; k < QSOREC::Opt1Size; ++k)
        full.raw[size_t(QSOREC::Opt1At + k)] = uint8_t('M');
    CReportLine line;
    for (const std::string_view shown :
         {std::string_view(), full.OPT1(), std::string_view("*DUP*")}) {
        FormatSheetLine(line, full, shown);
        EXPECT_EQ(SheetLineFileSize(full, shown), CReportFile::FileSize(line.View()));
    }
}
