// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of a scoring pass: hours, standings, continents, and their
// agreement with the analysis file of the same run.
#include <array>
#include <chrono>
#include <map>
#include <sstream>

#include "ReportsFixture.h"
#include "logdata/Country.h"
#include "reports/Stats.h"
#include "run/Run.h"

namespace {

using Row = std::array<uint32_t, ContestBands>;

// One time table of the analysis file: its rows by day or hour (the "all" row
// under -1), each with the five band counts.
std::map<int, Row> AnalysisTable(const std::string& ana, const std::string& title) {
    std::map<int, Row> rows;
    size_t at = ana.find(title + "\r\n");
    EXPECT_NE(at, std::string::npos) << title;
    if (at == std::string::npos)
        return rows;
    std::istringstream in(ana.substr(at));
    std::string line;
    std::getline(in, line); // title
    std::getline(in, line); // column header
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string key;
        cells >> key;
        Row row{};
        for (uint32_t& c : row) {
            std::string cell;
            cells >> cell;
            c = cell == "-" ? 0 : uint32_t(std::stoul(cell));
        }
        rows[key == "all" ? -1 : std::stoi(key)] = row;
        if (key == "all")
            break;
    }
    return rows;
}

// The statistics' hours folded by hour of the day (0..23) or day of the month,
// as the analysis file counts them; only slots with a count.
enum class Fold { Hour, Day };
std::map<int, Row> Folded(const CContestStats& stats, Fold fold, bool newMultis) {
    std::map<int, Row> rows;
    for (const CStatsHour& h : stats.Hours) {
        const int64_t days = h.Start / 86400;
        const int key = fold == Fold::Hour ? int(h.Start % 86400 / 3600) : [&] {
            // The day of the month of a day number (days since 1970-01-01).
            using namespace std::chrono;
            return int(unsigned(year_month_day(sys_days(std::chrono::days(days))).day()));
        }();
        for (int b = 0; b < ContestBands; ++b)
            rows[key][size_t(b)] += newMultis ? h.NewMultis[b] : h.Qsos[b];
    }
    return rows;
}

// The table's rows with any count, and its "all" row apart.
std::map<int, Row> Counted(std::map<int, Row> rows, Row* all) {
    if (all)
        *all = rows[-1];
    rows.erase(-1);
    std::erase_if(rows, [](const auto& r) { return r.second == Row{}; });
    return rows;
}

std::map<int, Row> NonZero(std::map<int, Row> rows) {
    return Counted(std::move(rows), nullptr);
}

Qso Q(uint8_t band, uint16_t date, int hour, int minute, const char* call, const char* opt1,
      const char* points, uint8_t year = 23) {
    Qso q = ::Q(band, date, hour, minute, call, "59945", "59930", points, opt1);
    q.Year = year;
    return q;
}

// Seconds since 1970 of a UTC moment.
int64_t Utc(int y, unsigned m, unsigned d, int hour, int minute = 0) {
    using namespace std::chrono;
    return int64_t(sys_days(year_month_day{year(y), month(m), day(d)}).time_since_epoch().count()) *
               86400 +
           hour * 3600 + minute * 60;
}

} // namespace

