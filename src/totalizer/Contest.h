// SPDX-License-Identifier: GPL-3.0-or-later
// The totalizer's state and the first half of a run: the work log filled with
// the contest QSOs of a log data file (FillWorkLog). The second half, the
// scoring pass that marks duplicates, counts multipliers, totals the score and
// writes the reports, is MakeReports in reports/; Totalize in run/ runs the
// two in turn. The state lives in CContest, which has no window in it; the
// main window and the command-line tool each own one and install an
// IContestView for the few things a run shows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "logdata/LogFile.h"
#include "totalizer/Mult.h"

// The work log, "BELKO.$$$" in the program folder; open from the first run to
// the program's end.
extern CLogFile WorkLog;
// The work log's path: ProgramFolder + "BELKO.$$$".
std::string WorkLogPath();

// The program folder's lock file, ProgramFolder + "KORVANT.lock": one run at
// a time per program folder. A file of our own, never removed.
std::string FolderLockPath();
// Holds the program folder for this process: taken by the first run, kept by
// every later run in the same folder, let go by UnlockProgramFolder (the
// window when it closes, the command-line tool at its end). False, after the
// message, when another KORVANT holds the folder or its lock file cannot be
// opened; the run must then not touch the folder.
bool LockProgramFolder();
void UnlockProgramFolder();

// Multiplier categories of CContest::Multipliers.
enum : int { MultJA = 0, MultW = 1, MultVE = 2, MultVK = 3, MultDXCC = 4, MultCalls = 5 };
constexpr int MultCategories = 6;
constexpr int ContestBands = 5;

// What a run shows. Texts are Shift-JIS bytes with CR LF line ends.
class IContestView {
  public:
    virtual ~IContestView() = default;
    // Totalize: the grid's row count (9 when fewer than 8 QSOs, else count + 1), and repaint.
    virtual void SetGridRowCount(int32_t rows) = 0;
    // MakeReports: the warnings pane's whole text.
    virtual void SetWarningsText(const std::string& text) = 0;
    // MakeReports: make work-log record `index` (0-based) the grid's current row.
    virtual void SelectQso(int32_t index) = 0;
    // MakeReports: open the viewer of one report kind (ReportLogSheet ... ReportAnalysis,
    // reports/ReportKind.h).
    virtual void OpenReport(int kind) = 0;
    // True when the view may read the work log while the reports are being
    // written (a window's grid repaints under a message box): the reports
    // then read it on the run's thread alone.
    virtual bool ReadsWorkLogMeanwhile() const { return true; }
};

// Band index 0..4 of a band code (3.5, 7, 14, 21, 28 MHz), -1 for every other band.
int BandIndex(int bandCode);
// True when the report is a valid contest exchange; may rewrite it to its normal form.
bool CheckReport(char* report); // report: a zero-terminated text in a buffer of >= 7 bytes
// Moves the record's date and times from Japan time (UTC+9) to UTC.
void ShiftToUtc(QSOREC& record);
// True when the record's UTC minute lies within the contest period of the
// settings (both end minutes included), and always when no period is set.
bool InContestPeriod(const QSOREC& record);

// As many threads as a run reads a large log data file with: the processors
// the process may run on, at most 8.
unsigned LogReadingThreads();

// What a run does with each record a source gives it, in two steps.
class IRecordIntake {
  public:
    // What Prepare found a record to be: Unwanted records are no contest QSO
    // of the run.
    // NoExchange: an RTTY QSO on a contest band logged without any sent
    // report (confirmations of an online logbook carry none).
    enum Kind : uint8_t {
        Unwanted = 0,
        OutOfPeriod = 1,
        NoExchange = 2,
        Kept = 3,
        KeptInvalid = 4
    };
    virtual ~IRecordIntake() = default;
    // Makes the record, as a log data file holds it, the QSO the run keeps
    // (moved to UTC, its report put in its normal form, classified) and says
    // what it is. Only reads the settings and the prefix table: safe on
    // several threads at once.
    virtual uint8_t Prepare(QSOREC& record) const = 0;
    // A record as Prepare left it, with what Prepare said, in the log's
    // order, on the thread of the run.
    virtual void Keep(uint8_t kind, const QSOREC& record) = 0;
};

