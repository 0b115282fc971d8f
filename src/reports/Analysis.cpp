// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis file: how often each station was worked, the QSOs per call area
// and DXCC entity and band, and the QSOs and new multipliers per day and hour
// (UTC).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/Workers.h"
#include "reports/Format.h"
#include "reports/ReportFile.h"
#include "reports/Reports.h"
#include "settings/Settings.h"

namespace {

constexpr int32_t CallBlockRows = 50;
constexpr int32_t CallBlockColumns = 4;
constexpr int Days = CAnalysisCounts::Days;   // slots 0..30: days 1..31; 31: the total
constexpr int Hours = CAnalysisCounts::Hours; // slots 0..23: hours 0..23; 24: the total

// Counts of one time table, by band and day or hour, with a total slot at the end.
template <int Slots> using TimeTable = uint32_t[ContestBands][Slots + 1];

// A count of a table as "%4u ", a zero as "   - ".
void Cell(CReportLine& line, uint32_t count) {
    if (count) {
        AppendNumber(line, count, 4);
        AppendChar(line, ' ');
    } else {
        AppendText(line, "   - ");
    }
}

void CallsignTable(CReportFile& f, const std::vector<CAnalysisCounts::Station>& stations) {
    const int32_t n = int32_t(stations.size());
    uint32_t qsos = 0;
    for (const CAnalysisCounts::Station& station : stations)
        qsos += uint32_t(station.Qsos);
    f.Print("[Number of QSOs according to a callsign (%u/%u)]\n", unsigned(n), unsigned(qsos));
    // Blocks of 50 rows: the row number as "%-4u ", then up to four stations
    // down the columns, each as "(%2u) %-13s" (QSOs, call).
    CReportLine line;
    int32_t off = 0;
    do {
        for (int32_t k = 0; k < CallBlockRows; ++k) {
            // Room for the row at its widest, taken once.
            size_t room = NumberRoom(4) + 2;
            for (int32_t c = 0; c < CallBlockColumns; ++c) {
                int32_t at = off + c * CallBlockRows + k;
                if (at < n)
                    room += 3 + NumberRoom(2) + 13 + stations[size_t(at)].Call.size();
            }
            line.Clear();
            char* end = line.Extend(room);
            end = PutNumber(end, uint32_t(off + k + 1), 4, NumberFill::SpacesAfter);
            end = PutChar(end, ' ');
            for (int32_t c = 0; c < CallBlockColumns; ++c) {
                int32_t at = off + c * CallBlockRows + k;
                if (at < n) {
                    end = PutChar(end, '(');
                    end = PutNumber(end, uint32_t(stations[size_t(at)].Qsos), 2);
                    end = PutText(end, ") ");
                    end = PutLeft(end, stations[size_t(at)].Call, 13);
                }
            }
            end = PutChar(end, '\n');
            line.CutAt(end);
            f.Write(line.View());
        }
        f.Write("\n");
        off += CallBlockRows * CallBlockColumns;
    } while (off < n);
}

void MultiplierTable(CReportFile& f, const CContest& contest, int category, const char* title,
                     const char* header) {
    CMULT keys;
    for (int band = 0; band < ContestBands; ++band) {
        const CMULT& set = contest.Multipliers[category][band];
        for (int32_t i = 0; i < set.count; ++i)
            keys.Set(set.At(i).text, 0);
    }
    keys.SortByText();

    f.Print("%s", title);
    f.Print("%s", header);
    // One row per multiplier as "%-5s " and its cells, then the row "all".
    CReportLine line;
    for (int32_t row = 0; row <= keys.count; ++row) {
        bool allRow = row == keys.count;
        std::string_view key = allRow ? "all" : std::string_view(keys.At(row).text);
        line.Clear();
        AppendLeft(line, key, 5);
        AppendChar(line, ' ');
        uint32_t rowTotal = 0;
        for (int band = 0; band < ContestBands; ++band) {
            const CMULT& set = contest.Multipliers[category][band];
            uint32_t c = uint32_t(allRow ? set.Total() : set.Get(key));
            Cell(line, c);
            rowTotal += c;
        }
        if (rowTotal)
            AppendNumber(line, rowTotal, 4);
        else
            AppendText(line, "   -");
        AppendChar(line, '\n');
        f.Write(line.View());
    }
    f.Print("\n");
}

// Writes one day or hour table; a day table leaves out the days without any count.
template <int Slots>
void WriteTimeTable(CReportFile& f, TimeTable<Slots>& count, bool isDayTable, const char* title,
                    const char* header) {

    f.Print("%s", title);
    f.Print("%s", header);
    for (int slot = 0; slot < Slots; ++slot) {
        uint32_t rowTotal = 0;
        for (int band = 0; band < ContestBands; ++band)
            rowTotal += count[band][slot];
        bool anyCount = false;
        for (int band = 0; band < ContestBands; ++band)
            anyCount = anyCount || count[band][slot] != 0;
        if (isDayTable && !anyCount)
            continue;
        // The day or hour as "%02u    ", then its cells.
        CReportLine line;
        AppendNumber(line, uint32_t(isDayTable ? slot + 1 : slot), 2, NumberFill::Zeros);
        AppendText(line, "    ");
        for (int band = 0; band < ContestBands; ++band) {
            Cell(line, count[band][slot]);
            count[band][Slots] += count[band][slot];
        }
        Cell(line, rowTotal);
        AppendChar(line, '\n');
        f.Write(line.View());
    }
    CReportLine line;
    AppendText(line, "all   ");
    uint32_t grandTotal = 0;
    for (int band = 0; band < ContestBands; ++band) {
        Cell(line, count[band][Slots]);
        grandTotal += count[band][Slots];
    }
    Cell(line, grandTotal);
    AppendText(line, "\n\n");
    f.Write(line.View());
}

} // namespace

