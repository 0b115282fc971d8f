// korvant-cli: the totalization run from the command line (see RunCli).
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "common/Platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, ExecutableFolder(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
}
