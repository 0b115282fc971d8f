// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicate check list: the stations worked on each band, in byte order,
// for the committee's duplicate check of a large log.
#include <exception>
#include <vector>

#include "common/Platform.h"
#include "common/Workers.h"
#include "reports/Format.h"
#include "reports/ReportFile.h"
#include "reports/Reports.h"
#include "settings/Settings.h"

namespace {

constexpr int32_t BlockRows = 50;
constexpr int32_t BlockColumns = 5;
constexpr uint32_t ListThreshold = 200;

bool BandIsListed(const CContest& contest, int band) {
    uint32_t qsos = contest.BandQsos[band];
    if (qsos == 0)
        return false;
    return !(SysSet.CheckOver200 && qsos < ListThreshold);
}

} // namespace

bool CheckListDue(const CContest& contest) {
    for (int band = 0; band < ContestBands; ++band)
        if (BandIsListed(contest, band))
            return true;
    return false;
}

CheckListResult WriteCheckList(CContest& contest, CReportFile& f) {
    if (!CheckListDue(contest))
        return CheckListResult::NotDue;
    if (!f.Create(contest.ReportPath[ReportCheckList]))
        return CheckListResult::Failed;
    SortCheckListSets(contest);
    WriteCheckListText(contest, f);
    return f.Finish() ? CheckListResult::Written : CheckListResult::Failed;
}

void SortCheckListSets(CContest& contest) {
    // The bands' sets are sorted each but the last on a thread of its
    // own where the process may run on several processors (the sets share
    // nothing); on this thread a set whose thread cannot start. A sort that
    // runs out of memory on its thread fails here, as it would on this one.
    // A set the scoring pass left sorted needs nothing.
    std::vector<CMULT*> listed;
    for (int band = 0; band < ContestBands; ++band)
        if (BandIsListed(contest, band) && !contest.Multipliers[MultCalls][band].InTextOrder())
            listed.push_back(&contest.Multipliers[MultCalls][band]);
    const bool apart = ProcessorsForThisProcess() > 1;
    std::vector<std::exception_ptr> failures(listed.size());
    std::vector<CWorkerThread> sorts;
    struct JoinAll {
        std::vector<CWorkerThread>& Threads;
        ~JoinAll() {
            for (CWorkerThread& thread : Threads)
                if (thread.joinable())
                    thread.join();
        }
    } joinAll{sorts};
    for (size_t k = 0; k < listed.size(); ++k) {
        CMULT& calls = *listed[k];
        bool started = false;
        if (apart && k + 1 < listed.size()) {
            try {
                std::exception_ptr& failure = failures[k];
                sorts.emplace_back([&calls, &failure] {
                    try {
                        calls.SortByText();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
                started = true;
            } catch (...) {
            }
        }
        if (!started)
            calls.SortByText();
    }
    for (CWorkerThread& sort : sorts)
        sort.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void WriteCheckListText(const CContest& contest, CReportFile& f) {
    for (int band = 0; band < ContestBands; ++band) {
        if (!BandIsListed(contest, band))
            continue;
        const CMULT& calls = contest.Multipliers[MultCalls][band];
        const int32_t n = calls.count;
        f.Print("Check list %sm (%u valid QSOs)\n", BandMeterLabel(band), unsigned(n));
        // Blocks of 50 rows: the row number as "%-4u ", then up to five
        // calls down the columns, each as "%-13s ".
        CReportLine line;
        for (int32_t off = 0; off < n; off += BlockRows * BlockColumns) {
            for (int32_t k = 0; k < BlockRows; ++k) {
                // Room for the row at its widest, taken once.
                size_t room = NumberRoom(4) + 2;
                for (int32_t c = 0; c < BlockColumns; ++c) {
                    int32_t at = off + c * BlockRows + k;
                    if (at < n)
                        room += 14 + calls.At(at).text.size();
                }
                line.Clear();
                char* end = line.Extend(room);
                end = PutNumber(end, uint32_t(off + k + 1), 4, NumberFill::SpacesAfter);
                end = PutChar(end, ' ');
                for (int32_t c = 0; c < BlockColumns; ++c) {
                    int32_t at = off + c * BlockRows + k;
                    if (at < n) {
                        end = PutLeft(end, calls.At(at).text, 13);
                        end = PutChar(end, ' ');
                    }
                }
                end = PutChar(end, '\n');
                line.CutAt(end);
                f.Write(line.View());
            }
            f.Write("\n");
        }
    }
}
