// The duplicate check list: the stations worked on each band, in byte order,
// for the committee's duplicate check of a large log.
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
    for (int band = 0; band < ContestBands; ++band) {
        if (!BandIsListed(contest, band))
            continue;
        CMULT& calls = contest.Multipliers[MultCalls][band];
        const int32_t n = calls.count;
        f.Print("Check list %sm (%u valid QSOs)\n", BandMeterLabel(band), unsigned(n));
        calls.SortByText();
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
    return f.Finish() ? CheckListResult::Written : CheckListResult::Failed;
}
