// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-cli: the totalization run without a window, for scripts, contest
// committees checking many logs, and the tests. The program's entry only finds
// its own folder and hands over to RunCli, so the same run can be made in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The usage text printed by --help, its options from CliOptionTable().
std::string CliUsage();

// Runs the command line args (without the program name). defaultFolder is the
// program folder used when --folder is not given (the executable's folder).
//
// out gets the warnings text of the run with CR LF turned into LF, then one LF,
// then, when the reports were written, one line "NAME: PATH" for each report
// file the run left (the log sheet, summary sheet, check list, analysis file); err gets every
// message box as "CAPTION: TEXT" and the tool's own usage messages. Returns the exit status: 0 when
// the reports were written, 1 when they could not all be written, 2 for a usage error or when no
// station callsign is set.
int RunCli(const std::vector<std::string>& args, const std::string& defaultFolder,
           std::ostream& out, std::ostream& err);

// The interface language a first start takes from the environment: Japanese
// (0) when LC_ALL, else LC_MESSAGES, else LANG (the first one set and not
// empty) begins with "ja"; English (1) otherwise.
int LanguageFromLocale();
