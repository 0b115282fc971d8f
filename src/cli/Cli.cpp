// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "cli/Options.h"
#include "cli/StreamPresenter.h"
#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/StationCheck.h"
#include "common/TextUtil.h"
#include "common/Workers.h"
#include "formats/AdifWriter.h"
#include "formats/CabrilloWriter.h"
#include "formats/Formats.h"
#include "formats/ImportLog.h"
#include "logdata/Country.h"
#include "logdata/LogFile.h"
#include "reports/ReportKind.h"
#include "run/Run.h"
#include "settings/Layout.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"
#include "totalizer/Contest.h"

std::string CliUsage() {
    return "Usage: korvant-cli [OPTIONS] LOGFILE\n"
           "\n"
           "Totalizes the BELKO RTTY Contest QSOs of a NAVRO log data file (.nvr), an\n"
           "ADIF file (.adi, .adif) or a Cabrillo log (.log, .cbr), told apart by their\n"
           "content, and\n"
           "writes the log sheet (.txt), summary sheet (.sum), duplicate check list (.chk)\n"
           "and analysis file (.ana) into the program folder, named after the station's\n"
           "home callsign.\n"
           "\n"
           "Options:\n" +
           OptionHelp(CliOptionTable()) +
           "\n"
           "Standard output: the warnings and the total line, then the path of each\n"
           "report written (\"Log sheet: PATH\" and so on). Standard error: every\n"
           "message as \"CAPTION: TEXT\". Exit status: 0 when the reports were written,\n"
           "1 when they (or the work log, or the Cabrillo log) could not all be written\n"
           "(then no report was replaced), when another KORVANT is working in the\n"
           "program folder, when the installed program's folders in the home folder\n"
           "cannot be made or written, or when the standard output cannot be written;\n"
           "2 for a usage error, a missing station callsign,\n"
           "or a Cabrillo FILE that is LOGFILE or one of the program's own files.\n"
           "KORVANT.ini is never written; LOGFILE is only read.\n";
}

namespace {

// No grid and no viewers: the run's only visible result is the warnings text.
class CliView : public IContestView {
  public:
    void SetGridRowCount(int32_t) override {}
    void SetWarningsText(const std::string& text) override {
        Text = text;
        HasText = true;
    }
    void SelectQso(int32_t) override {}
    void OpenReport(int) override {}
    bool ReadsWorkLogMeanwhile() const override { return false; }

