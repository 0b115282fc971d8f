// SPDX-License-Identifier: GPL-3.0-or-later
// The four reports a scoring pass writes, one row each. A kind is the index of
// the report's path in CContest::ReportPath and the number the front end is
// given to open its viewer (IContestView::OpenReport).
#pragma once

#include <span>
#include <string>

enum : int { ReportLogSheet = 1, ReportSummary = 2, ReportCheckList = 3, ReportAnalysis = 4 };

struct REPORTKIND {
    int Kind;
    const char* Extension; // of the report's file: "txt"
    // The View menu item that opens its viewer, English and Japanese (UTF-8,
    // "&" before the item's access key).
    const char* Caption[2];
    // Where a run puts its viewer in the cascade beside the main window:
    // the viewers are opened in this order, 0 first, so that the last one
    // (the summary sheet) is in front.
    int CascadePlace;
};

// ReportLogSheet ... ReportAnalysis, in the order of their kinds.
std::span<const REPORTKIND> ReportKinds();
// The row of a kind; null for any other number.
const REPORTKIND* FindReportKind(int kind);

// The path of one report (ReportLogSheet ... ReportAnalysis) in the program
// folder for a report base name (null: "OUTPUT"), as MakeReports names it.
std::string ReportFilePath(const char* baseName, int kind);
