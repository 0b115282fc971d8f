#include "reports/ReportKind.h"

namespace {

const REPORTKIND Reports[] = {
    {ReportLogSheet, "txt", {"Log sheet...", "ログシート..."}, 2},
    {ReportSummary, "sum", {"Summary sheet...", "サマリシート..."}, 3},
    {ReportCheckList, "chk", {"Duplicate check file...", "デュープチェックファイル..."}, 1},
    {ReportAnalysis, "ana", {"Analysis file...", "分析ファイル..."}, 0},
};

} // namespace

std::span<const REPORTKIND> ReportKinds() {
    return Reports;
}

const REPORTKIND* FindReportKind(int kind) {
    for (const REPORTKIND& report : Reports)
        if (report.Kind == kind)
            return &report;
    return nullptr;
}