TEST_F(ReportsTest, StatsOfSampleLogAgreeWithAnalysisFile) {
    // The sample log totalized as the program does it, with the delivered prefix table.
    Dir.Write("ARRL.DX", TempDir::ReadFile(std::string(KORVANT_SOURCE_DIR) + "/data/ARRL.DX"));
    DxccTable.LoadTable(Dir.File("ARRL.DX").c_str());
    WorkLog.Close();
    ASSERT_TRUE(
        Totalize(Contest, (std::string(KORVANT_SOURCE_DIR) + "/samples/sample.nvr").c_str()));
    const CContestStats stats = MakeStats(Contest);
    const std::string ana = Report(".ana");
    UnlockProgramFolder();
    DxccTable.ClearTable();

    ASSERT_FALSE(stats.Empty());
    ASSERT_GT(stats.Hours.size(), 24u);
    for (size_t h = 1; h < stats.Hours.size(); ++h)
        ASSERT_EQ(stats.Hours[h].Start, stats.Hours[h - 1].Start + 3600) << h;

    const struct {
        const char* Title;
        Fold By;
        bool NewMultis;
    } tables[] = {
        {"[Number of QSOs according to a day(UTC)]", Fold::Day, false},
        {"[Number of QSOs according to an hour(UTC)]", Fold::Hour, false},
        {"[Number of NEW MULTIs according to a day(UTC)]", Fold::Day, true},
        {"[Number of NEW MULTIs according to an hour(UTC)]", Fold::Hour, true},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.Title);
        Row all{};
        const auto expected = Counted(AnalysisTable(ana, t.Title), &all);
        EXPECT_EQ(NonZero(Folded(stats, t.By, t.NewMultis)), expected);
        // The "all" row is the summary sheet's per-band QSOs or multipliers.
        for (int b = 0; b < ContestBands; ++b)
            EXPECT_EQ(all[size_t(b)], t.NewMultis ? stats.BandMultis[b] : stats.BandQsos[b]) << b;
    }

    // The last standing is the final score; duplicates and invalid QSOs apart.
    ASSERT_EQ(stats.Steps.size(), size_t(stats.Records));
    const CStatsStep& end = stats.Steps.back();
    EXPECT_EQ(end.Qsos, Contest.BandQsos[5]);
    EXPECT_EQ(end.Points, Contest.BandPoints[5]);
    EXPECT_EQ(end.Multis, Contest.BandMultis[5]);
    EXPECT_EQ(end.Score, Contest.Score());
    EXPECT_EQ(stats.Score, Contest.Score());
    EXPECT_EQ(stats.Dups, Contest.DupCount);
    EXPECT_EQ(stats.Invalid, Contest.InvalidCount);
    uint32_t apart = 0, continents = 0;
    for (const CStatsHour& h : stats.Hours)
        apart += h.Dups + h.Invalid;
    for (const CStatsContinent& c : stats.Continents)
        continents += c.Qsos;
    EXPECT_EQ(apart, Contest.DupCount + Contest.InvalidCount);
    EXPECT_EQ(continents, Contest.BandQsos[5]);
    for (size_t i = 1; i < stats.Continents.size(); ++i)
        EXPECT_GE(stats.Continents[i - 1].Qsos, stats.Continents[i].Qsos);
}

TEST_F(ReportsTest, StatsOfEmptyWorkLogHaveNoHours) {
    ASSERT_TRUE(Run());
    const CContestStats stats = MakeStats(Contest);
    EXPECT_TRUE(stats.Empty());
    EXPECT_TRUE(stats.Hours.empty());
    EXPECT_TRUE(stats.Steps.empty());
    EXPECT_EQ(stats.Score, 0u);
}

