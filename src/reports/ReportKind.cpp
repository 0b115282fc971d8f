// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportKind.h"

namespace {

// Holds the reports' fixed properties in one static table; the span and row pointers handed out
// refer into it, so callers free nothing.
const REPORTKIND Reports[] = {
    {ReportLogSheet, "txt", {"&Log sheet...", "ログシート(&L)..."}, 2},
    {ReportSummary, "sum", {"&Summary sheet...", "サマリシート(&S)..."}, 3},
    {ReportCheckList, "chk", {"&Duplicate check file...", "デュープチェックファイル(&D)..."}, 1},
    {ReportAnalysis, "ana", {"&Analysis file...", "分析ファイル(&A)..."}, 0},
};

} // namespace

std::span<const REPORTKIND> ReportKinds() {
    return Reports;
}

const REPORTKIND* FindReportKind(int kind) {
    // Kinds start at 1, so kind 3 sits at index 2; matching on Kind avoids that offset.
    for (const REPORTKIND& report : Reports)
        if (report.Kind == kind)
            return &report;
    return nullptr;
}