    std::string Text;
    bool HasText = false;
};

struct CliOptions {
    bool Help = false;
    bool Version = false;
    bool KeepWorkLog = false;
    std::string Folder;
    bool HasFolder = false;
    std::string Call;
    bool HasCall = false;
    std::string Continent;
    bool HasContinent = false;
    int CheckOver200 = -1; // -1: as the settings file says
    int Language = -1;     // -1: as the settings file (or the locale) says
    bool HasPeriod = false;
    int64_t PeriodStart = NoPeriodTime, PeriodEnd = NoPeriodTime;
    std::string Cabrillo;
    bool HasCabrillo = false;
    std::string Adif, Convert; // empty: not asked for
    std::string LogFile;
    bool HasLogFile = false;
};

// Parses args into options; false with a reason in error for a usage error.
bool ParseArgs(const std::vector<std::string>& args, CliOptions& opt, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (opt.HasLogFile) {
                error = "only one LOGFILE may be given";
                return false;
            }
            opt.LogFile = arg;
            opt.HasLogFile = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        std::string name = arg, value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const CLIOPTION* option = FindOption(CliOptionTable(), name == "-h" ? "--help" : name);
        if (option && option->ValueCount == 0 && !hasValue) {
            if (name == "--keep-work-log")
                opt.KeepWorkLog = true;
            else if (name == "--version")
                opt.Version = true;
            else
                opt.Help = true;
            continue;
        }
        // The period takes two values: "--period START END".
        if (option && option->ValueCount == 2 && hasValue) {
            error = "option '--period' takes two values: --period START END";
            return false;
        }
        if (option && option->ValueCount == 2) {
            if (i + 2 >= args.size()) {
                error = "option '--period' needs a START and an END";
                return false;
            }
            const std::string& start = args[++i];
            const std::string& end = args[++i];
            opt.PeriodStart = ParsePeriodTime(start);
            opt.PeriodEnd = ParsePeriodTime(end);
            if ((!start.empty() && opt.PeriodStart == NoPeriodTime) ||
                (!end.empty() && opt.PeriodEnd == NoPeriodTime)) {
                error = "option '--period' takes two UTC times as \"yyyy-mm-dd hh:mm\" (years "
                        "1950 to 2049), or an empty text for no limit";
                return false;
            }
            if (opt.PeriodStart != NoPeriodTime && opt.PeriodEnd != NoPeriodTime &&
                opt.PeriodStart > opt.PeriodEnd) {
                error = "option '--period': END is before START";
                return false;
            }
            opt.HasPeriod = true;
            continue;
        }
        if (!option || option->ValueCount != 1) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "option '" + name + "' needs a value";
                return false;
            }
            value = args[++i];
        }
        if (name == "--folder") {
            if (value.empty()) {
                error = "option '--folder' needs a folder";
                return false;
            }
            opt.Folder = value;
            opt.HasFolder = true;
        } else if (name == "--cabrillo") {
            if (value.empty()) {
                error = "option '--cabrillo' needs a file";
                return false;
            }
            opt.Cabrillo = value;
            opt.HasCabrillo = true;
        } else if (name == "--adif" || name == "--convert") {
            if (value.empty()) {
                error = "option '" + name + "' needs a file";
                return false;
            }
            (name == "--adif" ? opt.Adif : opt.Convert) = value;
        } else if (name == "--call") {
            // What the setup dialog refuses: the callsign names the report files.
            if (!IsStationCallsign(value)) {
                error = "option '--call' takes a callsign of letters, digits, '-' and '/' "
                        "between parts, at most " +
                        std::to_string(MaxStationCallLength) + " characters: '" + value + "'";
                return false;
            }
            opt.Call = value;
            opt.HasCall = true;
        } else if (name == "--continent") {
            if (!IsContinentCode(value)) {
                error = "option '--continent' takes one of " + std::string(ContinentCodeList) +
                        " (any letter case): '" + value + "'";
                return false;
            }
            opt.Continent = value;
            opt.HasContinent = true;
        } else if (name == "--check-over-200") {
            if (value == "on")
                opt.CheckOver200 = 1;
            else if (value == "off")
                opt.CheckOver200 = 0;
            else {
                error = "option '--check-over-200' takes 'on' or 'off'";
                return false;
            }
        } else { // --language
            if (value == "en")
                opt.Language = 1;
            else if (value == "ja")
                opt.Language = 0;
            else {
                error = "option '--language' takes 'en' or 'ja'";
                return false;
            }
        }
    }
    if (!opt.Help && !opt.Version && !opt.HasLogFile) {
        error = "no LOGFILE given";
        return false;
    }
    return true;
}

// The program folder as an absolute path when it exists (messages then name
// the full path, as the desktop program's do).
std::string ResolveFolder(const std::string& folder) {
    return ResolvedPath(folder);
}

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    return CompareFileIdentity(a, b) == 1;
}

int UsageError(std::ostream& err, const std::string& reason) {
    err << "korvant-cli: " << reason << "\n"
        << "Try 'korvant-cli --help' for more information.\n";
    return 2;
}

// Why a program folder given with --folder cannot serve, or empty when it can.
std::string FolderProblem(const std::string& folder) {
    // "notes.txt/" names the file notes.txt as a folder: look at the file.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const EntryType entry = EntryTypeOf(path.c_str(), true);
    if (entry == EntryType::Missing)
        return "the program folder '" + folder + "' does not exist";
    if (entry == EntryType::Unreachable)
        return "the program folder '" + folder + "' cannot be reached: " + std::strerror(errno);
    if (entry != EntryType::Folder)
        return "the program folder '" + folder + "' is not a folder";
    return std::string();
}

// False, after the message on err, when the work log and the reports could not
// be made in the program folder.
bool CheckFolderWritable(const std::string& folder, std::ostream& err) {
    if (IsWritableFolder(folder.c_str()))
        return true;
    StreamPresenter presenter(err);
    PresenterGuard presenterGuard(&presenter);
    ReportFolderNotWritable(folder.c_str());
    return false;
}

// The problems of reading an ADIF or Cabrillo file, one per line on out.
void PrintImportProblems(const ImportResult& result, std::ostream& out) {
    for (const std::string& line : result.Problems)
        out << line << '\n';
    out.flush();
}

// An ADIF or Cabrillo log as the records of a run, read straight from its
// file; its problems are printed on out, one per line, once it has been read.
class CImportSource : public IRecordSource {
  public:
    CImportSource(const std::string& path, LogFileKind kind, std::ostream& out, CContest& contest)
        : Path(path), Kind(kind), Out(out), Contest(contest) {}
    bool Read(IRecordIntake& intake) override {
        struct Run : CLogImport {
            explicit Run(IRecordIntake& intake) : Intake(intake) {}
            bool Put(const QSOREC& record) override {
                QSOREC prepared = record;
                return PutPrepared(prepared, 0, Prepare(prepared));
            }
            uint8_t Prepare(QSOREC& record) const override { return Intake.Prepare(record); }
            bool PutPrepared(const QSOREC& record, uint64_t, uint8_t kind) override {
                Intake.Keep(kind, record);
                ++Qsos;
                return true;
            }
            IRecordIntake& Intake;
        } run(intake);
        run.Continents = PrefixContinent;
        ImportResult result;
        const bool ok = ReadLogFile(Path.c_str(), Kind, run, result);
        Contest.SkippedCount = result.ProblemCount;
        PrintImportProblems(result, Out);
        if (ok)
            ShowImportProblems(Path.c_str(), result);
        return ok;
    }