CAnalysisWalk::CAnalysisWalk(CAnalysisCounts& counts, int32_t records)
    : Counts(counts), Tables(counts) {
    Counts.Calls.Reserve(records); // at most one station per QSO
}

void CAnalysisWalk::Take(const uint8_t* rec) {
    if (Tables.Take(rec))
        Counts.Calls.Add(logfield::GetText(rec + QSOREC::CallAt, QSOREC::CallSize));
}

bool CAnalysisTables::Take(const uint8_t* rec) {
    // A QSO with points counts; marked ones read "0".
    if (ParseDigits(logfield::GetText(rec + QSOREC::PointsAt, QSOREC::PointsSize), -1) == 0)
        return false;
    int band = BandIndex(rec[QSOREC::BandAt]);
    if (band < 0)
        return true;

    unsigned day = unsigned(logfield::Get16(rec + QSOREC::DateAt)) % 100;
    unsigned hour = unsigned(logfield::Get16(rec + QSOREC::TimeAt)) / 30 / 60;
    bool dayOk = day >= 1 && day <= unsigned(Days);
    bool hourOk = hour < unsigned(Hours);
    if (dayOk)
        ++Counts.QsoDays[band][day - 1];
    if (hourOk)
        ++Counts.QsoHours[band][hour];

    // New multipliers count at the first QSO that brought the text on its
    // band, whatever category the pass filed it under.
    const std::string_view m = logfield::GetText(rec + QSOREC::Opt1At, QSOREC::Opt1Size);
    if (m.empty() || m.find('?') != std::string_view::npos)
        return true;
    // While every QSO of the band had both a day and an hour, or neither,
    // the band's two sets would hold the same texts: the day set serves
    // for both, and the hour set is made from it when they part.
    if (SameSets[band] && dayOk != hourOk) {
        SameSets[band] = false;
        const CMULT& days = NewByDay[band];
        for (int32_t k = 0; k < days.count; ++k)
            NewByHour[band].Add(days.At(k).text);
    }
    if (SameSets[band]) {
        if (dayOk && NewByDay[band].Add(m)) {
            ++Counts.MultiDays[band][day - 1];
            ++Counts.MultiHours[band][hour];
        }
        return true;
    }
    if (dayOk && NewByDay[band].Add(m))
        ++Counts.MultiDays[band][day - 1];
    if (hourOk && NewByHour[band].Add(m))
        ++Counts.MultiHours[band][hour];
    return true;
}

