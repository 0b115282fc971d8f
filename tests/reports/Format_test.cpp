// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-made report fields against the printf conversions they stand for,
// over tables of values that fit their field, fill it exactly and overflow it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reports/Format.h"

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
