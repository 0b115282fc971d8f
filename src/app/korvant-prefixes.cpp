// korvant-prefixes [--force] COUNTRY_FILE OUTPUT
//
// Makes the DXCC prefix table ARRL.DX from a country file (cty.dat format).
// Problems with the country file and the exact callsigns that found no room
// are told on standard error; the table is written only when complete.
// A country file that looks cut short (it ends inside an entity, or holds far
// fewer entities than a country file does) makes no table unless --force is
// given: the old table stays.
// Exit status: 0 when the table was written, 1 when it could not be made,
// 2 for a wrong command line.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/Platform.h"
#include "logdata/CountryFile.h"

namespace {

// A message on standard error (see WriteStandardText).
void Say(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(size_t(n > 0 ? n : 0));
    WriteStandardText(2, text);
}

} // namespace

int main(int argc, char** argv) {
    bool force = false;
    std::vector<std::string> args;
    std::string refused;
    if (!CommandLineArguments(argc, argv, args, refused)) {
        Say("korvant-prefixes: the argument '%s' holds characters that no file name can have\n",
            refused.c_str());
        return 1;
    }
    std::vector<const char*> names;
    for (const std::string& arg : args) {
        if (arg == "--force") {
            force = true;
        } else {
            names.push_back(arg.c_str());
        }
    }
    if (names.size() != 2) {
        Say("usage: korvant-prefixes [--force] COUNTRY_FILE OUTPUT\n"
                             "Makes the DXCC prefix table (ARRL.DX) from a country file in the cty.dat format.\n"
                             "--force writes the table also from a country file that looks cut short.\n");
        return 2;
    }
    const char* source = names[0];
    const char* output = names[1];

    COUNTRYFILE file;
    std::string error;
    const bool read = ReadCountryFile(source, file, error);
    for (const std::string& warning : file.Warnings) {
        Say("korvant-prefixes: %s: %s\n", source, warning.c_str());
    }
    if (!read) {
        Say("korvant-prefixes: %s: %s; no table written\n", source, error.c_str());
        return 1;
    }
    std::string incomplete;
    if (!LooksComplete(file, incomplete)) {
        if (!force) {
            Say("korvant-prefixes: %s: %s; no table written (--force writes it anyway)\n",
                         source, incomplete.c_str());
            return 1;
        }
        Say("korvant-prefixes: %s: %s; written all the same (--force)\n", source,
                     incomplete.c_str());
    }
    const CCountryRule rule(file);
    for (const std::string& conflict : rule.Conflicts()) {
        Say("korvant-prefixes: %s: %s\n", source, conflict.c_str());
    }

    const PREFIXTABLE table = MakePrefixTable(file);
    if (!table.Error.empty()) {
        Say("korvant-prefixes: %s; no table written\n", table.Error.c_str());
        return 1;
    }
    if (!table.Dropped.empty()) {
        Say(
                     "korvant-prefixes: no room for %zu exact callsigns (a table holds %d lines); "
                     "they are left out and answered by their prefixes:\n",
                     table.Dropped.size(), PrefixTableMaxLines);
        std::string line;
        for (const std::string& call : table.Dropped) {
            if (line.size() + call.size() + 1 > 78) {
                Say(" %s\n", line.c_str());
                line.clear();
            }
            line += (line.empty() ? "" : " ") + call;
        }
        if (!line.empty()) Say(" %s\n", line.c_str());
    }

    if (!WritePrefixTable(output, PrefixTableComments(source, file), table.Lines, error)) {
        Say("korvant-prefixes: %s; no table written\n", error.c_str());
        return 1;
    }
    Say(
                 "korvant-prefixes: %s: %zu lines, %d prefixes and %d exact callsigns written "
                 "(%d prefixes and %d exact callsigns need no pattern of their own)\n",
                 output, table.Lines.size(), table.PrefixCount, table.ExactCount, table.RedundantPrefixes,
                 table.RedundantCalls);
    return 0;
}
