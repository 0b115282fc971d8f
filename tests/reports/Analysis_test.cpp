// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis file.
#include <map>

#include "ReportsFixture.h"
#include "reports/Reports.h"

namespace {

// Checks the analysis report against tables written out by hand. Most tests put QSOs into the log
// with Add, let Run make the reports and look in the .ana text for whole blocks of lines, written
// here with \n and turned by Crlf into the file's line ends. The empty report is instead built
// from the titles and dash cells and compared in full. The last test goes below the text and
// compares the rows from CountAnalysisCalls with a plain count in a std::map.
const char* const MultiplierTitles[][2] = {
    {"[Number of QSOs according to a JA's area]\n", "Area   3.5    7   14   21   28  all\n"},
    {"[Number of QSOs according to a W's area]\n", "Area   3.5    7   14   21   28  all\n"},
    {"[Number of QSOs according to a VE's area]\n", "Area   3.5    7   14   21   28  all\n"},
    {"[Number of QSOs according to a VK's area]\n", "Area   3.5    7   14   21   28  all\n"},
    {"[Number of QSOs according to a DX entity]\n", "Entity 3.5    7   14   21   28  all\n"},
};
// Day and hour tables take turns, in the order of the report; the empty-report test relies on the
// odd indexes being the hour tables.
const char* const TimeTitles[][2] = {
    {"[Number of QSOs according to a day(UTC)]\n", "Day    3.5    7   14   21   28  all\n"},
    {"[Number of QSOs according to an hour(UTC)]\n", "Hour   3.5    7   14   21   28  all\n"},
    {"[Number of NEW MULTIs according to a day(UTC)]\n", "Day    3.5    7   14   21   28  all\n"},
    {"[Number of NEW MULTIs according to an hour(UTC)]\n", "Hour   3.5    7   14   21   28  all\n"},
};

// A cell without QSOs, five characters wide with a closing blank. A time table's row ends in such
// a cell, blank included; the total row of an empty multiplier table ends in "   -" without it.
const std::string Dash = "   - ";

std::string Dashes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += Dash;
    return s;
}

// Takes the area text before the points, while ::Q has the points first, and fills in two texts
// that no test here varies. Seven arguments against nine keep the two functions apart.
Qso Q(uint8_t band, uint16_t date, int hour, int minute, const char* call, const char* opt1,
      const char* points) {
    return ::Q(band, date, hour, minute, call, "59945", "59930", points, opt1);
}

} // namespace

TEST_F(ReportsTest, AnalysisOfEmptyWorkLogHasOnlyEmptyTables) {
    EXPECT_TRUE(Run());

    std::string expected = "\nAnalysis of 2000 BELKO RTTY CONTEST\n\n";
    expected += "[Number of QSOs according to a callsign (0/0)]\n";
    // The callsign table has fifty numbered rows even with no station. The number is padded to
    // four places and followed by a blank.
    for (int row = 1; row <= 50; ++row) {
        char number[8];
        std::snprintf(number, sizeof number, "%-4d ", row);
        expected += std::string(number) + "\n";
    }
    expected += "\n";
    for (const auto& t : MultiplierTitles)
        expected += std::string(t[0]) + t[1] + "all   " + Dashes(5) + "   -\n\n";
    // No day has a QSO, so a day table is only its total row; an hour table has its 24 rows
    // regardless.
    for (int table = 0; table < 4; ++table) {
        expected += std::string(TimeTitles[table][0]) + TimeTitles[table][1];
        if (table % 2 == 1) {
            for (int hour = 0; hour < 24; ++hour) {
                char number[8];
                std::snprintf(number, sizeof number, "%02d    ", hour);
                expected += std::string(number) + Dashes(6) + "\n";
            }
        }
        expected += "all   " + Dashes(6) + "\n\n";
    }
    EXPECT_EQ(Report(".ana"), Crlf(expected));
}

