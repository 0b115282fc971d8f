// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of the programs, each as one table of options. The
// parsers of the command-line programs look their options up here, the
// programs' --help lists them from here, and the OPTIONS section of each
// manual page (packaging/*.1) is made from here (a test holds the pages to
// it), so an option is described in one place.
#pragma once

#include <span>
#include <string>

// One option. Text is what --help prints beside the option, its lines as
// they are printed; the manual page takes the same words.
struct CLIOPTION {
    const char* Name; // "--folder"
    const char*
        Values;     // what follows it on the command line: "DIR", "on|off", "START END"; null: none
    int ValueCount; // 0, 1 or 2
    const char* Text;
};

// The options of korvant-cli, korvant-prefixes, korvant-check and the desktop
// program korvant.
std::span<const CLIOPTION> CliOptionTable();
std::span<const CLIOPTION> PrefixesOptionTable();
std::span<const CLIOPTION> CheckOptionTable();
std::span<const CLIOPTION> DesktopOptionTable();

// The row of name in table, or null for an option the program does not know.
const CLIOPTION* FindOption(std::span<const CLIOPTION> table, const std::string& name);

// The options as --help lists them: "  NAME VALUES" in a column of 24, the
// text beside it, its further lines under it; one LF after every line.
std::string OptionHelp(std::span<const CLIOPTION> table);

// The options as the OPTIONS section of a manual page lists them (roff, the
// ".SH OPTIONS" line not included): ".TP", the option in bold with its
// values (a placeholder in italics, literal values in roman), then its text.
std::string OptionManual(std::span<const CLIOPTION> table);

// The text of --version: the program's name and KORVANT's version, one line.
std::string VersionText(const char* program);

// The usage text of the desktop program's --help, its options from
// DesktopOptionTable().
std::string DesktopUsage();
// The desktop program's own options, looked at before the window system is
// reached (so --help works without a display): true, after printing the
// usage or the version to out, when args (without the program name) hold
// --help, -h or --version; the program then ends with status 0. Every other
// argument is left to Qt.
bool AnswerDesktopOptions(std::span<const std::string> args, std::string& out);
