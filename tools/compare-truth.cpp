// SPDX-License-Identifier: GPL-3.0-or-later
// compare-truth: the log check of a simulated contest (make-contest) beside
// the truth: how many verdicts equal it, and the first that do not.
//
//   compare-truth [--prefixes ARRL.DX] CONTEST      (CONTEST/entries, CONTEST/truth.txt)
//
// Exit status 0 when every verdict equals the truth, 1 otherwise.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "check/Check.h"
#include "logdata/Country.h"
#include "settings/Settings.h"

// Grades the log check against a prepared answer. The truth file is read first, because its period
// and window lines set the check's options, which must stand before the check runs; its qso lines
// fill a map from owner, band, minute and call to the expected verdict. The check then reads and
// judges the entries, and each judged QSO is looked up in that map and counted as same, different
// or missing. Other kinds of lines in the truth file are skipped.
int main(int argc, char** argv) {
    std::string prefixes, contest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--prefixes" && i + 1 < argc)
            prefixes = argv[++i];
        else
            contest = arg;
    }
    if (contest.empty()) {
        std::cerr << "Usage: compare-truth [--prefixes ARRL.DX] CONTEST\n";
        return 2;
    }
    if (prefixes.empty()) {
        const std::string self = argv[0];
        const size_t slash = self.find_last_of('/');
        prefixes =
            (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "ARRL.DX";
    }
    DxccTable.LoadTable(prefixes.c_str());

    CContestCheck check;
    std::map<std::tuple<std::string, int, int, std::string>, std::string> truth;
    std::ifstream f(contest + "/truth.txt");
    for (std::string line; std::getline(f, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "period") {
            // Seven characters are the word and the space after it; the two times are split at the
            // bar because each holds a space itself.
            const std::string rest = line.substr(7);
            const size_t bar = rest.find('|');
            check.Options.PeriodStart = ParsePeriodTime(rest.substr(0, bar));
            check.Options.PeriodEnd = ParsePeriodTime(rest.substr(bar + 1));
        } else if (kind == "window") {
            in >> check.Options.Window;
        } else if (kind == "qso") {
            std::string owner, call, verdict;
            int band = 0, minute = 0;
            in >> owner >> band >> minute >> call >> verdict;
            truth[{owner, band, minute, call}] = verdict;
        }
    }
    check.Read({contest + "/entries"});
    check.Run();
    size_t same = 0, differ = 0, missing = 0;
    for (const CCheckEntry& e : check.Entries)
        for (const CCheckQso& q : e.Qsos) {
            // The logged minute and call are part of the key, so a QSO read with a shifted time
            // counts as missing, not as different.
            const auto it = truth.find({e.Call, q.Band, q.Minute, q.Call});
            if (it == truth.end()) {
                ++missing;
                continue;
            }
            if (it->second == VerdictKey(q.Result)) {
                ++same;
            } else if (++differ <= 10) {
                std::printf("  %s band %d minute %d %s: truth %s, check %s\n", e.Call.c_str(),
                            q.Band, q.Minute, q.Call, it->second.c_str(), VerdictKey(q.Result));
            }
        }
    std::printf("verdicts equal to the truth: %zu of %zu (%zu differ, %zu not in the truth)\n",
                same, truth.size(), differ, missing);
    // The last condition catches truth lines that no entry met: with 100 lines and 98 QSOs, all
    // matching, differ and missing are 0 but the status is still 1.
    return differ == 0 && missing == 0 && same == truth.size() ? 0 : 1;
}
