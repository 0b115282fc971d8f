// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Options.h"

#include <iterator>

namespace {

// Keeps one static table of options per program and turns a table into the texts made from it. The
// table functions hand out views of the arrays; FindOption searches such a view for one argument,
// while OptionHelp and OptionManual walk it in row order, so the order of the rows is the order
// printed. A row's Text carries its own line breaks but no full stop and no LF at its end, because
// the two writers add those. AnswerDesktopOptions joins the parts for the desktop program: look
// up, then print the usage or the version.
const CLIOPTION CliOptions[] = {
    {"--folder", "DIR", 1,
     "program folder: reads DIR/KORVANT.ini and DIR/ARRL.DX,\n"
     "writes the work log and the reports there\n"
     "(default: the folder of this program; when it was\n"
     "installed (the mark KORVANT.installed beside its\n"
     "files) ~/.config/korvant/KORVANT.ini, the work log\n"
     "in ~/.local/share/korvant/, the reports in\n"
     "~/Documents/KORVANT/ and the ARRL.DX of\n"
     "~/.local/share/korvant/ or the one installed)"},
    {"--call", "CALL", 1,
     "station callsign: letters, digits, '-', and '/'\n"
     "between parts, at most 16 characters\n"
     "(default: Call in KORVANT.ini)"},
    {"--continent", "CC", 1,
     "station continent: AF, AN, AS, EU, NA, OC or SA, in\n"
     "any letter case (default: AS)"},
    {"--check-over-200", "on|off", 1,
     "check list only for bands with 200 or more QSOs\n"
     "(default: CheckOver200 in KORVANT.ini, else on)"},
    {"--language", "en|ja", 1,
     "language of the messages (default: KORVANT.ini,\n"
     "else the locale: LC_ALL, LC_MESSAGES or LANG)"},
    {"--period", "START END", 2,
     "contest period in UTC, each \"yyyy-mm-dd hh:mm\", both\n"
     "minutes included: QSOs outside it are left out and\n"
     "counted as \"Out of period\"; an empty START or END\n"
     "sets no limit on that side (default: PeriodStart\n"
     "and PeriodEnd in KORVANT.ini, else no period)"},
    {"--cabrillo", "FILE", 1, "also write the Cabrillo 3.0 log of the run to FILE"},
    {"--adif", "FILE", 1, "also write the ADIF 3.1 log of the run to FILE"},
    {"--convert", "OUT.nvr", 1,
     "only convert LOGFILE (ADIF or Cabrillo) into the log\n"
     "data file OUT.nvr; no totalization (so not with\n"
     "--cabrillo or --adif)"},
    {"--keep-work-log", nullptr, 0, "leave the work log BELKO.$$$ in DIR"},
    {"--help", nullptr, 0, "show this text"},
    {"--version", nullptr, 0, "show the version"},
};

// A row added here also needs its own branch in RunPrefixes, which takes every option other than
// --help and --version for --force.
const CLIOPTION PrefixesOptions[] = {
    {"--force", nullptr, 0,
     "write the table also from a country file that looks\n"
     "cut short"},
    {"--help", nullptr, 0, "show this text"},
    {"--version", nullptr, 0, "show the version"},
};

const CLIOPTION CheckOptions[] = {
    {"--out", "DIR", 1,
     "the folder of the outputs (made when missing); a file\n"
     "there that korvant-check did not write is never\n"
     "replaced"},
    {"--window", "MIN", 1,
     "minutes two logs' times of one QSO may differ, once\n"
     "the clock offsets are allowed for (default 5)"},
    {"--period", "START END", 2,
     "contest period in UTC, each \"yyyy-mm-dd hh:mm\", both\n"
     "minutes included (default: PeriodStart and PeriodEnd\n"
     "in KORVANT.ini, else no period)"},
    {"--uniques", "keep|remove", 1, "unique QSOs count or not (default keep)"},
    {"--penalty", "N", 1,
     "N further QSOs' points off for each not-in-log and\n"
     "busted call (default 0)"},
    {"--check-rst", nullptr, 0, "the RST must agree as well as the exchange"},
    {"--call-from-name", nullptr, 0,
     "an ADIF file without STATION_CALLSIGN or OPERATOR\n"
     "takes its station's call from its file name"},
    {"--threads", "N", 1, "threads to use (default: every processor)"},
    {"--language", "en|ja", 1,
     "language of the outputs (default: KORVANT.ini, else\n"
     "the locale)"},
    {"--folder", "DIR", 1, "program folder: DIR/ARRL.DX and DIR/KORVANT.ini"},
    {"--help", nullptr, 0, "show this text"},
    {"--version", nullptr, 0, "show the version"},
};

const CLIOPTION DesktopOptions[] = {
    {"--help", nullptr, 0, "show this text"},
    {"--version", nullptr, 0, "show the version"},
};

// Width of the name column, counted after the two leading spaces, so the texts start 26 characters
// in. The longest head in the tables, "--check-over-200 on|off", has 23 characters and still
// leaves one space.
constexpr size_t OptionColumn = 24;

// A text for the body of a manual page: '-' as the minus sign an option is
// typed with, '\' and a leading '.' or '\'' kept from roff.
std::string RoffText(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // Roff takes a line that begins with '.' or '\'' for a request and would not print it; the
        // zero-width "\&" in front makes it plain text.
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
        // Set after the character is handled, so the first character following each LF is tested
        // again, not just the first of the whole text.
        lineStart = c == '\n';
    }
    return out;
}

} // namespace

