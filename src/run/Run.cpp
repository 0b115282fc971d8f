// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Run.h"

#include <vector>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "reports/ReportKind.h"
#include "reports/Reports.h"
#include "settings/Layout.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"

namespace {

// The folder entry a path names: its folder made absolute, links resolved,
// then its own name (which may not exist yet).
std::string EntryOf(const std::string& path) {
    size_t slash = LastPathSeparator(path);
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        folder = path;
        name.clear();
    }
    folder = ResolvedPath(folder);
    return name.empty() ? folder : folder + "/" + name;
}

// The second half, once the first has filled the work log whole. The
// reports are named after the station's home call; MakeReports keeps the
// folder separators a compound call can bring out of the file name.
bool Score(CContest& contest, const char* path) {
    // The bands of the records, if the fill handed them over, belong to
    // this pass alone.
    const std::vector<int8_t> bands = std::move(contest.FilledBands);
    contest.FilledBands.clear();
    const std::string base = HomeCall(SysSet.Call);
    // The log may carry a report's name (a Cabrillo log kept as <CALL>.txt
    // in the reports folder): a report never replaces or removes it.
    for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
        if (SamePlace(ReportFilePath(base.c_str(), kind), path)) {
            ErrorBox(Language ? "'%s' is the log being totalized: a report of that name would "
                                "replace it. Rename the log or keep it in another folder."
                              : "'%s' は集計するログです: 同じ名前のレポートで置き換わります. "
                                "ログの名前を変えるか, 別のフォルダに置いて下さい.",
                     path);
            return false;
        }
    const bool written = MakeReports(contest, base.c_str(), bands.empty() ? nullptr : &bands);
    FolderOf(LogFolder, path);
    return written;
}

} // namespace

bool SamePlace(const std::string& a, const std::string& b) {
    const int identity = CompareFileIdentity(a, b);
    if (identity >= 0)
        return identity == 1;
    return EntryOf(a) == EntryOf(b);
}

bool Totalize(CContest& contest, const char* path) {
    contest.RetotalizePending = false;
    CWaitCursor wait;
    return contest.FillWorkLog(path) && Score(contest, path);
}

bool Totalize(CContest& contest, CLogFile& source, const char* path) {
    contest.RetotalizePending = false;
    CWaitCursor wait;
    return contest.FillWorkLog(source, path) && Score(contest, path);
}

bool Totalize(CContest& contest, CLogFile& source, const char* path, unsigned threads) {
    contest.RetotalizePending = false;
    CWaitCursor wait;
    return contest.FillWorkLog(source, path, threads) && Score(contest, path);
}

bool Totalize(CContest& contest, IRecordSource& source, const char* path) {
    contest.RetotalizePending = false;
    CWaitCursor wait;
    return contest.FillWorkLog(source) && Score(contest, path);
}

bool IsOwnFile(const std::string& path, const std::string& logPath) {
    const std::string folder = ProgramFolder;
    // An installed program reads its prefix table and help texts from its
    // shared folder: those count as its own too.
    std::vector<std::string> own = {
        SettingsPath(), WorkLogPath(), WorkLogPath() + ".~sort", FolderLockPath(),
        folder + "ARRL.DX", folder + "KORVANT.TXT", folder + "EKORVANT.TXT", PrefixTablePath(),
        DeliveredFilePath("KORVANT.TXT"), DeliveredFilePath("EKORVANT.TXT"),
        // A file of this name would make a portable
        // copy an installed one at its next start.
        DeliveredFilePath(InstalledMarkName)};
    const std::string base = HomeCall(SysSet.Call);
    for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
        own.push_back(ReportFilePath(base.c_str(), kind));
    if (!logPath.empty())
        own.push_back(logPath);
    for (const std::string& file : own)
        if (SamePlace(path, file))
            return true;
    return false;
}
