// SPDX-License-Identifier: GPL-3.0-or-later
// The scoring pass over the work log and the log sheet it writes on the way.
#include "reports/Reports.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/Workers.h"
#include "reports/Format.h"
#include "reports/ReportFile.h"
#include "settings/Settings.h"

namespace {

const char* const MeterLabels[ContestBands] = {"80", "40", "20", "15", "10"};
const char* const RowLabels[ContestBands + 1] = {"80m", "40m", "20m", "15m", "10m", "Total"};

// Asks the processor to fetch the record's bytes into its cache ahead of
// their use; nothing for a record that is not in memory. Always put in
// place: a function that only prefetches has no effect the compiler must
// keep, and GCC drops every call of one it has not put in place.
constexpr size_t PrefetchAhead = 6;
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
PrefetchRecord(const uint8_t* bytes) {
#if defined(__GNUC__)
    if (bytes)
        for (int at = 0; at < RecordSize; at += 64)
            __builtin_prefetch(bytes + at);
#else
    (void)bytes;
#endif
}

// A QSO's date and time as the reports print them (UTC as stored).
struct QsoTime {
    unsigned Month, Day, Hour, Minute;
};
QsoTime TimeOf(const QSOREC& rec) {
    unsigned minutes = unsigned(rec.time()) / 30;
    return {unsigned(rec.date()) / 100, unsigned(rec.date()) % 100, minutes / 60, minutes % 60};
}

// Part of a text field from byte `from` on, empty when the text is shorter.
std::string_view Tail(std::string_view text, size_t from) {
    return text.size() > from ? text.substr(from) : std::string_view();
}
std::string_view Head(std::string_view text, size_t n) {
    return text.substr(0, n);
}

// A report base name that stays inside the program folder: the folder
// separators a compound callsign may bring become '_'. The name is a file
// name, so every '/' and '\' byte goes, whatever byte stands before it (a
// lead byte before '/' is no character, and a file system knows no Shift-JIS).
std::string SafeBaseName(const char* name) {
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\')
            c = '_';
    return safe;
}

// The lines the warnings pane shows at most: the 100th warning of a pass is
// "Too many Warnings" instead, and later ones add nothing.
constexpr uint32_t WarningLinesShown = 99;

// One warning line for work-log record `index` (0-based).
std::string WarningLine(int32_t index, std::string_view message, const QSOREC& record) {
    QsoTime t = TimeOf(record);
    return FormatText("%-4u %2u/%02u %02u%02uZ %5s %-13s %-7s %-7s : %s\r\n", unsigned(index + 1),
                      t.Month, t.Day, t.Hour, t.Minute, BandName(record.band()),
                      std::string(record.call()).c_str(), std::string(record.sent()).c_str(),
                      std::string(record.rcvd()).c_str(), std::string(message).c_str());
}

// What the walk over one band found, for the run's thread to take in band
// order: the band's part of the warnings and of the counts, the duplicates to
// be marked in the work log, and what the log sheet is still to show of the
// band's QSOs when the walk did not write it, with the bytes it takes there.
struct alignas(64) CBandOutcome {
    std::vector<int32_t> Qsos;  // the record numbers of the band's QSOs
    std::vector<uint8_t> Shown; // by QSO, unless the sheet was written: a ShownText
    uint64_t SheetBytes = 0;    // the band's part of the log sheet, heading included
    // Where every SheetPiece-th QSO's line begins in the band's part (the
    // first piece with the heading, at 0), so that the part can be written
    // by several threads, each from a piece of its own.
    std::vector<uint64_t> PieceStarts;
    std::string WarningLines;        // the band's first warning lines, as many as can show
    std::vector<size_t> WarningEnds; // where each of them ends in WarningLines
    uint32_t Warnings = 0;           // the band's warnings in all
    int32_t FirstUnknown = -1;       // its first QSO with an unclassified multiplier
    std::vector<int32_t> Duplicates; // its QSOs to be marked "*DUP*", in order
    uint32_t Scoring = 0, Points = 0, Unknowns = 0;
    CAnalysisCalls Calls;       // what its QSOs give the analysis's calls table
    std::exception_ptr Failure; // what ended a walk on a thread of its own

