// The four reports a scoring pass writes, by kind. A kind is the index of the
// report's path in CContest::ReportPath and the number the front end is given
// to open its viewer (IContestView::OpenReport).
#pragma once

#include <string>

enum : int { ReportLogSheet = 1, ReportSummary = 2, ReportCheckList = 3, ReportAnalysis = 4 };

// The path of one report (ReportLogSheet ... ReportAnalysis) in the program
// folder for a report base name (null: "OUTPUT"), as MakeReports names it.
std::string ReportFilePath(const char* baseName, int kind);
