// SPDX-License-Identifier: GPL-3.0-or-later
// The contest committee's log check: every entry of a contest read, each QSO
// looked up in the other station's entry, given one verdict, and each entry
// scored again with the totalizer's own rules from the QSOs that stand.
//
// The road of a check: the entries are read (a log sheet with its summary
// sheet, a Cabrillo file, an ADIF file or a log data file), their contest QSOs
// taken as a totalization run takes them (RTTY on a contest band, a valid sent
// exchange, not the station's own call) and tagged by the totalizer's
// classification; each entry's clock offset is estimated from the QSOs that
// other entries confirm (the median of the time differences); then every QSO
// gets its verdict and every entry its claimed and its checked score.
//
// Everything here is standard C++ and reads only the prefix table: the work
// is spread over threads by entry, and the window and the command line use
// the same check.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logdata/LogFormat.h"
#include "totalizer/Contest.h"

// What the check made of one QSO. Every QSO gets exactly one.
enum class Verdict : uint8_t {
    Confirmed,      // the other entry holds the QSO on that band near that time
    NotInLog,       // the other station sent an entry without it
    BustedCall,     // the call was copied wrong: an entry of a call one character away holds it
    BustedExchange, // the other entry's sent exchange is not what was logged as received
    BandMismatch,   // the other entry holds the QSO at that time on another band
    OutsidePeriod,  // outside the contest period
    Duplicate,      // worked before on the band, as the scoring pass finds it
    Unique,         // the call sent no entry and appears in no other entry
    Unchecked,      // the call sent no entry but appears in others
};
constexpr int VerdictCount = 9;

// The verdict's name in the language (0 Japanese, otherwise English).
const char* VerdictName(Verdict verdict, int language);
// The verdict as a word of the truth file and the tests ("confirmed",
// "not-in-log", ...); VerdictFromKey is its inverse (false for another word).
const char* VerdictKey(Verdict verdict);
bool VerdictFromKey(std::string_view key, Verdict& verdict);

enum class EntryFormat : uint8_t { LogSheet, Cabrillo, Adif, LogData };
const char* EntryFormatName(EntryFormat format);

// One contest QSO of an entry.
struct CCheckQso {
    int32_t Minute = 0;  // minutes since 1970-01-01 00:00 UTC, as logged
    uint32_t Place = 0;  // its line (log sheet, Cabrillo) or record (ADIF, log data file)
    int8_t Band = 0;     // band index 0..4
    uint8_t Points = 0;  // the points the totalizer gives it
    bool Marked = false; // tagged "*INV*": the received exchange is not valid
    bool OutOfPeriod = false;
    char Call[QSOREC::CallSize + 1] = {};
    char Sent[QSOREC::SentSize + 1] = {};
    char Rcvd[QSOREC::RcvdSize + 1] = {};
    char Mult[QSOREC::Opt1Size + 1] = {};

    // Filled by the check.
    Verdict Result = Verdict::Unique;
    bool Duplicate = false;  // found by the scoring pass
    bool ByOffset = false;   // confirmed only once the clock offsets are allowed for
    bool Matched = false;    // a QSO of the other entry on this band confirms it
    bool ExchangeOk = false; // ... and its sent exchange is what this one received
    int32_t WorkedId = -1;   // the check's number of Call
    int32_t OtherEntry = -1; // the evidence: a QSO of another entry
    int32_t OtherQso = -1;

    std::string_view CallText() const { return Call; }
};

// Points, QSOs and multipliers per band index, [5] the total.
struct CCheckScore {
    uint32_t Qsos[ContestBands + 1] = {};
    uint32_t Points[ContestBands + 1] = {};
    uint32_t Multis[ContestBands + 1] = {};
    uint32_t Score() const { return Points[ContestBands] * Multis[ContestBands]; }
};

struct CCheckEntry {
    std::string Path;        // the file read (the log sheet of a log sheet entry)
    std::string SummaryPath; // the summary sheet beside a log sheet, when there is one
    EntryFormat Format = EntryFormat::LogSheet;
    int64_t FileTime = 0; // modification time of Path (nanoseconds since 1970)
    std::string Call, Continent, Class, Age;
    int Year = 0;                      // the contest year (0: not known from the entry)
    std::vector<CCheckQso> Qsos;       // in time order
    std::vector<std::string> Problems; // pieces of the file that were skipped, and why
    uint64_t ProblemCount = 0;
    uint32_t OtherQsos = 0; // records that are no contest QSO (another mode, band, ...)