    void Warn(int32_t index, std::string_view message, const QSOREC& record) {
        if (++Warnings <= WarningLinesShown) {
            WarningLines += WarningLine(index, message, record);
            WarningEnds.push_back(WarningLines.size());
        }
    }
};

// The QSOs of one piece of a band's part of the log sheet.
constexpr size_t SheetPiece = 256;

// What a QSO's line shows in the new-multiplier column: nothing, its OPT1
// (a new multiplier, or the mark it came with), or the duplicate's mark.
enum ShownText : uint8_t { ShowNothing = 0, ShowOpt1 = 1, ShowDuplicate = 2 };

// Where a band's walk reads its records: from the work log, or (Held) where
// the work log holds them in memory, which changes nothing of the work log
// and may be done on several threads at once while the run's thread leaves
// the work log alone.
struct CRecordSource {
    bool Held = false;
    void Read(int32_t i, QSOREC& rec) const {
        if (Held)
            std::memcpy(rec.raw.data(), WorkLog.HeldRecord(i), RecordSize);
        else
            WorkLog.ReadRecord(i, rec);
    }
};

// The band's heading on the log sheet, before its first QSO.
std::string BandHeading(int band) {
    return FormatText("[%s.%s]-----------------------------------------------\n",
                      SysSet.Call.c_str(), BandMeterLabel(band));
}

} // namespace

// One QSO's line of the log sheet, as "%-4s %2u/%02u %02u%02u %-13s %-3s %-3s
// %-3s %-3s %-8s %s\n" gives it: band, date, time, call, the sent and the
// received report each as RST and number, the new multiplier, points. The
// line is made in `line`; every form the sheet takes of it is made from there.
void FormatSheetLine(CReportLine& line, const QSOREC& rec, std::string_view newMulti) {
    QsoTime t = TimeOf(rec);
    const std::string_view bandName = BandName(rec.band()), points = rec.points();
    const std::string_view call = rec.call(), sent = rec.sent(), rcvd = rec.rcvd();
    line.Clear();
    // Room for the longest line these fields can make: every text with its
    // padding, every number at its widest, the separators.
    char* const begin =
        line.Extend(bandName.size() + 4 + 4 * NumberRoom(2) + 13 + call.size() + 4 * 3 +
                    sent.size() + rcvd.size() + 8 + newMulti.size() + points.size() + 16);
    char* at = PutLeft(begin, bandName, 4);
    at = PutChar(at, ' ');
    at = PutNumber(at, t.Month, 2);
    at = PutChar(at, '/');
    at = PutNumber(at, t.Day, 2, NumberFill::Zeros);
    at = PutChar(at, ' ');
    at = PutNumber(at, t.Hour, 2, NumberFill::Zeros);
    at = PutNumber(at, t.Minute, 2, NumberFill::Zeros);
    at = PutChar(at, ' ');
    at = PutLeft(at, call, 13);
    at = PutChar(at, ' ');
    at = PutLeft(at, Head(sent, 3), 3);
    at = PutChar(at, ' ');
    at = PutLeft(at, Tail(sent, 3), 3);
    at = PutChar(at, ' ');
    at = PutLeft(at, Head(rcvd, 3), 3);
    at = PutChar(at, ' ');
    at = PutLeft(at, Tail(rcvd, 3), 3);
    at = PutChar(at, ' ');
    at = PutLeft(at, newMulti, 8);
    at = PutChar(at, ' ');
    at = PutText(at, points);
    at = PutChar(at, '\n');
    line.CutAt(at);
}

size_t SheetLineFileSize(const QSOREC& rec, std::string_view newMulti) {
    const QsoTime t = TimeOf(rec);
    const std::string_view bandName = BandName(rec.band()), points = rec.points();
    const std::string_view call = rec.call(), sent = rec.sent(), rcvd = rec.rcvd();
    auto number = [](uint32_t value) { // "%02u" and "%2u"
        size_t n = 1;
        for (; value >= 10; value /= 10)
            ++n;
        return std::max<size_t>(n, 2);
    };
    auto left = [](std::string_view text, size_t width) { return std::max(text.size(), width); };
    const std::string_view texts[] = {bandName,      call,          Head(sent, 3), Tail(sent, 3),
                                      Head(rcvd, 3), Tail(rcvd, 3), newMulti,      points};
    // The line's one line end and every line end its texts hold take a CR more.
    size_t ends = 1;
    for (const std::string_view text : texts)
        ends += size_t(std::count(text.begin(), text.end(), '\n'));
    return left(bandName, 4) + 1 + number(t.Month) + 1 + number(t.Day) + 1 + number(t.Hour) +
           number(t.Minute) + 1 + left(call, 13) + 1 + left(Head(sent, 3), 3) + 1 +
           left(Tail(sent, 3), 3) + 1 + left(Head(rcvd, 3), 3) + 1 + left(Tail(rcvd, 3), 3) + 1 +
           left(newMulti, 8) + 1 + points.size() + 1 + ends;
}

