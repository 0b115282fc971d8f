// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckCli.h"

#include <chrono>
#include <cstdlib>

#include "check/Check.h"
#include "check/CheckReports.h"
#include "cli/Options.h"
#include "common/MsgBox.h"
#include "common/Platform.h"
#include "logdata/Country.h"
#include "settings/Layout.h"
#include "settings/Settings.h"

// Turns command line arguments into one run of the check and its exit status. RunCheck parses the
// arguments first and returns 2 at the first bad one, before settings are read or entries opened.
// It then sets up the program's global state (message presenter, language, folders, settings,
// prefix table) and passes one CContestCheck through Read, Run and WriteCheckOutputs. That order
// matters: the settings supply the period when none is given, and reading entries looks up
// continents in the prefix table. Progress and totals go to out, messages to err.
std::string CheckUsage() {
    return "Usage: korvant-check [OPTIONS] --out DIR ENTRY...\n"
           "\n"
           "Checks the entries of a BELKO RTTY Contest against each other and writes a log\n"
           "check report per entry (<CALL>.lcr), the results (results.txt, results.csv,\n"
           "results.html) and the contest's summary (summary.txt) into DIR.\n"
           "\n"
           "An ENTRY is a folder of entries or one file: a log sheet <CALL>.txt with its\n"
           "summary sheet <CALL>.sum beside it, a Cabrillo log, an ADIF file or a NAVRO\n"
           "log data file, told apart by their content. Two entries of one callsign are a\n"
           "resubmission: the later file counts.\n"
           "\n"
           "Options:\n" +
           OptionHelp(CheckOptionTable()) +
           "\n"
           "The entries are only read. Exit status: 0 when every output was written, 1\n"
           "when they could not be or no entry could be checked, 2 for a usage error or\n"
           "an output folder holding a file that korvant-check did not write.\n";
}

namespace {

// Sends the program's message boxes to the error stream, so a run without a window does not wait
// for an answer. RunCheck installs it for the time of one run. It holds a reference, so the stream
// must outlive it.
class StreamPresenter : public IMessagePresenter {
  public:
    explicit StreamPresenter(std::ostream& err) : Err(err) {}
    BoxResult Show(BoxKind kind, const std::string& caption, const std::string& text) override {
        std::string line;
        // Carriage returns are dropped because box texts may carry CR LF line ends; the line feeds
        // stay.
        for (char c : text)
            if (c != '\r')
                line += c;
        Err << caption << ": " << line << '\n';
        // Questions get the declining answer, No or Cancel, as nobody is there to confirm. A plain
        // message gets Ok.
        return kind == BoxKind::YesNo         ? BoxResult::No
               : kind == BoxKind::YesNoCancel ? BoxResult::Cancel
                                              : BoxResult::Ok;
    }

  private:
    std::ostream& Err;
};

// Returns the exit status for a usage error, so RunCheck can report and leave in one statement.
int UsageError(std::ostream& err, const std::string& reason) {
    err << "korvant-check: " << reason << "\n"
        << "Try 'korvant-check --help' for more information.\n";
    return 2;
}

// Accepts plain decimal digits within low..high, both ends included. A sign, a blank or an empty
// text fails, so "-1" and "+5" are refused. On a range failure value has already been overwritten,
// so callers use it only after true.
bool ParseCount(const std::string& text, long low, long high, long& value) {
    // Nine digits give at most 999999999, which fits a 32-bit long, so strtol cannot overflow
    // here.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return value >= low && value <= high;
}

} // namespace

