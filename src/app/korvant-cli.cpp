// korvant-cli: the totalization run from the command line (see RunCli).
#include <climits>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "totalizer/Cli.h"

namespace {

// The folder of this executable, ending with '/'; from argv[0] when /proc is missing.
std::string ExecutableFolder(const char* argv0) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, size_t(n)) : std::string(argv0 ? argv0 : "");
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, ExecutableFolder(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
}