namespace {

// Where each band's part of the log sheet begins when the bands are walked
// on threads of their own: after the parts of all bands before it, whose
// sizes their walks make known as they end. A band that cannot go on (its
// walk failed, or the run's thread gave up) abandons them all, so that no
// walk waits for a size that will never come.
class CSheetPlaces {
  public:
    void Publish(int band, uint64_t bytes) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Bytes[band] = bytes;
            Known[band] = true;
        }
        Changed.notify_all();
    }
    void Abandon() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Abandoned = true;
        }
        Changed.notify_all();
    }
    // Waits for the sizes of the bands before band; false when abandoned.
    bool StartOf(int band, uint64_t& start) {
        std::unique_lock<std::mutex> lock(Mutex);
        Changed.wait(lock, [&] {
            return Abandoned || std::all_of(Known, Known + band, [](bool known) { return known; });
        });
        if (Abandoned)
            return false;
        start = 0;
        for (int k = 0; k < band; ++k)
            start += Bytes[k];
        return true;
    }

  private:
    std::mutex Mutex;
    std::condition_variable Changed;
    uint64_t Bytes[ContestBands] = {};
    bool Known[ContestBands] = {};
    bool Abandoned = false;
};

// The scoring pass over the QSOs of one band (bandOf: the band of every
// record; qsos: the band's count), in the work log's order. It fills the
// band's sets and its analysis tables and leaves everything else in out; it
// changes nothing of the work log, and no set or count of another band. The
// band's lines go to sheet as the walk goes when one is given (the band whose
// turn it is); otherwise out keeps what they show and the bytes they take,
// for WriteBandPieces, and tallied (when given) is called once they are
// known. At the end the band's callsign set is sorted by text for the check
// list and the analysis.
void WalkBand(CContest& contest, int band, const std::vector<int8_t>& bandOf, int32_t qsos,
              CRecordSource source, CReportFile* sheet, CAnalysisCounts& analysis,
              CBandOutcome& out, const std::function<void()>& tallied = nullptr) {
    out.Qsos.reserve(size_t(qsos));
    for (size_t i = 0; i < bandOf.size(); ++i)
        if (bandOf[i] == band)
            out.Qsos.push_back(int32_t(i));
    // The band's sets and counts are filled apart from those of the other
    // bands, which other threads may be filling meanwhile in memory next to
    // them, and put in place at the end.
    CMULT sets[MultCategories][ContestBands];
    auto counts = std::make_unique<CAnalysisCounts>();
    // The band's worked calls are at most its QSOs: the set gets the memory
    // at once instead of growing into it.
    CMULT& calls = sets[MultCalls][band];
    calls.Reserve(qsos);
    out.Calls.Counted.reserve(size_t(qsos));
    CAnalysisTables tables(*counts);
    if (!sheet)
        out.Shown.reserve(size_t(qsos));
    const std::string heading = BandHeading(band);

    QSOREC rec;
    CReportLine line; // one log sheet line, built again for every QSO
    const std::vector<int32_t>& bandQsos = out.Qsos;
    for (size_t q = 0; q < bandQsos.size(); ++q) {
        const int32_t i = bandQsos[q];
        // A band's QSOs lie scattered over the work log: the records a few
        // QSOs ahead are asked for while this one is worked on.
        if (q + PrefetchAhead < bandQsos.size())
            PrefetchRecord(WorkLog.HeldRecord(bandQsos[q + PrefetchAhead]));
        source.Read(i, rec);

        // Views into rec: the marks below change only its points and OPT1.
        const std::string_view call = rec.call();
        std::string_view newMulti;
        const std::string_view m = rec.OPT1();
        const CQsoTally tally = TallyQso(sets, band, call, m, rec.points());
        if (tally.Duplicate) {
            rec.setPoints("0");
            rec.setOPT1("*DUP*");
            out.Duplicates.push_back(i);
        } else if (!tally.Marked) {
            if (tally.Category < 0) {
                ++out.Unknowns;
                out.Warn(i, FormatText("DXCC Unknown [%s]", std::string(m).c_str()), rec);
                if (out.FirstUnknown < 0)
                    out.FirstUnknown = i;
            } else if (tally.NewMulti) {
                newMulti = m;
            }
            out.Points += tally.Points;
            if (tally.Points != 0)
                ++out.Scoring;
        }
        const std::string_view mark = rec.OPT1();
        if (mark.starts_with("*")) {
            newMulti = mark;
            out.Warn(i, newMulti, rec);
        }
        // The analysis reads the QSO as the pass leaves it. Its call counts
        // with the entry the QSO brought to the callsign set, if it brought
        // one.
        const bool counted = tables.Take(rec.raw.data());
        if (!tally.Marked && !tally.Duplicate)
            out.Calls.Counted.push_back(counted ? 1 : 0);
        else if (counted)
            out.Calls.Others.emplace_back(call);

        if (sheet) {
            FormatSheetLine(line, rec, newMulti);
            if (q == 0)
                sheet->Write(heading);
            sheet->Write(line.View());
        } else {
            // Only the line's size here: the line is made from the record and
            // this mark when its place is known.
            if (q % SheetPiece == 0)
                out.PieceStarts.push_back(out.SheetBytes);
            if (q == 0)
                out.SheetBytes += CReportFile::FileSize(heading);
            out.SheetBytes += SheetLineFileSize(rec, newMulti);
            out.Shown.push_back(tally.Duplicate    ? ShowDuplicate
                                : newMulti.empty() ? ShowNothing
                                                   : ShowOpt1);
        }
    }

    if (tallied)
        tallied();
    // The flags of the entries follow them to their places.
    std::vector<int32_t> from;
    calls.SortByText(&from);
    std::vector<uint8_t> counted(from.size());
    for (size_t k = 0; k < from.size(); ++k)
        counted[k] = out.Calls.Counted[size_t(from[k])];
    out.Calls.Counted.swap(counted);

    for (int category = 0; category < MultCategories; ++category)
        contest.Multipliers[category][band] = std::move(sets[category][band]);
    out.Calls.Calls = &contest.Multipliers[MultCalls][band];
    auto copyRow = [band](auto& to, const auto& from) {
        std::copy(std::begin(from[band]), std::end(from[band]), std::begin(to[band]));
    };
    copyRow(analysis.QsoDays, counts->QsoDays);
    copyRow(analysis.QsoHours, counts->QsoHours);
    copyRow(analysis.MultiDays, counts->MultiDays);
    copyRow(analysis.MultiHours, counts->MultiHours);
}

