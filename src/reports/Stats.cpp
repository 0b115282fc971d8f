// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of a scoring pass: hours, standings, continents.
#include "reports/Stats.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string_view>

#include "common/TextUtil.h"

namespace {

// Turns a finished scoring pass into chart numbers by replaying the work log. MakeStats copies the
// band totals, then reads the records twice: the first pass gets each moment from QsoMoment and
// fixes the span of hours, the second adds every record to its hour and to a running standing. The
// second pass needs Hours at full size, since HourOf finds an hour by its distance from the first
// one.
constexpr int64_t SecondsPerHour = 3600;

// True when the pass filed m as a multiplier of the band (any category but
// the worked callsigns).
bool IsBandMultiplier(const CContest& contest, int band, std::string_view m) {
    if (m.empty() || m.starts_with("*"))
        return false;
    for (int category = MultJA; category <= MultDXCC; ++category)
        if (contest.Multipliers[category][band].Get(m) > 0)
            return true;
    return false;
}

int64_t HourStart(int64_t time) {
    // Division drops the remainder, so 7300 becomes 7200. It rounds towards zero, which would move
    // a negative time up instead of down.
    return time / SecondsPerHour * SecondsPerHour; // time is never negative
}

} // namespace

uint32_t CStatsHour::ScoringQsos() const {
    uint32_t n = 0;
    for (uint32_t q : Qsos)
        n += q;
    return n;
}

int32_t CContestStats::HourOf(int64_t time) const {
    if (Hours.empty() || time < Hours.front().Start)
        return -1;
    // With a first hour at 7200, 10799 gives index 0 and 10800 gives 1. A moment past the last
    // hour gives -1, like one before the first.
    const int64_t at = (time - Hours.front().Start) / SecondsPerHour;
    return at < int64_t(Hours.size()) ? int32_t(at) : -1;
}

int64_t QsoMoment(const QSOREC& record) {
    if (!IsPossibleQsoTime(record))
        return -1;
    using namespace std::chrono;
    // Stored years below 50 belong to the 2000s, the others to the 1900s: 49 is 2049 and 95 is
    // 1995.
    const int year = record.year() < 50 ? 2000 + record.year() : 1900 + record.year();
    // The date is month times 100 plus day, so 1231 is month 12, day 31.
    const year_month_day date{std::chrono::year(year), month(unsigned(record.date()) / 100),
                              day(unsigned(record.date()) % 100)};
    const int64_t days = sys_days(date).time_since_epoch().count();
    // The time is kept in units of 2 seconds.
    return days * 86400 + int64_t(record.time()) * 2;
}

CContestStats MakeStats(const CContest& contest) {
    CContestStats stats;
    for (int slot = 0; slot <= ContestBands; ++slot) {
        stats.BandQsos[slot] = contest.BandQsos[slot];
        stats.BandPoints[slot] = contest.BandPoints[slot];
        stats.BandMultis[slot] = contest.BandMultis[slot];
    }
    stats.Score = contest.Score();

    const int32_t count = WorkLog.IsOpen() ? WorkLog.GetCount() : 0;
    stats.Records = count;
    // With no records the band totals and the score are still returned, while the lists stay
    // empty.
    if (count <= 0)
        return stats;

    // First the moments, to know the span of hours.
    std::vector<int64_t> moments(size_t(count), -1);
    int64_t first = -1, last = -1;
    QSOREC rec;
    for (int32_t i = 0; i < count; ++i) {
        WorkLog.ReadRecord(i, rec);
        const int64_t t = QsoMoment(rec);
        moments[size_t(i)] = t;
        if (t < 0)
            continue;
        // The test for a negative first is needed because min would otherwise keep the starting -1
        // for good.
        first = first < 0 ? t : std::min(first, t);
        last = std::max(last, t);
    }
    if (first >= 0) {
        const int64_t from = HourStart(first);
        // Both ends count: moments 3500 and 7300 start hours 0 and 7200, which makes 3 entries.
        const size_t hours = size_t((HourStart(last) - from) / SecondsPerHour + 1);
        stats.Hours.resize(hours);
        for (size_t h = 0; h < hours; ++h)
            stats.Hours[h].Start = from + int64_t(h) * SecondsPerHour;
    }

    // Then the QSOs in work-log order, the order the standing grows in.
    CMULT worked[ContestBands]; // multipliers counted so far, per band
    std::map<std::string, uint32_t> continents;
    CStatsStep standing;
    stats.Steps.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        WorkLog.ReadRecord(i, rec);
        const int band = BandIndex(rec.band());
        const int64_t t = moments[size_t(i)];
        const int32_t hour = t < 0 ? -1 : stats.HourOf(t);
        // The pointer holds because Hours is not resized in this loop. It is null for a QSO
        // without a moment, which still counts in the standing.
        CStatsHour* slot = hour < 0 ? nullptr : &stats.Hours[size_t(hour)];
        if (t < 0)
            ++stats.Unplaced;

        const std::string_view m = rec.OPT1();
        const int32_t points = ParseDigits(rec.points(), -1);
        // The band is tested first because it indexes the arrays below.
        if (band >= 0 && !m.starts_with("*")) {
            // Points and multipliers as the pass added them up.
            standing.Points += uint32_t(points);
            if (points != 0) {
                ++standing.Qsos;
                if (slot)
                    ++slot->Qsos[band];
                ++continents[std::string(rec.OPT2())];
            } else {
                ++stats.Invalid;
                if (slot)
                    ++slot->Invalid;
            }
            // This stands outside the points test, so a QSO of zero points can still bring a
            // multiplier. The set is touched only for filed multipliers.
            if (IsBandMultiplier(contest, band, m) && worked[band].Add(m)) {
                ++standing.Multis;
                if (slot)
                    ++slot->NewMultis[band];
            }
        } else if (m == "*DUP*") {
            ++stats.Dups;
            if (slot)
                ++slot->Dups;
        } else {
            ++stats.Invalid;
            if (slot)
                ++slot->Invalid;
        }
        standing.Time = t;
        standing.Score = standing.Points * standing.Multis;
        // Duplicates and invalid QSOs push a step too, so step i belongs to record i.
        stats.Steps.push_back(standing);
    }

    for (const auto& [name, qsos] : continents)
        stats.Continents.push_back({name, qsos});
    // The map hands the names over in order, and a stable sort keeps that order among equal
    // counts.
    std::stable_sort(
        stats.Continents.begin(), stats.Continents.end(),
        [](const CStatsContinent& a, const CStatsContinent& b) { return a.Qsos > b.Qsos; });
    return stats;
}