    // Filled by the check.
    int32_t Offset = 0; // clock offset in minutes (the entry's clock minus the others')
    uint32_t OffsetSamples = 0;
    CCheckScore Claimed, Checked;
    uint32_t Penalty = 0; // points taken off for not-in-log and busted calls
    uint32_t Counts[VerdictCount] = {};
    // QSOs other entries logged with this station that it did not log:
    // (entry, QSO) of the other entry, in the order of the entries.
    std::vector<std::pair<int32_t, int32_t>> Missing;
    // The entry's QSOs by band and time (numbers into Qsos) and its QSOs by
    // worked call and band: (WorkedId << 3 | Band, number into Qsos), sorted.
    std::vector<int32_t> ByBandTime;
    std::vector<std::pair<uint64_t, int32_t>> ByPair;
};

// A file or folder given that is not checked, with the reason.
struct CLeftOut {
    std::string Path;
    std::string Reason;
};
// Two entries of one callsign: the later file counts.
struct CResubmission {
    std::string Call;
    std::string Counted;
    std::string Replaced;
};

// The largest time window (a whole day) and penalty a check takes, on the
// command line as in the window.
constexpr int32_t MaxCheckWindow = 1440;
constexpr uint32_t MaxCheckPenalty = 100;

struct CCheckOptions {
    int32_t Window = 5;         // minutes either side
    bool CheckRst = false;      // compare the RST as well as the exchange
    bool RemoveUniques = false; // unique QSOs score nothing
    uint32_t Penalty = 0;       // further QSOs' points off per not-in-log and busted call
    bool CallFromName = false;  // an ADIF file's call from its file name
    int64_t PeriodStart = 0, PeriodEnd = 0; // as SYSSET holds the period (0: no limit)
    unsigned Threads = 0;                   // 0: as many as the processors
    int Language = 1;                       // of the texts: 0 Japanese, otherwise English
};

class CContestCheck {
  public:
    CCheckOptions Options;
    std::vector<CCheckEntry> Entries; // the entries checked, in the order they were found
    std::vector<CLeftOut> LeftOut;
    std::vector<CResubmission> Resubmissions;
    int Year = 0; // the contest year most entries give

    // Called with (done, total) as entries are read and checked; may be called
    // from several threads, never at once.
    std::function<void(size_t, size_t)> Progress;
    // Set from another thread to stop the check early (the window's Cancel).
    std::atomic<bool> Cancel{false};

    // Reads the entries of the paths given (files and folders; a folder's
    // own files, not its subfolders). outputFolder: where the outputs go; the
    // files an earlier check wrote there are not read as entries. Prefix
    // table: DxccTable, loaded before.
    void Read(const std::vector<std::string>& paths,
              const std::string& outputFolder = std::string());
    // Matches, gives every verdict and scores every entry.
    void Run();

    // The call of the check's number (an entry's call or a call logged).
    const std::string& CallOf(int32_t id) const { return Calls[size_t(id)]; }
    // Entries that logged the call (as logged), by the check's number.
    uint32_t Appearances(int32_t id) const { return AppearCount[size_t(id)]; }
    int32_t CallCount() const { return int32_t(Calls.size()); }

  private:
    void ReadFiles(const std::vector<std::pair<std::string, std::string>>& files);
    void DropResubmissions();
    void NumberCalls();
    void EstimateOffsets();
    void MatchEntry(size_t a);
    void JudgeEntry(size_t a);
    void ScoreEntry(size_t a, bool claimed);
    void BuildWorkedIndex();
    void Step(size_t done, size_t total);

    std::vector<std::string> Calls; // by the check's number; entries first
    std::vector<uint32_t> AppearCount;
    // QSOs of all entries by worked call and band, in the time order of the
    // entries' corrected clocks: (entry, QSO) from WorkedStart[id * 5 + band].
    std::vector<uint32_t> WorkedStart;
    std::vector<std::pair<int32_t, int32_t>> Worked;
    std::vector<int32_t> WorkedMinute; // corrected minute of Worked[i]
};

// True when the two calls are one character apart: one changed, one added or
// left out, or two neighbours swapped.
bool OneEditApart(std::string_view a, std::string_view b);

// Runs fn(i) for i in [0, n) on the given number of threads (0: all).
void ParallelFor(size_t n, unsigned threads, const std::function<void(size_t)>& fn);
