// korvant-prefixes: the DXCC prefix table from a country file (see RunPrefixes).
#include <iostream>
#include <string>
#include <vector>

#include "cli/Prefixes.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunPrefixes(args, std::cout, std::cerr);
}