TEST_F(ReportsTest, StatsSpanEveryHourFromFirstToLastQso) {
    const struct {
        const char* Name;
        std::vector<Qso> Qsos;
        int64_t First;
        size_t Hours;
    } cases[] = {
        {"one QSO", {Q(B20, 1125, 12, 34, "W1AW", "W1", "3")}, Utc(2023, 11, 25, 12), 1},
        {"midnight and a month end",
         {Q(B20, 1130, 23, 10, "W1AW", "W1", "3"), Q(B40, 1201, 1, 5, "DL1AA", "DL", "3")},
         Utc(2023, 11, 30, 23),
         3},
        {"the year's end",
         {Q(B20, 1231, 22, 59, "W1AW", "W1", "3"), Q(B20, 101, 0, 0, "DL1AA", "DL", "3", 24)},
         Utc(2023, 12, 31, 22),
         3},
        {"a gap of a day",
         {Q(B20, 1125, 10, 0, "W1AW", "W1", "3"), Q(B20, 1127, 10, 59, "DL1AA", "DL", "3")},
         Utc(2023, 11, 25, 10),
         49},
        {"a leap day",
         {Q(B20, 228, 23, 0, "W1AW", "W1", "3", 24), Q(B20, 301, 0, 0, "DL1AA", "DL", "3", 24)},
         Utc(2024, 2, 28, 23),
         26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WorkLog.SetEmpty();
        for (const Qso& q : c.Qsos)
            Add(q);
        ASSERT_TRUE(Run());
        const CContestStats stats = MakeStats(Contest);
        ASSERT_EQ(stats.Hours.size(), c.Hours);
        EXPECT_EQ(stats.Hours.front().Start, c.First);
        uint32_t qsos = 0, emptyHours = 0;
        for (const CStatsHour& h : stats.Hours) {
            qsos += h.ScoringQsos();
            emptyHours += h.ScoringQsos() == 0;
        }
        EXPECT_EQ(qsos, c.Qsos.size());
        EXPECT_EQ(emptyHours, c.Hours - std::min(c.Hours, c.Qsos.size()));
        // Every QSO lies in the hour that holds its moment.
        for (size_t i = 0; i < c.Qsos.size(); ++i) {
            const int32_t h = stats.HourOf(stats.Steps[i].Time);
            ASSERT_GE(h, 0);
            EXPECT_EQ(stats.Hours[size_t(h)].Start, stats.Steps[i].Time / 3600 * 3600);
        }
    }
}

TEST_F(ReportsTest, StatsStandingFollowsTheScoringPass) {
    Add(Q(B20, 1125, 10, 0, "W1AW", "W1", "3"));     // new W1 on 20 m
    Add(Q(B20, 1125, 10, 5, "W1AW", "W1", "3"));     // a duplicate
    Add(Q(B20, 1125, 10, 9, "K1ABC", "W1", "3"));    // W1 again: no new multiplier
    Add(Q(B40, 1125, 11, 0, "W1XYZ", "W1", "3"));    // W1 on 40 m: new there
    Add(Q(B40, 1125, 11, 1, "UA9AA", "*INV*", "0")); // invalid exchange
    Add(Q(B40, 1125, 11, 2, "JA1AAA", "JA", "2"));   // scores, but no multiplier
    ASSERT_TRUE(Run());
    const CContestStats stats = MakeStats(Contest);

    const struct {
        uint32_t Qsos, Points, Multis, Score;
    } steps[] = {{1, 3, 1, 3},  {1, 3, 1, 3},  {2, 6, 1, 6},
                 {3, 9, 2, 18}, {3, 9, 2, 18}, {4, 11, 2, 22}};
    ASSERT_EQ(stats.Steps.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stats.Steps[i].Qsos, steps[i].Qsos);
        EXPECT_EQ(stats.Steps[i].Points, steps[i].Points);
        EXPECT_EQ(stats.Steps[i].Multis, steps[i].Multis);
        EXPECT_EQ(stats.Steps[i].Score, steps[i].Score);
    }
    EXPECT_EQ(stats.Steps.back().Score, Contest.Score());

    ASSERT_EQ(stats.Hours.size(), 2u);
    const CStatsHour &ten = stats.Hours[0], &eleven = stats.Hours[1];
    EXPECT_EQ(ten.Qsos[2], 2u);
    EXPECT_EQ(ten.NewMultis[2], 1u);
    EXPECT_EQ(ten.Dups, 1u);
    EXPECT_EQ(ten.Invalid, 0u);
    EXPECT_EQ(eleven.Qsos[1], 2u);
    EXPECT_EQ(eleven.NewMultis[1], 1u);
    EXPECT_EQ(eleven.Invalid, 1u);
    EXPECT_EQ(stats.Dups, 1u);
    EXPECT_EQ(stats.Invalid, 1u);
    // Every QSO has the fixture's continent.
    ASSERT_EQ(stats.Continents.size(), 1u);
    EXPECT_EQ(stats.Continents[0].Name, "AS");
    EXPECT_EQ(stats.Continents[0].Qsos, 4u);
}

TEST_F(ReportsTest, StatsPutAQsoOfImpossibleDateInNoHour) {
    Add(Q(B20, 1125, 10, 0, "W1AW", "W1", "3"));
    Add(Q(B20, 1332, 10, 0, "DL1AA", "DL", "3")); // month 13: no moment
    ASSERT_TRUE(Run());
    const CContestStats stats = MakeStats(Contest);
    EXPECT_EQ(stats.Unplaced, 1u);
    ASSERT_EQ(stats.Hours.size(), 1u);
    EXPECT_EQ(stats.Hours[0].ScoringQsos(), 1u);
    EXPECT_EQ(stats.Steps[1].Time, -1);
    // It still scores, as in the summary sheet.
    EXPECT_EQ(stats.Steps[1].Score, Contest.Score());
    EXPECT_EQ(stats.Steps[1].Score, 12u);
}
