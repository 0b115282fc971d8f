// SPDX-License-Identifier: GPL-3.0-or-later
// The scoring pass, its helpers and the report writers that follow the log
// sheet (MakeReports runs them in this order: summary sheet, check list,
// analysis file). Every writer works on the results the pass
// left in the CContest, writes its file through CReportFile (CR LF line ends,
// replaced whole or not at all) and reports a file it cannot write with
// ReportUpdateFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logdata/LogFormat.h"
#include "reports/Format.h"
#include "reports/ReportFile.h"
#include "reports/ReportKind.h"
#include "totalizer/Contest.h"

// The scoring pass over WorkLog, the second half of a run: marks duplicates,
// files the multipliers, totals the score, fills the warnings pane and writes
// the reports of baseName (null means "OUTPUT"). Returns true when all four
// reports (the check list when due) were written.
// bands, when given, holds the band of every work-log record (BandIndex of
// its band code), as the fill that made the work log just now found them.
bool MakeReports(CContest& contest, const char* baseName,
                 const std::vector<int8_t>* bands = nullptr);

// One QSO's line of the log sheet, its new-multiplier column showing
// newMulti, made in line; and the bytes that line takes in the file (its
// line ends as CR LF), worked out without making it.
void FormatSheetLine(CReportLine& line, const QSOREC& rec, std::string_view newMulti);
size_t SheetLineFileSize(const QSOREC& rec, std::string_view newMulti);

// Band labels by band index 0..4: "80" ... "10" for headings, "80m" ... "10m"
// for score rows; ScoreRowLabel(5) is "Total". Out of range: "".
const char* BandMeterLabel(int bandIndex);
const char* ScoreRowLabel(int slot);

// The category (MultJA ... MultDXCC) a multiplier text is filed under by the
// scoring pass, or -1 for an unclassified one.
int MultCategoryOf(std::string_view multiplier);

// What the scoring pass made of one QSO of a band.
struct CQsoTally {
    bool Marked = false;    // OPT1 begins with "*": skipped, scores nothing
    bool Duplicate = false; // the call was already worked on the band
    int Category = -1;      // the multiplier's category, -1 when unclassified
    bool NewMulti = false;  // the multiplier was new in its set
    uint32_t Points = 0;    // the points it scores (0 for a duplicate)
};
// The scoring pass's step for one QSO of band index `band` (in the band's
// time order): its call goes into the band's callsign set (sets[MultCalls]),
// which finds a duplicate; otherwise its multiplier into its category's set
// of the band, and its points are read. Nothing is written anywhere else.
CQsoTally TallyQso(CMULT (&sets)[MultCategories][ContestBands], int band, std::string_view call,
                   std::string_view multiplier, std::string_view points);

// The warnings text: a buffer of a fixed 32768 bytes, always NUL-terminated,
// with printf-style appends at the write position. An append that does not fit
// is cut at the end of the buffer (possibly inside a line) and later appends
// add nothing, so the buffer never overflows. The pass writes at most 99
// warning lines and a few summary lines, far below the capacity.
class StrText {
  public:
    static constexpr size_t Capacity = 0x8000;

    StrText();
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text from the start position to the write position.
    std::string_view View() const { return std::string_view(Buffer.get() + Start, Pos - Start); }
    const char* c_str() const { return Buffer.get() + Start; }
    size_t Length() const { return Pos - Start; }

  private:
    std::unique_ptr<char[]> Buffer;
    size_t Start = 0;
    size_t Pos = 0;
};

// One warning line for work-log record `index` (0-based) into the warnings
// text; raises contest.WarningCount. The 100th warning appends
// "Too many Warnings" instead, later ones append nothing.
void AddWarning(CContest& contest, StrText& warnings, int32_t index, std::string_view message,
                const QSOREC& record);

// The summary sheet (ReportPath[ReportSummary]) into f, created and finished
// but not installed. False when it could not be written.
bool WriteSummary(const CContest& contest, CReportFile& f);

