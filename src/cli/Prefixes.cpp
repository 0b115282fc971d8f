// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Prefixes.h"

#include <cstdarg>
#include <cstdio>

#include "cli/Options.h"
#include "common/TextUtil.h"
#include "logdata/CountryFile.h"

namespace {

// printf-style onto a stream, as the messages have always been worded.
void Print(std::ostream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Makes a prefix table file from a country file and reports through Print, which formats a message
// and flushes it at once. RunPrefixes goes through fixed stages: sort the arguments, read the
// country file, judge whether it is complete, build the table, write it. Each failing stage
// returns before WritePrefixTable is reached, so the output is not touched until a whole table is
// in memory. Only the --help and --version texts go to out; everything else, the closing summary
// included, goes to err.
void Print(std::ostream& stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream << FormatTextV(format, args);
    va_end(args);
    stream.flush();
}

} // namespace

std::string PrefixesUsage() {
    return "Usage: korvant-prefixes [--force] COUNTRY_FILE OUTPUT\n"
           "\n"
           "Makes the DXCC prefix table (ARRL.DX) from a country file in the cty.dat format\n"
           "and writes it to OUTPUT, only when complete.\n"
           "\n"
           "Options:\n" +
           OptionHelp(PrefixesOptionTable()) +
           "\n"
           "Exit status: 0 when the table was written, 1 when it could not be made (the\n"
           "old table stays), 2 for a wrong command line.\n";
}

int RunPrefixes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool force = false;
    std::vector<std::string> names;
    // --help and --version answer as soon as they are met, whatever stands around them. An
    // argument not in the table counts as a file name, so three such arguments fail the count
    // below with status 2.
    for (const std::string& arg : args) {
        const CLIOPTION* option = FindOption(PrefixesOptionTable(), arg == "-h" ? "--help" : arg);
        if (option && option->Name == std::string("--help")) {
            out << PrefixesUsage();
            return 0;
        }
        if (option && option->Name == std::string("--version")) {
            out << VersionText("korvant-prefixes");
            return 0;
        }
        if (option)
            force = true;
        else
            names.push_back(arg);
    }
    if (names.size() != 2) {
        Print(err, "usage: korvant-prefixes [--force] COUNTRY_FILE OUTPUT\n"
                   "Makes the DXCC prefix table (ARRL.DX) from a country file in the cty.dat "
                   "format.\n"
                   "--force writes the table also from a country file that looks cut short.\n");
        return 2;
    }
    // These point into names, which must not change from here on.
    const char* source = names[0].c_str();
    const char* output = names[1].c_str();

    COUNTRYFILE file;
    std::string error;
    const bool read = ReadCountryFile(source, file, error);
    // Printed before the result is looked at, so the warnings of a failed read are shown as well.
    for (const std::string& warning : file.Warnings)
        Print(err, "korvant-prefixes: %s: %s\n", source, warning.c_str());
    if (!read) {
        Print(err, "korvant-prefixes: %s: %s; no table written\n", source, error.c_str());
        return 1;
    }
    std::string incomplete;
    if (!LooksComplete(file, incomplete)) {
        if (!force) {
            Print(err, "korvant-prefixes: %s: %s; no table written (--force writes it anyway)\n",
                  source, incomplete.c_str());
            return 1;
        }
        Print(err, "korvant-prefixes: %s: %s; written all the same (--force)\n", source,
              incomplete.c_str());
    }
    // Conflicts are only reported; they neither stop the run nor change the exit status.
    const CCountryRule rule(file);
    for (const std::string& conflict : rule.Conflicts())
        Print(err, "korvant-prefixes: %s: %s\n", source, conflict.c_str());

    const PREFIXTABLE table = MakePrefixTable(file);
    if (!table.Error.empty()) {
        Print(err, "korvant-prefixes: %s; no table written\n", table.Error.c_str());
        return 1;
    }
    // Callsigns without room do not fail the run: the table is still written and the status is
    // still 0.
    if (!table.Dropped.empty()) {
        Print(err,
              "korvant-prefixes: no room for %zu exact callsigns (a table holds %d lines); "
              "they are left out and answered by their prefixes:\n",
              table.Dropped.size(), PrefixTableMaxLines);
        std::string line;
        for (const std::string& call : table.Dropped) {
            // Breaks before a call that would take the line past 78 characters, its separating
            // space counted: after 72 characters a call of 5 still fits, one of 6 starts a new
            // line.
            if (line.size() + call.size() + 1 > 78) {
                Print(err, " %s\n", line.c_str());
                line.clear();
            }
            line += (line.empty() ? "" : " ") + call;
        }
        // The loop prints a line only when the next call overflows it, so the last one is still
        // waiting here.
        if (!line.empty())
            Print(err, " %s\n", line.c_str());
    }

    if (!WritePrefixTable(output, PrefixTableComments(source, file), table.Lines, error)) {
        Print(err, "korvant-prefixes: %s; no table written\n", error.c_str());
        return 1;
    }
    Print(err,
          "korvant-prefixes: %s: %zu lines, %d prefixes and %d exact callsigns written "
          "(%d prefixes and %d exact callsigns need no pattern of their own)\n",
          output, table.Lines.size(), table.PrefixCount, table.ExactCount, table.RedundantPrefixes,
          table.RedundantCalls);
    return 0;
}