  private:
    const std::string& Path;
    LogFileKind Kind;
    std::ostream& Out;
    CContest& Contest;
};

// --convert: LOGFILE (ADIF or Cabrillo) into the log data file OUT.
int ConvertOnly(const CliOptions& opt, std::ostream& out, std::ostream& err) {
    // No run, so no Cabrillo or ADIF log: asked for with it, they would be
    // missing after a run that ends well.
    if (opt.HasCabrillo || !opt.Adif.empty())
        return UsageError(err, "option '--convert' makes no run: --cabrillo and --adif are not "
                               "taken with it");
    const LogFileKind kind = DetectLogFileKind(opt.LogFile.c_str());
    if (!FindForeignFormat(kind))
        return UsageError(err, "option '--convert' takes an ADIF or Cabrillo LOGFILE: '" +
                                   opt.LogFile + "' is neither");
    if (SameFile(opt.Convert, opt.LogFile))
        return UsageError(err, "the --convert file must not be LOGFILE");
    StreamPresenter presenter(err);
    PresenterGuard presenterGuard(&presenter);
    ImportResult result;
    // The converted QSOs get the prefix table's continent where the file
    // gives none, as the logging program stores one.
    DxccTable.LoadTable(PrefixTablePath().c_str());
    const bool ok =
        ConvertLog(opt.LogFile.c_str(), kind, opt.Convert, result, true, PrefixContinent);
    PrintImportProblems(result, out);
    if (ok)
        ShowImportProblems(opt.LogFile.c_str(), result);
    return ok ? 0 : 1;
}

// Where the run put its reports, one line per report written: the user
// finds them without knowing the layout.
void PrintReportPaths(const CContest& contest, std::ostream& out) {
    static const char* const Names[2][ReportAnalysis + 1] = {
        {"", "ログシート", "サマリシート", "デュープチェックファイル", "分析ファイル"},
        {"", "Log sheet", "Summary sheet", "Duplicate check file", "Analysis file"}};
    for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind) {
        const std::string& path = contest.ReportPath[kind];
        if (!path.empty() && FileExists(path.c_str()))
            out << Names[Language != 0 ? 1 : 0][kind] << ": " << path << '\n';
    }
    out.flush();
}

} // namespace

int LanguageFromLocale() {
    return LocaleLanguage();
}