namespace {

// The first eight bytes of a text as one big-endian number (zero bytes after
// a shorter text): most texts are told apart by it alone.
uint64_t TextHead(std::string_view text) {
    uint64_t head = 0;
    const size_t n = text.size() < 8 ? text.size() : 8;
    for (size_t i = 0; i < n; ++i)
        head = head << 8 | static_cast<unsigned char>(text[i]);
    return n == 0 ? 0 : head << (8 * (8 - n));
}

// Byte order (unsigned) of two texts whose heads are given: <0, 0 or >0.
int CompareTexts(std::string_view a, uint64_t headA, std::string_view b, uint64_t headB) {
    if (headA != headB)
        return headA < headB ? -1 : 1;
    if (a.size() <= 8 || b.size() <= 8)
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return a.substr(8).compare(b.substr(8));
}

// Calls of at least this many entries over all the sets are merged in
// pieces side by side, as many as the processors allow up to MergePieces.
constexpr size_t MergeApartFrom = 16384;
constexpr size_t MergePieces = 4;

// One set's entries At to End - 1 in a merge, At's text's head at hand.
struct MergeCursor {
    const CMULT* Set;
    const uint8_t* Counted;
    int32_t At, End;
    uint64_t Head;
};

// The sets' entries in byte order, merged: each text once, with what it
// counts over all the sets, kept in a list by that count (byCount, as long as
// there are cursors and one more). Returns how many texts were kept.
size_t MergeCalls(std::vector<MergeCursor> cursors,
                  std::vector<std::vector<const CSetText*>>& byCount) {
    std::erase_if(cursors, [](const MergeCursor& c) { return c.At >= c.End; });
    for (MergeCursor& c : cursors)
        c.Head = TextHead(c.Set->At(c.At).text);
    size_t distinct = 0;
    while (!cursors.empty()) {
        size_t first = 0;
        for (size_t c = 1; c < cursors.size(); ++c)
            if (CompareTexts(cursors[c].Set->At(cursors[c].At).text, cursors[c].Head,
                             cursors[first].Set->At(cursors[first].At).text,
                             cursors[first].Head) < 0)
                first = c;
        const CSetText& text = cursors[first].Set->At(cursors[first].At).text;
        const uint64_t head = cursors[first].Head;
        size_t count = 0;
        for (size_t c = 0; c < cursors.size();) {
            MergeCursor& at = cursors[c];
            if (at.Head == head && CompareTexts(at.Set->At(at.At).text, at.Head, text, head) == 0) {
                count += at.Counted[at.At];
                if (++at.At == at.End) {
                    cursors.erase(cursors.begin() + std::ptrdiff_t(c));
                    continue;
                }
                at.Head = TextHead(at.Set->At(at.At).text);
            }
            ++c;
        }
        if (count > 0) {
            byCount[count].push_back(&text);
            ++distinct;
        }
    }
    return distinct;
}

// The first of a set's entries from..to - 1 whose text is not before text.
int32_t FirstNotBefore(const CMULT& set, int32_t from, int32_t to, std::string_view text,
                       uint64_t head) {
    while (from < to) {
        const int32_t mid = from + (to - from) / 2;
        const std::string_view at = set.At(mid).text;
        if (CompareTexts(at, TextHead(at), text, head) < 0)
            from = mid + 1;
        else
            to = mid;
    }
    return from;
}

} // namespace

