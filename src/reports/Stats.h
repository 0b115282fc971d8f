// SPDX-License-Identifier: GPL-3.0-or-later
// The contest at a glance: the numbers the statistics window charts, taken
// from the work log and the CContest after the scoring pass (the "*DUP*"
// marks are in the work log, the multiplier sets and the totals are filled).
//
// - QSOs per clock hour (UTC) and band, every hour from the first QSO's to the
//   last's, hours without QSOs included; scoring QSOs only, duplicates and the
//   other QSOs that score nothing (invalid exchanges) counted apart.
// - The standing after each QSO of the work log: QSOs, points, multipliers
//   and score so far.
// - Multipliers first worked per hour and band, and scoring QSOs by continent.
// - The per-band totals of the summary sheet.
//
// A QSO counts the way the scoring pass counted it: it scores when its points
// are not zero, and its multiplier counts once per band when the pass filed it
// in one of the band's multiplier sets. So the last standing is the pass's
// final score, and the hours add up to the analysis file's day and hour tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "totalizer/Contest.h"

// One clock hour (UTC) of the contest.
struct CStatsHour {
    int64_t Start = 0;                     // seconds since 1970-01-01 00:00 UTC
    uint32_t Qsos[ContestBands] = {};      // scoring QSOs per band index
    uint32_t NewMultis[ContestBands] = {}; // multipliers first worked in this hour
    uint32_t Dups = 0;                     // QSOs marked as duplicates
    uint32_t Invalid = 0;                  // other QSOs that score nothing
    uint32_t ScoringQsos() const;
};

// The standing after one QSO of the work log.
struct CStatsStep {
    int64_t Time = -1; // the QSO's moment, seconds since 1970 (UTC); -1: an impossible date or time
    uint32_t Qsos = 0;
    uint32_t Points = 0;
    uint32_t Multis = 0;
    uint32_t Score = 0; // Points x Multis, as the final score is made
};

// Scoring QSOs with one continent text (OPT2; empty when the QSO has none).
struct CStatsContinent {
    std::string Name;
    uint32_t Qsos = 0;
};

struct CContestStats {
    int32_t Records = 0;                      // QSOs in the work log
    std::vector<CStatsHour> Hours;            // first to last hour, one a clock hour
    std::vector<CStatsStep> Steps;            // one per work-log QSO, in work-log order
    std::vector<CStatsContinent> Continents;  // most QSOs first, equal counts by name
    uint32_t BandQsos[ContestBands + 1] = {}; // the summary sheet's numbers; [5] the total
    uint32_t BandPoints[ContestBands + 1] = {};
    uint32_t BandMultis[ContestBands + 1] = {};
    uint32_t Score = 0;
    uint32_t Dups = 0;     // QSOs marked as duplicates
    uint32_t Invalid = 0;  // other QSOs that score nothing
    uint32_t Unplaced = 0; // QSOs whose date or time is impossible: in no hour

    // The run found no contest QSO.
    bool Empty() const { return Records == 0; }
    // The hour that holds a moment, or -1 when none does.
    int32_t HourOf(int64_t time) const;
};

// Seconds since 1970-01-01 00:00 UTC of a record's stored date and time
// (already UTC in the work log); -1 when the date or time is impossible.
int64_t QsoMoment(const QSOREC& record);

// The statistics of the last scoring pass, read from WorkLog and the contest.
CContestStats MakeStats(const CContest& contest);