// The log sheet lines of a band walked without the sheet, made again from
// its records and what the walk found them to show, and written at their
// place in the sheet (the band's part begins at start): those of the walk's
// pieces first to last - 1, in writes of BandPieceSize or so. They fill
// exactly the bytes the walk counted for them, or the sheet would be corrupt.
// Several threads may each write pieces of their own at once.
constexpr size_t BandPieceSize = 32 * 1024;
void WriteBandPieces(CReportFile& sheet, uint64_t start, int band, CRecordSource source,
                     const CBandOutcome& out, size_t first, size_t last) {
    const size_t qsos = out.Qsos.size();
    const size_t from = first * SheetPiece, to = std::min(qsos, last * SheetPiece);
    if (from >= to)
        return;
    QSOREC rec;
    CReportLine line;
    std::string piece;
    piece.reserve(BandPieceSize + BandPieceSize / 4);
    uint64_t at = start + out.PieceStarts[first];
    auto put = [&] {
        sheet.WriteAt(at, piece);
        at += piece.size();
        piece.clear();
    };
    for (size_t q = from; q < to; ++q) {
        if (q + PrefetchAhead < to)
            PrefetchRecord(WorkLog.HeldRecord(out.Qsos[q + PrefetchAhead]));
        source.Read(out.Qsos[q], rec);
        if (out.Shown[q] == ShowDuplicate) {
            rec.setPoints("0");
            rec.setOPT1("*DUP*");
        }
        if (q == 0)
            CReportFile::AppendFileText(piece, BandHeading(band));
        FormatSheetLine(line, rec, out.Shown[q] == ShowNothing ? "" : rec.OPT1());
        CReportFile::AppendFileText(piece, line.View());
        if (piece.size() >= BandPieceSize)
            put();
    }
    put();
    const uint64_t end = last < out.PieceStarts.size() ? out.PieceStarts[last] : out.SheetBytes;
    if (at != start + end)
        throw std::logic_error("a band's log sheet lines changed their size");
}

// A band's part of the log sheet on writers threads (each a run of the
// band's pieces of its own; none where it has no pieces) started as soon as
// the walk has counted the part's bytes, while the walk's thread sorts the
// band's sets. Each writer waits for the part's place (the bands before it
// counted); a failure is kept for the walk's thread, which joins them.
class CBandWriters {
  public:
    CBandWriters(CReportFile& sheet, CSheetPlaces& places, int band, CRecordSource source,
                 const CBandOutcome& out)
        : Sheet(sheet), Places(places), Band(band), Source(source), Out(out) {}
    CBandWriters(const CBandWriters&) = delete;
    CBandWriters& operator=(const CBandWriters&) = delete;
    // Joins whatever was started, without writing or throwing (a failure
    // that ends the walk meanwhile).
    ~CBandWriters() {
        for (CWorkerThread& writer : Writers)
            if (writer.joinable())
                writer.join();
    }