TEST_F(ReportsTest, AnalysisCountsStationsAreasDaysAndHours) {
    // Of these nine QSOs the second W1AW on 20 m and the *INV* one count nowhere. Seven remain,
    // from five stations, which is the (5/7) in the title.
    Add(Q(B80, 1125, 10, 0, "JA1ABC", "JA1", "2"));
    Add(Q(B80, 1125, 10, 30, "W1AW", "W1", "3"));
    Add(Q(B40, 1126, 11, 0, "JA1XYZ", "JA1", "2"));
    Add(Q(B40, 1126, 11, 10, "W1AW", "W1", "3"));
    Add(Q(B20, 1126, 23, 59, "W1AW", "W1", "3"));
    Add(Q(B20, 1126, 23, 59, "W1AW", "W1", "3")); // a duplicate: counts nowhere
    Add(Q(B20, 1126, 12, 0, "XX9XX", "CHATHAM", "3"));
    Add(Q(B80, 1126, 10, 0, "JA1QQQ", "JA1", "2")); // JA1 again on 80 m: not new
    Add(Q(B15, 1126, 13, 0, "JA2AAA", "*INV*", "0"));
    EXPECT_TRUE(Run());
    std::string text = Report(".ana");
    auto has = [&](const std::string& line) {
        EXPECT_NE(text.find(Crlf(line)), std::string::npos) << line;
    };

    // Callsigns by QSO count, then by text; a station on three bands counts 3.
    has("[Number of QSOs according to a callsign (5/7)]\n"
        "1    ( 3) W1AW         \n"
        "2    ( 1) JA1ABC       \n"
        "3    ( 1) JA1QQQ       \n"
        "4    ( 1) JA1XYZ       \n"
        "5    ( 1) XX9XX        \n"
        "6    \n");
    // The row key is the text given as opt1: JA1ABC and JA1QQQ make the 2 on 3.5, JA1XYZ the 1 on
    // 7.
    has("[Number of QSOs according to a JA's area]\nArea   3.5    7   14   21   28  all\n"
        "JA1      2    1    -    -    -    3\n"
        "all      2    1    -    -    -    3\n\n");
    has("W1       1    1    1    -    -    3\n"
        "all      1    1    1    -    -    3\n\n");
    // A long entity text widens its row key.
    has("Entity 3.5    7   14   21   28  all\n"
        "CHATHAM    -    -    1    -    -    1\n"
        "all      -    -    1    -    -    1\n\n");
    // Day rows only for days with QSOs; the row total is a cell, blank included.
    has("Day    3.5    7   14   21   28  all\n"
        "25       2    -    -    -    -    2 \n"
        "26       1    2    2    -    -    5 \n"
        "all      3    2    2    -    -    7 \n\n");
    // A multiplier new on 80 m on day 25 and on 40 m on day 26 counts on both days.
    has("[Number of NEW MULTIs according to a day(UTC)]\nDay    3.5    7   14   21   28  all\n"
        "25       2    -    -    -    -    2 \n"
        "26       -    2    2    -    -    4 \n"
        "all      2    2    2    -    -    6 \n\n");
    // Every hour has a row; hours without QSOs are dashes.
    has("[Number of QSOs according to an hour(UTC)]\nHour   3.5    7   14   21   28  all\n"
        "00       -    -    -    -    -    - \n");
    // The hour tables add up the days: the 3 at hour 10 is two QSOs of day 25 and one of day 26.
    // Hour 13 stays empty although the *INV* QSO was made then.
    has("09       -    -    -    -    -    - \n"
        "10       3    -    -    -    -    3 \n"
        "11       -    2    -    -    -    2 \n"
        "12       -    -    1    -    -    1 \n"
        "13       -    -    -    -    -    - \n");
    has("23       -    -    1    -    -    1 \n"
        "all      3    2    2    -    -    7 \n\n"
        "[Number of NEW MULTIs");
    has("[Number of NEW MULTIs according to an hour(UTC)]\nHour   3.5    7   14   21   28  all\n");
    // JA1QQQ brings no new text on 3.5, so the 3 QSOs of hour 10 give only 2 here.
    has("10       2    -    -    -    -    2 \n"
        "11       -    2    -    -    -    2 \n"
        "12       -    -    1    -    -    1 \n");
    has("23       -    -    1    -    -    1 \n"
        "all      2    2    2    -    -    6 \n\n");
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

TEST_F(ReportsTest, NewMultipliersCountUnclassifiedTextsButNotQuestionMarks) {
    // All four are on one band: "JA" and "12" count as new, "X?" and the empty text do not, hence
    // the 2 on 14.
    Add(Q(B20, 1125, 10, 0, "JA1ABC", "JA", "2"));
    Add(Q(B20, 1125, 10, 1, "XX1ABC", "12", "2"));
    Add(Q(B20, 1125, 10, 2, "XX2ABC", "X?", "2"));
    Add(Q(B20, 1125, 10, 3, "XX3ABC", "", "2"));
    EXPECT_TRUE(Run());
    std::string text = Report(".ana");
    EXPECT_NE(text.find(Crlf("[Number of NEW MULTIs according to a day(UTC)]\n"
                             "Day    3.5    7   14   21   28  all\n"
                             "25       -    -    2    -    -    2 \n")),
              std::string::npos);
}

// A damaged date or time leaves a QSO out of the day or the hour tables
// alone: a text new in one table need not be new in the other.
TEST_F(ReportsTest, NewMultipliersOfADamagedDayOrHourCountInTheOtherTableOnly) {
    Add(Q(B20, 1100, 10, 0, "JA1ABC", "JA1", "2")); // day 0: in the hour tables only
    Add(Q(B20, 1125, 11, 0, "JA1XYZ", "JA1", "2")); // new by day, not by hour
    Add(Q(B40, 1126, 9, 0, "W9AW", "W9", "3"));
    Add(Q(B40, 1126, 25, 0, "W1AW", "W1", "3")); // hour 25: in the day tables only
    Add(Q(B40, 1126, 12, 0, "W2AW", "W1", "3")); // new by hour, not by day
    Add(Q(B40, 1126, 13, 0, "W3AW", "W2", "3"));
    Add(Q(B40, 1126, 14, 0, "W9ZZ", "W9", "3")); // new in neither
    EXPECT_TRUE(Run());
    std::string text = Report(".ana");
    auto has = [&](const std::string& lines) {
        EXPECT_NE(text.find(Crlf(lines)), std::string::npos) << lines;
    };
    // On 7 the new ones are W9, W1 and W2: the QSO at hour 25 already brings W1, so the W1 of W2AW
    // is old.
    has("[Number of NEW MULTIs according to a day(UTC)]\n"
        "Day    3.5    7   14   21   28  all\n"
        "25       -    -    1    -    -    1 \n"
        "26       -    3    -    -    -    3 \n"
        "all      -    3    1    -    -    4 \n\n");
    has("[Number of NEW MULTIs according to an hour(UTC)]\n"
        "Hour   3.5    7   14   21   28  all\n"
        "00       -    -    -    -    -    - \n");
    // Here the QSO of hour 25 is left out, so W1 is new at hour 12, and the QSO of day 0 makes JA1
    // new at hour 10, not 11.
    has("09       -    1    -    -    -    1 \n"
        "10       -    -    1    -    -    1 \n"
        "11       -    -    -    -    -    - \n"
        "12       -    1    -    -    -    1 \n"
        "13       -    1    -    -    -    1 \n"
        "14       -    -    -    -    -    - \n");
}

TEST_F(ReportsTest, CallsignTableRunsInBlocksOfTwoHundred) {
    // Each call has one QSO, so the rows go by text, and the four-digit number makes that the
    // order of i. A block is 50 rows of four columns, filled downwards: row 1 has calls 1, 51, 101
    // and 151. Call 201 opens a second block, whose rows are numbered 201 to 250.
    for (int i = 0; i < 201; ++i) {
        char call[16];
        std::snprintf(call, sizeof call, "C%04d", i);
        Add(Q(uint8_t(B80 + 2 * (i % 5)), 1125, 10, 0, call, "JA1", "2"));
    }
    EXPECT_TRUE(Run());
    std::string text = Report(".ana");
    EXPECT_NE(
        text.find(Crlf(
            "[Number of QSOs according to a callsign (201/201)]\n"
            "1    ( 1) C0000        ( 1) C0050        ( 1) C0100        ( 1) C0150        \n")),
        std::string::npos);
    EXPECT_NE(text.find(Crlf(
                  "50   ( 1) C0049        ( 1) C0099        ( 1) C0149        ( 1) C0199        \n"
                  "\n"
                  "201  ( 1) C0200        \n"
                  "202  \n")),
              std::string::npos);
    EXPECT_NE(text.find(Crlf("250  \n\n[Number of QSOs according to a JA's area]")),
              std::string::npos);
}

TEST_F(ReportsTest, AnalysisThatCannotBeCreatedIsReported) {
    Contest.ReportPath[ReportAnalysis] = Dir.File("missing/JA1ZZZ.ana");
    EXPECT_FALSE(WriteAnalysisNow(Contest));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + Dir.File("missing/JA1ZZZ.ana") + "'");
}