// Where a run's records come from when they are not a log data file's (a log
// of another logger read straight from its file).
class IRecordSource {
  public:
    virtual ~IRecordSource() = default;
    // Hands every record to intake: Prepare on any thread, Keep in the log's
    // order. False, after the user has been told why, when the source could
    // not give its records: the run then writes no report.
    virtual bool Read(IRecordIntake& intake) = 0;
};

// What the log held for a contest QSO where the work log keeps another text:
// the reports as logged (the work log holds their normal form, "599001" as
// "59901") and the continent that decided its points (the prefix table may
// have put another one into the work log). The ADIF and Cabrillo logs write
// these, so that the files carry what the user logged and read back give
// the same score.
struct LoggedTexts {
    std::string Sent, Rcvd;
    std::string Continent;  // as the log held it; empty when it held none
    std::string Classified; // the continent the run left in the work log
};

// The key of a work-log record by the bytes the scoring pass and the
// multiplier edit never change (everything but points, OPT1 and OPT2).
uint64_t LoggedKey(const QSOREC& record);

class CContest {
  public:
    std::string LogPath;            // log data file chosen last with Load log
    bool RetotalizePending = false; // enables Re-totalize
    CMULT Multipliers[MultCategories][ContestBands];
    std::string ReportPath[5]; // by report kind (reports/ReportKind.h); [0] unused
    uint32_t BandQsos[6] = {}; // per band index, [5] = total
    uint32_t BandPoints[6] = {};
    uint32_t BandMultis[6] = {};
    uint32_t DupCount = 0;
    uint32_t InvalidCount = 0;
    uint32_t UnknownCount = 0;
    uint32_t OutOfPeriodCount = 0; // contest QSOs the run left out: outside the contest period
    uint32_t NoExchangeCount = 0;  // RTTY QSOs on contest bands left out: no sent report at all
    uint64_t SkippedCount = 0;     // pieces of another logger's file that could not be read
    // By LoggedKey of the work-log record, for the QSOs whose log texts
    // differ from the work log's: rebuilt by every run.
    std::unordered_map<uint64_t, LoggedTexts> Logged;
    // The log's texts of a work-log record, or null when the work log holds them.
    const LoggedTexts* LoggedFor(const QSOREC& record) const;
    // The band (BandIndex) of every work-log record as the fill left them,
    // when the log's readers handed them over; empty otherwise. For the
    // scoring pass that follows the fill at once, which takes them.
    std::vector<int8_t> FilledBands;
    uint32_t WarningCount = 0;
    bool CheckListWritten = false; // the last pass wrote a check list
    std::string WarningsText;      // the last pass's warnings pane text

    IContestView* View = nullptr; // not owned; may be null

    // The first half of a run on the log data file at path: the work log
    // made anew and filled with the file's contest QSOs in time order, and
    // the grid given its rows. True when the scoring pass is to follow;
    // false, after the message, when the run must stop and replace no report
    // (the file or the work log could not be had or written whole, a record
    // could not be read, another run holds the program folder).
    bool FillWorkLog(const char* path);
    // The same over a source already open (a log data file opened read-only,
    // or a scratch log of our own filled in memory), named path in the
    // messages. The source is ended here: a log data file is closed, a
    // scratch log removed unwritten (Discard).
    bool FillWorkLog(CLogFile& source, const char* path);
    // The same with the log's records read and prepared on this many threads
    // (1: all on the run's thread); every count gives the same work log and
    // messages.
    bool FillWorkLog(CLogFile& source, const char* path, unsigned threads);
    // The same over the records of another source: false when the source
    // could not give its records.
    bool FillWorkLog(IRecordSource& source);
    // The final score of the last pass: BandPoints[5] * BandMultis[5].
    uint32_t Score() const { return BandPoints[5] * BandMultis[5]; }
};