int RunCli(const std::vector<std::string>& args, const std::string& defaultFolder,
           std::ostream& out, std::ostream& err) {
    CliOptions opt;
    std::string error;
    if (!ParseArgs(args, opt, error))
        return UsageError(err, error);
    if (opt.Help) {
        out << CliUsage();
        return 0;
    }
    if (opt.Version) {
        out << VersionText("korvant-cli");
        return 0;
    }

    // Start-up as the desktop program makes it: language from the locale, the
    // program folder, the settings' start values, then the settings file. A
    // folder too long for any file path in it is refused, never cut.
    Language = LanguageFromLocale();
    // A folder given is the program folder for everything. Without one the
    // layout of the executable's folder decides: a portable copy keeps its
    // files there, an installed program in the user's own folders.
    std::string folder;
    if (opt.HasFolder) {
        UsePortableLayout();
        folder = ResolveFolder(opt.Folder);
    } else {
        std::string message;
        if (!StartLayout(defaultFolder, message)) {
            err << "korvant-cli: " << message << "\n";
            return 1;
        }
        folder = ProgramFolder;
    }
    if (std::string problem = FolderProblem(folder); !problem.empty())
        return UsageError(err, problem);
    if (folder.empty() || LastPathSeparator(folder) != folder.size() - 1)
        folder += PathSeparator;
    if (!SetProgramFolder(folder.c_str()))
        return UsageError(err, "the program folder path is too long for the system: " + folder);
    ResetSettings();
    // A settings file that cannot be read is told on standard error, in the
    // language asked for when one is.
    StreamPresenter presenter(err);
    PresenterGuard presenterGuard(&presenter);
    if (opt.Language >= 0)
        Language = opt.Language;
    LoadSettings();
    if (opt.Language >= 0)
        Language = opt.Language;
    // A typed callsign or continent is taken in capitals, as the setup dialog takes it.
    if (opt.HasCall) {
        SysSet.Call = opt.Call;
        UpperCaseSjis(SysSet.Call);
    }
    if (opt.HasContinent) {
        SysSet.Continent = opt.Continent;
        UpperCaseSjis(SysSet.Continent);
    }
    if (opt.CheckOver200 >= 0)
        SysSet.CheckOver200 = opt.CheckOver200;
    if (opt.HasPeriod) {
        SysSet.PeriodStart = opt.PeriodStart;
        SysSet.PeriodEnd = opt.PeriodEnd;
    }
    // The converted log replaces its file: never LOGFILE nor a file of the
    // program's own, as for the Cabrillo and ADIF logs.
    if (!opt.Convert.empty() && IsOwnFile(opt.Convert, opt.LogFile))
        return UsageError(err, "the --convert file must not be LOGFILE or one of the program's "
                               "own files (settings, work log, reports, prefix table, lock, help "
                               "texts): " +
                                   opt.Convert);
    if (!opt.Convert.empty())
        return ConvertOnly(opt, out, err);
    if (SysSet.Call.empty())
        return UsageError(err, "no station callsign is set: give --call CALL or set Call in the "
                               "[Define] section of " +
                                   SettingsPath());
    if (!CheckFolderWritable(folder, err))
        return 1;

    // The run empties the work log before it reads the log: a kept work log
    // given back as the log would be lost.
    if (SameFile(opt.LogFile, WorkLogPath()))
        return UsageError(err, "LOGFILE is the work log of the program folder; copy it elsewhere "
                               "to totalize it");
    // The Cabrillo and ADIF logs replace their files: never the log nor a
    // file of the program's own, there already or still to be made by the run.
    if (opt.HasCabrillo && IsOwnFile(opt.Cabrillo, opt.LogFile))
        return UsageError(err, "the Cabrillo FILE must not be LOGFILE or one of the program's own "
                               "files (settings, work log, reports, prefix table): " +
                                   opt.Cabrillo);
    if (!opt.Adif.empty() && IsOwnFile(opt.Adif, opt.LogFile))
        return UsageError(err, "the ADIF FILE must not be LOGFILE or one of the program's own "
                               "files (settings, work log, reports, prefix table): " +
                                   opt.Adif);
    // Each log replaces its file: one file for both would keep only the last.
    if (opt.HasCabrillo && !opt.Adif.empty() && SamePlace(opt.Cabrillo, opt.Adif))
        return UsageError(err,
                          "the ADIF FILE and the Cabrillo FILE must be two files: " + opt.Adif);

    // The threads the run shares its work out to wait for it by the time it
    // has read the prefix table.
    const CPreparedWorkers workers =
        ProcessorsForThisProcess() > 1
            ? PrepareWorkerThreads(std::min(ProcessorsForThisProcess(), 12u))
            : CPreparedWorkers();
    DxccTable.LoadTable(PrefixTablePath().c_str());

    // The run's lock on the program folder (taken by the import or by the
    // run itself) is let go however the run ends.
    struct FolderUnlock {
        ~FolderUnlock() { UnlockProgramFolder(); }
    } unlockAtEnd;
    CContest contest;
    CliView view;
    contest.View = &view;
    contest.LogPath = opt.LogFile;
    // An ADIF or Cabrillo log is read straight from its file into the run;
    // LOGFILE is only read.
    const LogFileKind kind = DetectLogFileKind(opt.LogFile.c_str());
    bool written;
    if (FindForeignFormat(kind)) {
        CImportSource source(opt.LogFile, kind, out, contest);
        written = Totalize(contest, source, opt.LogFile.c_str());
    } else {
        written = Totalize(contest, contest.LogPath.c_str());
    }

    if (view.HasText) {
        out << LfLineEnds(view.Text) << '\n';
        out.flush();
    }
    if (written && view.HasText)
        PrintReportPaths(contest, out);
    // The Cabrillo log needs a finished scoring pass: its score and the
    // work log's "*DUP*" marks. A failure has been reported on standard error.
    if (opt.HasCabrillo && view.HasText && !WriteCabrillo(contest, opt.Cabrillo))
        written = false;
    if (!opt.Adif.empty() && view.HasText && !WriteAdif(contest, opt.Adif))
        written = false;

    // A kept work log ends as it does when the main window closes; one that
    // is not kept is removed without writing out what it still holds in
    // memory. A failed write of the run (the user has been told) fails it.
    if (WorkLog.IsOpen() && !(opt.KeepWorkLog ? WorkLog.Close(true) : WorkLog.Discard()))
        written = false;
    return written ? 0 : 1;
}