int RunCheck(const std::vector<std::string>& args, const std::string& defaultFolder,
             std::ostream& out, std::ostream& err) {
    CCheckOptions options;
    std::string outFolder, folder;
    std::vector<std::string> entries;
    // -1 means that no --language was given; 0 and 1 are the real languages.
    int language = -1;
    bool hasPeriod = false, optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument also counts as an entry, and testing it first keeps arg[0] from being
        // read on an empty string. After "--" a name such as "-log.txt" is taken as an entry.
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            entries.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "-h" has no branch of its own: it is looked up as "--help". Help and version return at
        // once, so arguments after them are not examined.
        const CLIOPTION* option = FindOption(CheckOptionTable(), arg == "-h" ? "--help" : arg);
        if (option && option->Name == std::string("--help")) {
            out << CheckUsage();
            return 0;
        }
        if (option && option->Name == std::string("--version")) {
            out << VersionText("korvant-check");
            return 0;
        }
        if (arg == "--check-rst") {
            options.CheckRst = true;
            continue;
        }
        if (arg == "--call-from-name") {
            options.CallFromName = true;
            continue;
        }
        if (arg == "--period") {
            // Both values must be there: with --period at index 0, three arguments are the least
            // that pass.
            if (i + 2 >= args.size())
                return UsageError(err, "option '--period' needs a START and an END");
            const std::string &start = args[i + 1], &end = args[i + 2];
            i += 2;
            options.PeriodStart = ParsePeriodTime(start);
            options.PeriodEnd = ParsePeriodTime(end);
            // The parser's "no time" result stands both for an empty text and for one it cannot
            // read, so the text itself decides: empty means no limit on that side, anything else
            // is an error.
            if ((!start.empty() && options.PeriodStart == NoPeriodTime) ||
                (!end.empty() && options.PeriodEnd == NoPeriodTime))
                return UsageError(err, "option '--period' takes two UTC times as \"yyyy-mm-dd "
                                       "hh:mm\", or an empty text for no limit");
            // The two times are compared only when both limits are set. Equal times pass.
            if (options.PeriodStart != NoPeriodTime && options.PeriodEnd != NoPeriodTime &&
                options.PeriodStart > options.PeriodEnd)
                return UsageError(err, "option '--period': END is before START");
            // Remembered separately from the values, so that --period "" "" can lift a period held
            // in the settings instead of falling back to it.
            hasPeriod = true;
            continue;
        }
        // From here on an option takes one value. A last argument that gets this far is therefore
        // either unknown or lacks its value, and one message covers both.
        if (i + 1 >= args.size())
            return UsageError(err, "unknown option or no value: '" + arg + "'");
        const std::string& value = args[++i];
        long n = 0;
        if (arg == "--out") {
            if (value.empty())
                return UsageError(err, "option '--out' needs a folder");
            outFolder = value;
        } else if (arg == "--folder") {
            folder = value;
        } else if (arg == "--window") {
            if (!ParseCount(value, 0, MaxCheckWindow, n))
                return UsageError(err, "option '--window' takes minutes from 0 to " +
                                           std::to_string(MaxCheckWindow));
            options.Window = int32_t(n);
        } else if (arg == "--penalty") {
            if (!ParseCount(value, 0, long(MaxCheckPenalty), n))
                return UsageError(err, "option '--penalty' takes a number from 0 to " +
                                           std::to_string(MaxCheckPenalty));
            options.Penalty = uint32_t(n);
        } else if (arg == "--threads") {
            if (!ParseCount(value, 1, 256, n))
                return UsageError(err, "option '--threads' takes a number from 1 to 256");
            options.Threads = unsigned(n);
        } else if (arg == "--uniques") {
            if (value != "keep" && value != "remove")
                return UsageError(err, "option '--uniques' takes 'keep' or 'remove'");
            options.RemoveUniques = value == "remove";
        } else if (arg == "--language") {
            if (value != "en" && value != "ja")
                return UsageError(err, "option '--language' takes 'en' or 'ja'");
            language = value == "ja" ? 0 : 1;
        } else {
            return UsageError(err, "unknown option '" + arg + "'");
        }
    }
    if (outFolder.empty())
        return UsageError(err, "no --out DIR given");
    if (entries.empty())
        return UsageError(err, "no ENTRY given");

    // The program folder as korvant-cli finds it, but nothing is made or
    // written there: the check only reads the settings and the prefix table.
    StreamPresenter presenter(err);
    IMessagePresenter* previous = SetMessagePresenter(&presenter);
    // Puts the previous presenter back on every return below. It is declared after presenter, so
    // it is destroyed first and the global pointer does not outlive the object it points to.
    struct Restore {
        IMessagePresenter* Previous;
        ~Restore() { SetMessagePresenter(Previous); }
    } restore{previous};
    // Set before the folders are chosen, so that messages from that step already come out in the
    // wanted language.
    Language = LocaleLanguage();
    if (language >= 0)
        Language = language;
    // With --folder the given folder is used as a portable layout; otherwise the layout is chosen
    // from the executable's folder and the environment. Either must succeed before the settings
    // and the prefix table can be located.
    if (!folder.empty()) {
        UsePortableLayout();
        std::string f = ResolvedPath(folder);
        if (f.empty() || f.back() != '/')
            f += '/';
        if (!SetProgramFolder(f.c_str()))
            return UsageError(err, "the program folder path is too long: " + f);
    } else {
        PROGRAMLAYOUT layout;
        std::string message;
        if (!ChooseLayout(defaultFolder, ProcessLayoutEnv(), layout, message) ||
            !ApplyLayout(layout)) {
            err << "korvant-check: " << message << "\n";
            return 1;
        }
    }
    ResetSettings();
    LoadSettings();
    // Applied a second time because loading the settings can replace the language; the command
    // line wins.
    if (language >= 0)
        Language = language;
    options.Language = Language;
    if (!hasPeriod) {
        options.PeriodStart = SysSet.PeriodStart;
        options.PeriodEnd = SysSet.PeriodEnd;
    }
    // Must come before Read, which takes continents from this table while it classifies QSOs.
    DxccTable.LoadTable(PrefixTablePath().c_str());

    // The time printed at the end covers reading, checking and writing the outputs.
    const auto start = std::chrono::steady_clock::now();
    CContestCheck check;
    check.Options = options;
    check.Read(entries, outFolder);
    out << "korvant-check: " << check.Entries.size() << " entries read, " << check.LeftOut.size()
        << " left out, " << check.Resubmissions.size() << " resubmission(s)\n";
    for (const CLeftOut& l : check.LeftOut)
        err << "korvant-check: left out " << l.Path << ": " << l.Reason << "\n";
    check.Run();
    size_t qsos = 0;
    uint64_t counts[VerdictCount] = {};
    for (const CCheckEntry& e : check.Entries) {
        qsos += e.Qsos.size();
        for (int v = 0; v < VerdictCount; ++v)
            counts[v] += e.Counts[v];
    }
    std::string error;
    if (!WriteCheckOutputs(check, outFolder, error)) {
        err << "korvant-check: " << error << "\n";
        // The status is chosen by the wording of the error: a text holding this phrase gives 2,
        // another failure gives 1. The phrase must stay in step with the one WriteCheckOutputs
        // produces.
        return error.find("was not written by korvant-check") != std::string::npos ? 2 : 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out << "korvant-check: " << qsos << " QSOs checked in " << seconds << " s:";
    for (int v = 0; v < VerdictCount; ++v)
        out << (v ? ", " : " ") << VerdictKey(Verdict(v)) << " " << counts[v];
    out << "\n";
    // Outputs are written even when no entry could be read; the status still says that nothing was
    // checked.
    return check.Entries.empty() ? 1 : 0;
}
