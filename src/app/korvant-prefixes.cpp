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
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "logdata/CountryFile.h"

namespace {

std::string DateText(std::time_t time) {
    char text[32];
    std::tm parts{};
    if (const std::tm* local = std::localtime(&time)) // one thread: the shared result serves
        parts = *local;
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    bool force = false;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--force") {
            force = true;
        } else {
            names.push_back(argv[i]);
        }
    }
    if (names.size() != 2) {
        std::fprintf(stderr, "usage: korvant-prefixes [--force] COUNTRY_FILE OUTPUT\n"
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
        std::fprintf(stderr, "korvant-prefixes: %s: %s\n", source, warning.c_str());
    }
    if (!read) {
        std::fprintf(stderr, "korvant-prefixes: %s: %s; no table written\n", source, error.c_str());
        return 1;
    }
    std::string incomplete;
    if (!LooksComplete(file, incomplete)) {
        if (!force) {
            std::fprintf(stderr, "korvant-prefixes: %s: %s; no table written (--force writes it anyway)\n",
                         source, incomplete.c_str());
            return 1;
        }
        std::fprintf(stderr, "korvant-prefixes: %s: %s; written all the same (--force)\n", source,
                     incomplete.c_str());
    }
    const CCountryRule rule(file);
    for (const std::string& conflict : rule.Conflicts()) {
        std::fprintf(stderr, "korvant-prefixes: %s: %s\n", source, conflict.c_str());
    }

    const PREFIXTABLE table = MakePrefixTable(file);
    if (!table.Error.empty()) {
        std::fprintf(stderr, "korvant-prefixes: %s; no table written\n", table.Error.c_str());
        return 1;
    }
    if (!table.Dropped.empty()) {
        std::fprintf(stderr,
                     "korvant-prefixes: no room for %zu exact callsigns (a table holds %d lines); "
                     "they are left out and answered by their prefixes:\n",
                     table.Dropped.size(), PrefixTableMaxLines);
        std::string line;
        for (const std::string& call : table.Dropped) {
            if (line.size() + call.size() + 1 > 78) {
                std::fprintf(stderr, " %s\n", line.c_str());
                line.clear();
            }
            line += (line.empty() ? "" : " ") + call;
        }
        if (!line.empty()) std::fprintf(stderr, " %s\n", line.c_str());
    }

    struct stat info {};
    const std::string fileDate = stat(source, &info) == 0 ? DateText(info.st_mtime) : "unknown";
    const std::string version = file.VersionEntity.empty() ? "none" : file.VersionEntity;
    const std::vector<std::string> comments = {
        " DXCC prefix table for KORVANT, made by korvant-prefixes on " + DateText(std::time(nullptr)),
        " from the country file " + BaseName(source) + " (dated " + fileDate + "), version entry: " + version,
        " multiplier;prefixes (\\ = exact callsign);entity;continent;zones",
    };
    if (!WritePrefixTable(output, comments, table.Lines, error)) {
        std::fprintf(stderr, "korvant-prefixes: %s; no table written\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "korvant-prefixes: %s: %zu lines, %d prefixes and %d exact callsigns written "
                 "(%d prefixes and %d exact callsigns need no pattern of their own)\n",
                 output, table.Lines.size(), table.PrefixCount, table.ExactCount, table.RedundantPrefixes,
                 table.RedundantCalls);
    return 0;
}