    // Up to count writers; the pieces no writer could be started for are
    // left to Join, on the calling thread.
    void Start(unsigned count) {
        const size_t pieces = Out.PieceStarts.size();
        count = unsigned(std::max<size_t>(1, std::min<size_t>(count, pieces)));
        Failures.resize(count);
        for (unsigned w = 0; w < count; ++w) {
            const size_t first = pieces * w / count, last = pieces * (w + 1) / count;
            try {
                Writers.emplace_back([this, w, first, last] { Write(w, first, last); });
                Done = last;
            } catch (...) {
                break;
            }
        }
    }

    // Waits for the writers (and writes what none took); rethrows the first
    // failure.
    void Join() {
        for (CWorkerThread& writer : Writers)
            if (writer.joinable())
                writer.join();
        if (!Failures.empty() && Done < Out.PieceStarts.size())
            Write(0, Done, Out.PieceStarts.size());
        Done = Out.PieceStarts.size();
        for (std::exception_ptr& failure : Failures)
            if (failure)
                std::rethrow_exception(std::exchange(failure, nullptr));
    }

  private:
    void Write(unsigned w, size_t first, size_t last) {
        try {
            uint64_t start = 0;
            if (Places.StartOf(Band, start))
                WriteBandPieces(Sheet, start, Band, Source, Out, first, last);
        } catch (...) {
            if (!Failures[w])
                Failures[w] = std::current_exception();
            Places.Abandon();
        }
    }

    CReportFile& Sheet;
    CSheetPlaces& Places;
    const int Band;
    const CRecordSource Source;
    const CBandOutcome& Out;
    std::vector<CWorkerThread> Writers;
    std::vector<std::exception_ptr> Failures;
    size_t Done = 0; // pieces taken by the writers started
};