// The calls table from the bands' callsign sets is the plain count of each
// call over the sets' entries that count, the most first and equal counts in
// byte order: for a few calls, and for calls enough to be merged in pieces
// side by side (calls shared by the bands, on both sides of every cut).
TEST(AnalysisCalls, TableFromTheBandsSetsIsThePlainCount) {
    for (int perBand : {40, 9000}) {
        SCOPED_TRACE(perBand);
        uint32_t seed = uint32_t(perBand);
        // A linear congruential generator, so each size gets the same calls in each run. Its low
        // bits repeat soonest, hence the shift by 8.
        auto next = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        CMULT sets[ContestBands];
        // The part past the last band is left as constructed; it must add nothing to the table.
        CAnalysisCalls parts[ContestBands + 1];
        std::map<std::string, int32_t> want;
        for (int band = 0; band < ContestBands; ++band) {
            while (sets[band].count < perBand) {
                // Numbers come from a range of twice perBand, 0 to 79 for 40, so that the bands
                // share calls and counts above 1 arise.
                std::string call = "JA" + std::to_string(next(uint32_t(perBand) * 2));
                if (next(3) == 0)
                    call += "/PORTABLE"; // longer than eight bytes
                sets[band].Add(call);
            }
            std::vector<int32_t> from;
            // Sorted before Counted is filled: Counted[k] speaks of the entry At(k), and a later
            // sort could move the entries.
            sets[band].SortByText(&from);
            parts[band].Calls = &sets[band];
            for (int32_t k = 0; k < sets[band].count; ++k) {
                // About one entry in five does not count. A call that counts in no band gets no
                // entry in want and so must have no row.
                const uint8_t counted = next(5) != 0;
                parts[band].Counted.push_back(counted);
                if (counted)
                    ++want[std::string(sets[band].At(k).text.View())];
            }
        }
        CAnalysisCounts counts;
        CountAnalysisCalls(counts, parts, ContestBands + 1);
        // The map gives the calls in byte order, and the stable sort by count keeps that order
        // among equals.
        std::vector<std::pair<std::string, int32_t>> table(want.begin(), want.end());
        std::stable_sort(table.begin(), table.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        ASSERT_EQ(counts.Stations.size(), table.size());
        for (size_t k = 0; k < table.size(); ++k) {
            ASSERT_EQ(counts.Stations[k].Call, table[k].first) << "row " << k;
            ASSERT_EQ(counts.Stations[k].Qsos, table[k].second) << "row " << k;
        }
    }
}
