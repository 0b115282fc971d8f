// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-prefixes: the DXCC prefix table from a country file (see RunPrefixes).
#include <string>
#include <vector>

#include "cli/Prefixes.h"
#include "common/Platform.h"
#include "common/StandardText.h"

int main(int argc, char** argv) {
    CStandardTextStream out(1), err(2);
    std::vector<std::string> args;
    std::string refused;
    if (!CommandLineArguments(argc, argv, args, refused)) {
        err << "korvant-prefixes: the argument '" << refused
            << "' holds characters that no file name can have\n";
        return 1;
    }
    return RunPrefixes(args, out, err);
}