// The span takes its length from the array, so a new row needs no count changed elsewhere. The
// arrays are static, so spans and row pointers stay valid for the whole run.
std::span<const CLIOPTION> CliOptionTable() {
    return CliOptions;
}
std::span<const CLIOPTION> PrefixesOptionTable() {
    return PrefixesOptions;
}
std::span<const CLIOPTION> CheckOptionTable() {
    return CheckOptions;
}
std::span<const CLIOPTION> DesktopOptionTable() {
    return DesktopOptions;
}

// Compares whole names, case included: "--Force" or "--period=x" finds nothing. "-h" is in no
// table, so callers turn it into "--help" before they ask.
const CLIOPTION* FindOption(std::span<const CLIOPTION> table, const std::string& name) {
    for (const CLIOPTION& option : table)
        if (name == option.Name)
            return &option;
    return nullptr;
}

std::string OptionHelp(std::span<const CLIOPTION> table) {
    std::string out;
    for (const CLIOPTION& option : table) {
        std::string head = option.Name;
        if (option.Values)
            head += std::string(" ") + option.Values;
        out += "  " + head;
        // Pads the head to the column: "--folder DIR" has 12 characters and gets 12 spaces. A head
        // of 24 or more still gets one space, which keeps it apart from its text and also keeps
        // the subtraction from wrapping below zero.
        out.append(head.size() < OptionColumn ? OptionColumn - head.size() : 1, ' ');
        std::string_view text = option.Text;
        for (;;) {
            const size_t end = text.find('\n');
            // On the last line end is npos, and substr then takes all that is left.
            out += text.substr(0, end);
            out += '\n';
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
            // Indents a further line by the two leading spaces and the column, 26 in all, to stand
            // under the first.
            out.append(2 + OptionColumn, ' ');
        }
    }
    return out;
}

std::string OptionManual(std::span<const CLIOPTION> table) {
    std::string out;
    for (const CLIOPTION& option : table) {
        out += ".TP\n";
        const std::string name = RoffText(option.Name);
        if (!option.Values) {
            out += ".B " + name + "\n";
        } else {
            // A placeholder (DIR, START END, OUT.nvr) is set in italics, the
            // values to be typed as they stand (on|off) in roman.
            const bool placeholder = option.Values[0] >= 'A' && option.Values[0] <= 'Z';
            // The macros set their arguments in alternating fonts and join them without a gap, so
            // the space before the values has to stand inside the quotes. A double quote in Values
            // would end that argument early.
            out +=
                (placeholder ? ".BI " : ".BR ") + name + " \" " + RoffText(option.Values) + "\"\n";
        }
        // Works on a copy, since the table's text is shared with --help, which prints it with its
        // small first letter. Only a to z is raised; "N further QSOs' points" stays as it is.
        std::string text = option.Text;
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
            text[0] = char(text[0] - 'a' + 'A');
        out += RoffText(text) + ".\n";
    }
    return out;
}

std::string VersionText(const char* program) {
    // KORVANT_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    return std::string(program) + " (KORVANT) " KORVANT_VERSION "\n";
}

std::string DesktopUsage() {
    return "Usage: korvant [OPTIONS]\n"
           "\n"
           "The desktop program: totals the BELKO RTTY Contest QSOs of a NAVRO log data\n"
           "file, an ADIF file or a Cabrillo log chosen with File: Load log, shows them in\n"
           "a grid with the warnings, and writes the log sheet, the summary sheet, the\n"
           "duplicate check list and the analysis file. korvant-cli does the same\n"
           "without a window.\n"
           "\n"
           "Options:\n" +
           OptionHelp(DesktopOptionTable()) +
           "\n"
           "Other options are those of Qt (-platform, -style, ...).\n";
}

// The first argument found in the table decides: "--version --help" prints the version. When
// nothing matches, out is left untouched.
bool AnswerDesktopOptions(std::span<const std::string> args, std::string& out) {
    for (const std::string& arg : args) {
        const CLIOPTION* option = FindOption(DesktopOptionTable(), arg == "-h" ? "--help" : arg);
        if (!option)
            continue;
        // Name is a char pointer, so one side is made a std::string to compare the characters and
        // not the addresses. Any row but --help answers with the version, so a new row in
        // DesktopOptions needs a branch here.
        out = option->Name == std::string("--help") ? DesktopUsage() : VersionText("korvant");
        return true;
    }
    return false;
}