void CountAnalysisCalls(CAnalysisCounts& counts, const CAnalysisCalls* parts, size_t n) {
    // The sets' entries in byte order, merged: each text once, with what it
    // counts over all the sets, kept in a list by that count. The lists from
    // the highest count down are the order of a sort by value.
    std::vector<MergeCursor> cursors;
    size_t entries = 0;
    for (size_t k = 0; k < n; ++k)
        if (parts[k].Calls && parts[k].Calls->count > 0) {
            const CMULT& set = *parts[k].Calls;
            cursors.push_back({&set, parts[k].Counted.data(), 0, set.count, 0});
            entries += size_t(set.count);
        }
    // The calls of a large log are merged in pieces side by side, cut at the
    // texts of the largest set at even steps (every set at the same text, so
    // that a text lies in one piece): each piece keeps its own lists, taken
    // one after the other for each count, in the texts' order.
    size_t pieces = 1;
    if (entries >= MergeApartFrom && ProcessorsForThisProcess() > 1)
        pieces = std::min<size_t>(ProcessorsForThisProcess(), MergePieces);
    std::vector<std::vector<MergeCursor>> pieceCursors(pieces, cursors);
    if (pieces > 1) {
        const MergeCursor& largest = *std::max_element(
            cursors.begin(), cursors.end(),
            [](const MergeCursor& a, const MergeCursor& b) { return a.End < b.End; });
        for (size_t p = 1; p < pieces; ++p) {
            const std::string_view cut =
                largest.Set->At(int32_t(size_t(largest.End) * p / pieces)).text;
            const uint64_t head = TextHead(cut);
            for (size_t c = 0; c < cursors.size(); ++c) {
                const int32_t at = FirstNotBefore(*cursors[c].Set, pieceCursors[p - 1][c].At,
                                                  cursors[c].End, cut, head);
                pieceCursors[p - 1][c].End = at;
                pieceCursors[p][c].At = at;
            }
        }
    }
    std::vector<std::vector<std::vector<const CSetText*>>> pieceCounts(
        pieces, std::vector<std::vector<const CSetText*>>(cursors.size() + 1));
    std::vector<size_t> pieceDistinct(pieces);
    std::vector<std::exception_ptr> failures(pieces);
    {
        std::vector<CWorkerThread> merges;
        for (size_t p = 1; p < pieces; ++p) {
            auto merge = [&, p] {
                try {
                    pieceDistinct[p] = MergeCalls(pieceCursors[p], pieceCounts[p]);
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            };
            try {
                merges.emplace_back(merge);
            } catch (...) {
                merge(); // no thread for it: merged here
            }
        }
        pieceDistinct[0] = MergeCalls(pieceCursors[0], pieceCounts[0]);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    std::vector<std::vector<const CSetText*>>& byCount = pieceCounts[0];
    size_t distinct = pieceDistinct[0];
    for (size_t p = 1; p < pieces; ++p) {
        distinct += pieceDistinct[p];
        for (size_t c = 1; c < byCount.size(); ++c)
            byCount[c].insert(byCount[c].end(), pieceCounts[p][c].begin(), pieceCounts[p][c].end());
    }
    bool others = false;
    for (size_t k = 0; k < n; ++k)
        others = others || !parts[k].Others.empty();
    if (!others) {
        counts.Stations.clear();
        counts.Stations.reserve(distinct);
        for (size_t c = byCount.size(); c-- > 1;)
            for (const CSetText* text : byCount[c])
                counts.Stations.push_back({*text, int32_t(c)});
        return;
    }
    // Calls of QSOs that brought no entry (seldom any): counted with the rest
    // in a set of their own.
    CMULT& calls = counts.Calls;
    calls.Clear();
    calls.Reserve(int32_t(distinct));
    for (size_t c = byCount.size(); c-- > 1;)
        for (const CSetText* text : byCount[c])
            calls.Set(*text, int32_t(c));
    for (size_t k = 0; k < n; ++k)
        for (const std::string& call : parts[k].Others)
            calls.Add(call);
    counts.Rank();
}

void CAnalysisCounts::Rank() {
    Calls.SortByValue();
    Stations.clear();
    Stations.reserve(size_t(Calls.count));
    for (int32_t i = 0; i < Calls.count; ++i)
        Stations.push_back({Calls.At(i).text, Calls.At(i).value});
}

void GatherAnalysis(CAnalysisCounts& counts) {
    // The records are looked at where the work log holds them, not copied; one
    // that cannot be read reads as zero bytes, as a copy of it would.
    static const uint8_t zeroRecord[RecordSize] = {};
    const int32_t count = WorkLog.GetCount();
    CAnalysisWalk walk(counts, count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* rec = WorkLog.PeekRecord(i);
        walk.Take(rec ? rec : zeroRecord);
    }
    walk.Finish();
}

bool WriteAnalysis(const CContest& contest, CReportFile& f, CAnalysisCounts* given) {
    if (!f.Create(contest.ReportPath[ReportAnalysis]))
        return false;
    std::unique_ptr<CAnalysisCounts> own;
    if (!given) {
        own = std::make_unique<CAnalysisCounts>();
        GatherAnalysis(*own);
    }
    WriteAnalysisText(contest, f, given ? *given : *own);
    return f.Finish();
}

void WriteAnalysisText(const CContest& contest, CReportFile& f, CAnalysisCounts& counts) {
    f.Print("\nAnalysis of %04u BELKO RTTY CONTEST\n\n", unsigned(SysSet.Year));
    CallsignTable(f, counts.Stations);

    MultiplierTable(f, contest, MultJA, "[Number of QSOs according to a JA's area]\n",
                    "Area   3.5    7   14   21   28  all\n");
    MultiplierTable(f, contest, MultW, "[Number of QSOs according to a W's area]\n",
                    "Area   3.5    7   14   21   28  all\n");
    MultiplierTable(f, contest, MultVE, "[Number of QSOs according to a VE's area]\n",
                    "Area   3.5    7   14   21   28  all\n");
    MultiplierTable(f, contest, MultVK, "[Number of QSOs according to a VK's area]\n",
                    "Area   3.5    7   14   21   28  all\n");
    MultiplierTable(f, contest, MultDXCC, "[Number of QSOs according to a DX entity]\n",
                    "Entity 3.5    7   14   21   28  all\n");

    WriteTimeTable<Days>(f, counts.QsoDays, true, "[Number of QSOs according to a day(UTC)]\n",
                         "Day    3.5    7   14   21   28  all\n");
    WriteTimeTable<Hours>(f, counts.QsoHours, false, "[Number of QSOs according to an hour(UTC)]\n",
                          "Hour   3.5    7   14   21   28  all\n");
    WriteTimeTable<Days>(f, counts.MultiDays, true,
                         "[Number of NEW MULTIs according to a day(UTC)]\n",
                         "Day    3.5    7   14   21   28  all\n");
    WriteTimeTable<Hours>(f, counts.MultiHours, false,
                          "[Number of NEW MULTIs according to an hour(UTC)]\n",
                          "Hour   3.5    7   14   21   28  all\n");
}