// True when some band has enough scoring QSOs for the check list.
bool CheckListDue(const CContest& contest);
// The duplicate check list (ReportPath[ReportCheckList]) of the bands with
// enough scoring QSOs into f, created and finished but not installed; sorts
// the bands' callsign sets. NotDue (f untouched) when no band qualifies: the
// caller then removes an older check list with the rest of the set.
enum class CheckListResult { NotDue, Written, Failed };
CheckListResult WriteCheckList(CContest& contest, CReportFile& f);
// WriteCheckList's two steps after Create: the listed bands' callsign sets
// sorted by text, then the text into f (the sets only read; nothing shown).
void SortCheckListSets(CContest& contest);
void WriteCheckListText(const CContest& contest, CReportFile& f);

// What the analysis file counts in its one walk over the work log: how often
// each station was worked, and the QSOs and new multipliers by band and day
// (slots 0 to 30, then the band's total) or hour (0 to 23, then the total).
struct CAnalysisCounts {
    static constexpr int Days = 31;
    static constexpr int Hours = 24;
    CMULT Calls; // the calls gathered by a walk over the records
    // The calls table: each station worked, with its QSOs, the most first
    // and equal counts in byte order of the calls. Views into Calls or into
    // the bands' callsign sets, made by Rank.
    struct Station {
        std::string_view Call;
        int32_t Qsos = 0;
    };
    std::vector<Station> Stations;
    // Stations from Calls, which is sorted by value for it.
    void Rank();
    uint32_t QsoDays[ContestBands][Days + 1] = {};
    uint32_t MultiDays[ContestBands][Days + 1] = {};
    uint32_t QsoHours[ContestBands][Hours + 1] = {};
    uint32_t MultiHours[ContestBands][Hours + 1] = {};
};
// The day and hour tables of the analysis file, one work-log record at a time
// (a record that cannot be read as zero bytes). The records of one band come
// in the work log's order; the tables of a band depend on its records alone,
// so that the bands may be taken one after another, or each by a walk of its
// own (each walk then fills only its band's tables of counts).
class CAnalysisTables {
  public:
    explicit CAnalysisTables(CAnalysisCounts& counts) : Counts(counts) {}
    // False for a QSO without points, which counts nowhere; true when the
    // QSO counts, and with it its call in the calls table.
    bool Take(const uint8_t* record);

  private:
    CAnalysisCounts& Counts;
    CMULT NewByDay[ContestBands], NewByHour[ContestBands];
    bool SameSets[ContestBands] = {true, true, true, true, true};
};
// The analysis file's walk, one work-log record at a time: the tables and
// the calls. The bands may come one after another, and the records of no
// contest band last: the counts of the calls and of the tables do not depend
// on the order between bands, and a band's new multipliers only on its own.
class CAnalysisWalk {
  public:
    // counts: filled by the walk; records: the work log's count.
    CAnalysisWalk(CAnalysisCounts& counts, int32_t records);
    void Take(const uint8_t* record);
    // After the last record: the calls table made from the calls.
    void Finish() { Counts.Rank(); }

  private:
    CAnalysisCounts& Counts;
    CAnalysisTables Tables;
};
// What the QSOs of one band give the calls table, when the scoring pass
// counts the calls with the band's callsign set: the set, sorted by text, and
// for each of its entries 1 when the QSO that brought the call counts, else
// 0; and the calls of the band's other QSOs that count (a QSO that came
// marked but kept its points), once for each. A part without a set (Calls
// null) gives only such calls (the records of no contest band).
struct CAnalysisCalls {
    const CMULT* Calls = nullptr;
    std::vector<uint8_t> Counted;
    std::vector<std::string> Others;
};
// The calls table (counts.Stations) from the parts of the bands: the same
// table as a walk over their records gives. The sets must stay as they are
// while the table is used.
void CountAnalysisCalls(CAnalysisCounts& counts, const CAnalysisCalls* parts, size_t n);
// The walk over WorkLog in its order.
void GatherAnalysis(CAnalysisCounts& counts);

// The analysis file (ReportPath[ReportAnalysis]) into f, from counts (made by
// GatherAnalysis; gathered here when null) and the multiplier sets, created
// and finished but not installed. False when it could not be written.
bool WriteAnalysis(const CContest& contest, CReportFile& f, CAnalysisCounts* counts = nullptr);
// Its text into f, open, from counts (whose totals it fills in); the sets
// are only read, and nothing is shown.
void WriteAnalysisText(const CContest& contest, CReportFile& f, CAnalysisCounts& counts);