// The check list (when given, created) and the analysis file, side by side:
// the analysis gathers its calls table and is written on a thread of its own
// while this thread writes the check list. Once the check list's sets are
// sorted, neither changes the work log or anything the other reads. Both are
// left open, for the caller to finish in turn; false, after the failure
// message, when the analysis file cannot be created.
bool WriteListAndAnalysis(CContest& contest, CReportFile* checkList, CReportFile& analysis,
                          CAnalysisCounts& counts, const CAnalysisCalls* callParts) {
    if (!analysis.Create(contest.ReportPath[ReportAnalysis]))
        return false;
    auto writeAnalysis = [&] {
        CountAnalysisCalls(counts, callParts, ContestBands + 1);
        WriteAnalysisText(contest, analysis, counts);
    };
    if (!checkList) {
        writeAnalysis();
        return true;
    }
    SortCheckListSets(contest);
    std::exception_ptr failure;
    CWorkerThread tables;
    struct JoinTables {
        CWorkerThread& Thread;
        ~JoinTables() {
            if (Thread.joinable())
                Thread.join();
        }
    } joinTables{tables};
    try {
        tables = CWorkerThread([&] {
            try {
                writeAnalysis();
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (...) {
        writeAnalysis();
    }
    WriteCheckListText(contest, *checkList);
    if (tables.joinable())
        tables.join();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

const char* ReportsKeptMessage() {
    return Language ? "The reports were not replaced: the reports of the previous run are kept."
                    : "レポートは更新されていません. 前回のレポートがそのまま残っています.";
}

const char* UnknownEntitiesMessage() {
    return Language ? "There are unknown DXCC entities.\r\nEdit OPT1 field in the log with RUVIK."
                    : "未確定のDXCCエンティティが存在します."
                      "\r\nRUVIKを使用しログのOPT1フィールドを修正して下さい.";
}

} // namespace

int MultCategoryOf(std::string_view m) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (m.empty() || m.find('?') != std::string_view::npos || m == "JA" || IsAllDigits(m))
        return -1;
    if (m.starts_with("JA"))
        return MultJA;
    if (m.size() == 3 && m.starts_with("VE") && isDigit(m[2]))
        return MultVE;
    if (m.size() == 3 && m.starts_with("VK") && isDigit(m[2]))
        return MultVK;
    if (m.size() == 2 && m[0] == 'W' && isDigit(m[1]))
        return MultW;
    return MultDXCC;
}

CQsoTally TallyQso(CMULT (&sets)[MultCategories][ContestBands], int band, std::string_view call,
                   std::string_view multiplier, std::string_view points) {
    CQsoTally tally;
    if (multiplier.starts_with("*")) {
        tally.Marked = true;
        return tally;
    }
    if (!sets[MultCalls][band].Add(call)) {
        tally.Duplicate = true;
        return tally;
    }
    tally.Category = MultCategoryOf(multiplier);
    if (tally.Category >= 0)
        tally.NewMulti = sets[tally.Category][band].Add(multiplier);
    tally.Points = uint32_t(ParseDigits(points, -1));
    return tally;
}

std::string ReportFilePath(const char* baseName, int kind) {
    const REPORTKIND* report = FindReportKind(kind);
    if (!report)
        return std::string();
    std::string base = SafeBaseName(baseName ? baseName : "OUTPUT");
    return FormatText("%s%s.%s", ReportFolderPath().c_str(), base.c_str(), report->Extension);
}

const char* BandMeterLabel(int bandIndex) {
    return bandIndex >= 0 && bandIndex < ContestBands ? MeterLabels[bandIndex] : "";
}

const char* ScoreRowLabel(int slot) {
    return slot >= 0 && slot <= ContestBands ? RowLabels[slot] : "";
}

StrText::StrText() : Buffer(new char[Capacity]) {
    Buffer[0] = '\0';
}

void StrText::Printf(const char* format, ...) {
    size_t room = Capacity - Pos; // always at least 1: the terminator's place
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(Buffer.get() + Pos, room, format, args);
    va_end(args);
    if (n < 0) {
        Buffer[Pos] = '\0';
        return;
    }
    Pos += size_t(n) < room ? size_t(n) : room - 1;
}

void AddWarning(CContest& contest, StrText& warnings, int32_t index, std::string_view message,
                const QSOREC& record) {
    ++contest.WarningCount;
    if (contest.WarningCount <= WarningLinesShown)
        warnings.Printf("%s", WarningLine(index, message, record).c_str());
    else if (contest.WarningCount == WarningLinesShown + 1)
        warnings.Printf("Too many Warnings\r\n");
}

bool MakeReports(CContest& contest, const char* baseName, const std::vector<int8_t>* bands) {
    StrText warnings;
    contest.WarningCount = 0;

    for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
        contest.ReportPath[kind] = ReportFilePath(baseName, kind);
    // Temporary reports that a killed run left behind: the run holds the
    // program folder, so no other run is writing them.
    RemoveStaleTemporaries(&contest.ReportPath[ReportLogSheet],
                           ReportAnalysis - ReportLogSheet + 1);

    // Without a log sheet the pass does not run: the totals, the sets and the
    // warnings pane keep what the last pass left. Create finds out whether the
    // sheet can be put in place at all before anything is written.
    CReportFile sheet;
    if (!sheet.Create(contest.ReportPath[ReportLogSheet]))
        return false;

    for (int slot = 0; slot <= ContestBands; ++slot)
        contest.BandQsos[slot] = contest.BandPoints[slot] = 0;
    for (auto& category : contest.Multipliers)
        for (CMULT& set : category)
            set.Clear();

    QSOREC rec;
    WorkLog.ReadRecord(0, rec);
    SysSet.Age = std::string(Tail(rec.sent(), 3));
    SysSet.Year = rec.year() < 50 ? 2000 + rec.year() : 1900 + rec.year();

    const int32_t count = WorkLog.GetCount();
    // The pass walks the log once per band. The band of every QSO is noted
    // first (the pass changes no band), so that each walk reads only the
    // records of its band. A record that cannot be read reads as zeros, of
    // no contest band.
    // The fill that made the work log may have noted them already.
    std::vector<int8_t> bandOf;
    int32_t bandCount[ContestBands] = {};
    if (bands && bands->size() == size_t(count > 0 ? count : 0)) {
        bandOf = *bands;
    } else {
        bandOf.resize(size_t(count > 0 ? count : 0));
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* bytes = WorkLog.PeekRecord(i);
            bandOf[size_t(i)] = int8_t(bytes ? BandIndex(bytes[QSOREC::BandAt]) : -1);
        }
    }
    for (const int8_t band : bandOf)
        if (band >= 0)
            ++bandCount[band];

    // The bands share nothing: each has its own sets, and the walks only read
    // the work log. Where every record is held in memory, nothing else reads
    // the work log meanwhile (no view, or one that does not read it) and more
    // than one processor may be used, the bands after the first are walked on
    // threads of their own while this thread walks the first and writes its
    // lines at the start of the log sheet. A walk on a thread of its own
    // counts the bytes of its band's lines; once the bands before it have
    // counted theirs, it makes its lines again and writes them at their place
    // in the sheet, piece by piece (no band's text waits in memory whole).
    // The bands are then taken in order here, and the duplicates are marked
    // in the work log once every walk has ended. A band whose thread cannot
    // start is walked and written here in its turn.
    auto analysisCounts = std::make_unique<CAnalysisCounts>();
    CBandOutcome outcomes[ContestBands];
    bool apart =
        !(contest.View && contest.View->ReadsWorkLogMeanwhile()) && ProcessorsForThisProcess() > 1;
    for (int32_t i = 0; apart && i < count; ++i)
        apart = WorkLog.HeldRecord(i) != nullptr;
    const CRecordSource source{apart};
    CSheetPlaces places;
    CWorkerThread walks[ContestBands];
    struct JoinAll {
        CWorkerThread (&Threads)[ContestBands];
        CSheetPlaces& Places;
        ~JoinAll() {
            // Walks still waiting for a place (this thread failed) stop.
            Places.Abandon();
            for (CWorkerThread& thread : Threads)
                if (thread.joinable())
                    thread.join();
        }
    } joinAll{walks, places};
    for (int band = 0; band < ContestBands; ++band)
        if (bandCount[band] == 0)
            places.Publish(band, 0);
    // Beside the band threads, each band's lines are written by writers of
    // their own while the processors last (at least one a band).
    const unsigned writersPerBand =
        std::clamp((ProcessorsForThisProcess() -
                    std::min(ProcessorsForThisProcess(), unsigned(ContestBands))) /
                       unsigned(ContestBands - 1),
                   1u, 2u);
    for (int band = 1; apart && band < ContestBands; ++band) {
        if (bandCount[band] == 0)
            continue;
        try {
            walks[band] = CWorkerThread([&, band] {
                CBandOutcome& out = outcomes[band];
                try {
                    // The band's size is made known, and its lines written,
                    // while the walk sorts the band's sets.
                    CBandWriters writers(sheet, places, band, source, out);
                    WalkBand(contest, band, bandOf, bandCount[band], source, nullptr,
                             *analysisCounts, out, [&] {
                                 places.Publish(band, out.SheetBytes);
                                 writers.Start(writersPerBand);
                             });
                    writers.Join();
                    std::vector<uint8_t>().swap(out.Shown);
                } catch (...) {
                    out.Failure = std::current_exception();
                    places.Abandon();
                }
            });
        } catch (...) {
        }
    }

    bool unknownSelected = false;
    for (int band = 0; band < ContestBands; ++band) {
        CBandOutcome& out = outcomes[band];
        if (walks[band].joinable()) {
            walks[band].join();
            if (out.Failure)
                std::rethrow_exception(out.Failure);
        } else if (apart && band > 0) {
            WalkBand(contest, band, bandOf, bandCount[band], source, nullptr, *analysisCounts, out);
            places.Publish(band, out.SheetBytes);
            uint64_t start = 0;
            if (places.StartOf(band, start))
                WriteBandPieces(sheet, start, band, source, out, 0, out.PieceStarts.size());
            std::vector<uint8_t>().swap(out.Shown);
        } else {
            WalkBand(contest, band, bandOf, bandCount[band], source, &sheet, *analysisCounts, out);
            if (band == 0)
                places.Publish(band, sheet.Size());
        }
        for (uint32_t k = 0; k < out.Warnings; ++k) {
            ++contest.WarningCount;
            if (contest.WarningCount <= WarningLinesShown) {
                const size_t from = k ? out.WarningEnds[k - 1] : 0;
                warnings.Printf("%s",
                                out.WarningLines.substr(from, out.WarningEnds[k] - from).c_str());
            } else if (contest.WarningCount == WarningLinesShown + 1) {
                warnings.Printf("Too many Warnings\r\n");
            }
        }
        if (out.FirstUnknown >= 0 && !unknownSelected) {
            unknownSelected = true;
            if (contest.View)
                contest.View->SelectQso(out.FirstUnknown);
        }
        contest.DupCount += uint32_t(out.Duplicates.size());
        contest.UnknownCount += out.Unknowns;
        contest.BandPoints[band] = out.Points;
        contest.BandQsos[band] = out.Scoring;
    }

    // The duplicates marked in the work log. A failed write-back has been
    // reported by the work log itself; the pass goes on, but the run has
    // failed.
    bool workLogFailed = false;
    for (const CBandOutcome& out : outcomes)
        for (const int32_t i : out.Duplicates) {
            WorkLog.ReadRecord(i, rec);
            rec.setPoints("0");
            rec.setOPT1("*DUP*");
            if (!WorkLog.WriteRecord(i, rec))
                workLogFailed = true;
        }

    // The analysis counts the records of no contest band too (its calls).
    CAnalysisCalls callParts[ContestBands + 1];
    {
        CAnalysisTables tables(*analysisCounts);
        for (int32_t i = 0; i < count; ++i)
            if (bandOf[size_t(i)] < 0) {
                WorkLog.ReadRecord(i, rec);
                if (tables.Take(rec.raw.data()))
                    callParts[ContestBands].Others.emplace_back(rec.call());
            }
    }
    for (int band = 0; band < ContestBands; ++band)
        callParts[band] = std::move(outcomes[band].Calls);
    if (contest.UnknownCount || contest.InvalidCount || contest.DupCount ||
        contest.OutOfPeriodCount || contest.NoExchangeCount || contest.SkippedCount) {
        warnings.Printf("Warning\t");
        if (contest.DupCount)
            warnings.Printf("DUP(%u)\t", contest.DupCount);
        if (contest.InvalidCount)
            warnings.Printf("Invalid(%u)\t", contest.InvalidCount);
        if (contest.OutOfPeriodCount)
            warnings.Printf("Out of period(%u)\t", contest.OutOfPeriodCount);
        // RTTY QSOs on the contest bands that the run left out for want of
        // an exchange, and pieces of another logger's file that were skipped.
        if (contest.NoExchangeCount)
            warnings.Printf("No exchange(%u)\t", contest.NoExchangeCount);
        if (contest.SkippedCount)
            warnings.Printf("Skipped(%llu)\t", (unsigned long long)contest.SkippedCount);
        if (contest.UnknownCount)
            warnings.Printf("DXCC Unknown(%u)", contest.UnknownCount);
        warnings.Printf("\r\n");
    } else {
        warnings.Printf("No Warning\r\n");
    }

    contest.BandQsos[5] = contest.BandPoints[5] = contest.BandMultis[5] = 0;
    for (int band = 0; band < ContestBands; ++band) {
        contest.BandMultis[band] = 0;
        for (int category = MultJA; category <= MultDXCC; ++category)
            contest.BandMultis[band] += uint32_t(contest.Multipliers[category][band].count);
        contest.BandQsos[5] += contest.BandQsos[band];
        contest.BandPoints[5] += contest.BandPoints[band];
        contest.BandMultis[5] += contest.BandMultis[band];
    }

    warnings.Printf("\r\n");
    warnings.Printf("Total\t%u x %u = %u", contest.BandPoints[5], contest.BandMultis[5],
                    contest.Score());
    contest.WarningsText.assign(warnings.View());
    if (contest.View)
        contest.View->SetWarningsText(contest.WarningsText);

    // The four reports are written to temporary files first and put in place
    // only when every one is complete; a failure leaves the previous set as
    // it was. An older check list that is no longer due goes with the set.
    CReportFile summary, checkList, analysis;
    bool complete = sheet.Finish() && WriteSummary(contest, summary);
    CheckListResult listed = CheckListResult::Failed;
    if (complete && apart) {
        // Where the bands were walked on threads, so are the check list and
        // the analysis file written, side by side.
        listed = !CheckListDue(contest)                                  ? CheckListResult::NotDue
                 : checkList.Create(contest.ReportPath[ReportCheckList]) ? CheckListResult::Written
                                                                         : CheckListResult::Failed;
        complete =
            listed != CheckListResult::Failed &&
            WriteListAndAnalysis(contest, listed == CheckListResult::Written ? &checkList : nullptr,
                                 analysis, *analysisCounts, callParts);
        // Finished in the order they are written one after the other.
        if (complete && listed == CheckListResult::Written)
            complete = checkList.Finish();
        complete = complete && analysis.Finish();
    } else {
        listed = complete ? WriteCheckList(contest, checkList) : CheckListResult::Failed;
        if (complete && listed != CheckListResult::Failed) {
            CountAnalysisCalls(*analysisCounts, callParts, ContestBands + 1);
            complete = WriteAnalysis(contest, analysis, analysisCounts.get());
        } else {
            complete = false;
        }
    }
    if (complete && listed == CheckListResult::NotDue) {
        const char* old = contest.ReportPath[ReportCheckList].c_str();
        errno = 0;
        if (!RemoveFile(old) && errno != ENOENT) {
            ReportUpdateFailure(old);
            complete = false;
        }
    }
    if (!complete) {
        ErrorBox("%s", ReportsKeptMessage());
    } else {
        // Renames within the folder, each checked at Create: a failure here
        // is reported by the report itself.
        complete = sheet.Install() && summary.Install() &&
                   (listed != CheckListResult::Written || checkList.Install()) &&
                   analysis.Install();
    }
    contest.CheckListWritten = complete && listed == CheckListResult::Written;

    if (contest.UnknownCount) {
        WarningBox("%s", UnknownEntitiesMessage());
    } else if (contest.View && complete) {
        // A set that was not put in place is not opened: its files are the
        // previous pass's, and the user has just been told.
        for (int place = 0; place < int(ReportKinds().size()); ++place)
            for (const REPORTKIND& report : ReportKinds())
                if (report.CascadePlace == place &&
                    (report.Kind != ReportCheckList || contest.CheckListWritten))
                    contest.View->OpenReport(report.Kind);
    }

    return complete && !workLogFailed;
}
