// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-check: the contest committee's log check (see RunCheck).
#include <iostream>
#include <string>
#include <vector>

#include "check/CheckCli.h"
#include "common/Platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCheck(args, ExecutableFolder(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
}
