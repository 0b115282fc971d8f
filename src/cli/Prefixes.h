// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-prefixes: the DXCC prefix table ARRL.DX made from a country file
// (cty.dat format), without a window. The program's entry only hands over to
// RunPrefixes, so the tests run the same code in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The usage text printed by --help, its options from PrefixesOptionTable().
std::string PrefixesUsage();

// Runs the command line args (without the program name): [--force]
// COUNTRY_FILE OUTPUT. Problems with the country file and the exact callsigns
// that found no room are told on err; the table is written only when
// complete. A country file that looks cut short (it ends inside an entity,
// or holds far fewer entities than a country file does) makes no table
// unless --force is given: the old table stays. --help and --version print
// to out. Returns the exit status: 0 when the table was written (or for
// --help and --version), 1 when it could not be made, 2 for a wrong command
// line.
int RunPrefixes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
