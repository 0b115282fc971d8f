// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-check: the contest committee's log check from the command line. The
// program's entry only finds its own folder and hands over to RunCheck, so the
// tests run the same check in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The usage text printed by --help, its options from CheckOptionTable().
std::string CheckUsage();

// Runs the command line args (without the program name). defaultFolder is
// the executable's folder (where the prefix table is looked for). out gets
// one line per stage and the totals; err the messages. Exit status: 0 when
// every output was written, 1 when they could not be (or no entry could be
// checked), 2 for a usage error or an output folder holding files the check
// did not write.
int RunCheck(const std::vector<std::string>& args, const std::string& defaultFolder,
             std::ostream& out, std::ostream& err);
