// korvant-cli: the totalization run from the command line (see RunCli).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "common/Platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status =
        RunCli(args, ExecutableFolder(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
    // The warnings, the total and the names of the reports are the run's
    // answer: when they could not be written (a full disk, a closed file),
    // the run has not given it, whatever it wrote besides.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "korvant-cli: cannot write the standard output" << std::endl;
        return status == 0 ? 1 : status;
    }
    return status;
}
