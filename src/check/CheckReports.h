// SPDX-License-Identifier: GPL-3.0-or-later
// What a log check writes: a log check report per entry (<CALL>.lcr), the
// results by entry class (results.txt, results.csv, results.html) and the
// contest's summary (summary.txt). Texts are in the check's language; line
// ends are CR LF, as the totalizer's reports have them.
#pragma once

#include <string>
#include <vector>

#include "check/Check.h"

// The file name of entry i's log check report: its call with every byte that
// is no letter, digit or '-' made '_', then ".lcr" (a second entry whose name
// comes out the same gets "-2", "-3", ...).
std::vector<std::string> LogCheckReportNames(const CContestCheck& check);

std::string LogCheckReport(const CContestCheck& check, size_t entry);
std::string ResultsText(const CContestCheck& check);
std::string ResultsCsv(const CContestCheck& check);
std::string ResultsHtml(const CContestCheck& check);
std::string CheckSummary(const CContestCheck& check);

// The entries in the order of the results: by entry class (in the order the
// classes first appear), then by checked score, highest first (equal scores
// by call). Each with its rank in its class.
struct CRankedEntry {
    size_t Entry;
    uint32_t Rank;
};
std::vector<CRankedEntry> RankEntries(const CContestCheck& check);

// The name of the list of files the check has written in an output folder:
// only those are ever replaced.
extern const char* const CheckManifestName;

// Writes every output into folder, made when missing. A file already there
// is replaced only when an earlier check wrote it (it is in the folder's
// list) and it is no link and no entry; otherwise nothing is written and
// error says which file stood in the way. False with error on any failure.
bool WriteCheckOutputs(const CContestCheck& check, const std::string& folder, std::string& error);
