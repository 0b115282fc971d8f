// SPDX-License-Identifier: GPL-3.0-or-later
// korvant-cli: the totalization run from the command line (see RunCli).
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "common/Platform.h"
#include "common/StandardText.h"

int main(int argc, char** argv) {
    CStandardTextStream out(1), err(2);
    std::vector<std::string> args;
    std::string refused;
    const bool japanese = LocaleLanguage() == 0;
    if (!CommandLineArguments(argc, argv, args, refused)) {
        err << (japanese ? "korvant-cli: 引数 '" + refused + "' には使えない文字があります.\n"
                         : "korvant-cli: the argument '" + refused +
                               "' holds characters that no file name can have.\n");
        return 1;
    }
    const std::string folder = ExecutableFolder(argc > 0 ? argv[0] : nullptr);
    if (folder.empty()) {
        err << (japanese ? "korvant-cli: このプログラムのフォルダ名は使えません.\n"
                         : "korvant-cli: the name of this program's folder cannot be used.\n");
        return 1;
    }
    const int status = RunCli(args, folder, out, err);
    // The warnings, the total and the names of the reports are the run's
    // answer: when they could not be written (a full disk, a closed file),
    // the run has not given it, whatever it wrote besides.
    if (!out.Finish()) {
        err << "korvant-cli: cannot write the standard output\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
