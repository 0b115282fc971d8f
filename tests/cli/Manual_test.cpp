// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages and the programs' --help list the same options: the
// OPTIONS section of each page in packaging/ is the one made from the
// program's table of options.
//
// KORVANT_UPDATE_GOLDEN=1 writes the section made from the table into the
// page, for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "check/CheckCli.h"
#include "cli/Cli.h"
#include "cli/Options.h"
#include "cli/Prefixes.h"
#include "support/Golden.h"

namespace {

// Holds the roff manual pages and the programs' usage texts against the option tables they are
// both made from. Each row of Pages joins a page's file name to the functions that give its table
// and its usage text, so the first two tests put every program through the same checks. The later
// tests fix the roff and help layout on a small table, ask the programs' entry points for help and
// version, and start the built desktop program with no display set.
struct PAGE {
    const char* Name;
    std::span<const CLIOPTION> (*Table)();
    std::string (*Usage)();
};

const PAGE Pages[] = {
    {"korvant-cli.1", CliOptionTable, CliUsage},
    {"korvant-prefixes.1", PrefixesOptionTable, PrefixesUsage},
    {"korvant-check.1", CheckOptionTable, CheckUsage},
    {"korvant.1", DesktopOptionTable, DesktopUsage},
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The closing newline is part of the match, so only a heading that ends right after OPTIONS is
// found, and the section's text begins at the first byte behind the match.
constexpr const char* SectionStart = ".SH OPTIONS\n";

TEST(ManualTest, OptionsSectionOfEveryPageIsMadeFromTheTable) {
    for (const PAGE& page : Pages) {
        SCOPED_TRACE(page.Name);
        const std::string path = std::string(KORVANT_SOURCE_DIR) + "/packaging/" + page.Name;
        std::string text = ReadFile(path);
        const size_t start = text.find(SectionStart);
        ASSERT_NE(start, std::string::npos) << path << " has no OPTIONS section";
        const size_t body = start + std::string(SectionStart).size();
        // The section ends where the next one starts.
        const size_t next = text.find("\n.SH ", body - 1);
        // The search began at body - 1, on the heading's own newline, so a heading that follows at
        // once is found too and gives an empty section. A page where OPTIONS is the last section
        // fails here.
        ASSERT_NE(next, std::string::npos);
        // The newline found ends the section's last line and belongs to it; the ".SH" behind it
        // does not.
        const size_t end = next + 1;
        const std::string actual = text.substr(body, end - body);
        const std::string expected = OptionManual(page.Table());
        // In update mode a page that differs is rewritten between the two headings and not
        // compared; one that already agrees is left untouched on disk.
        if (UpdateGoldenRequested() && actual != expected) {
            text.replace(body, end - body, expected);
            std::ofstream(path, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(actual, expected) << FirstDifference(expected, actual);
    }
}

TEST(ManualTest, HelpListsEveryOptionOfTheTable) {
    for (const PAGE& page : Pages) {
        SCOPED_TRACE(page.Name);
        const std::string usage = page.Usage();
        // OptionHelp ends its last row with a newline of its own, so the one added here demands an
        // empty line after the list.
        EXPECT_NE(usage.find("\nOptions:\n" + OptionHelp(page.Table()) + "\n"), std::string::npos)
            << usage;
    }
}

TEST(ManualTest, OptionTextBecomesRoffWithTheMinusSignEscaped) {
    const CLIOPTION table[] = {
        {"--check-over-200", "on|off", 1, "check list only\n(default: on)"},
        {"--folder", "DIR", 1, "reads DIR/KORVANT.ini"},
        {"--help", nullptr, 0, ".show this text"},
    };
    // A choice such as on|off is set with .BR, a placeholder such as DIR with .BI, and an option
    // without argument with .B. The text gets a capital and a closing period, and a leading dot is
    // shielded by \& because roff would read the line as a request.
    EXPECT_EQ(OptionManual(table), ".TP\n"
                                   ".BR \\-\\-check\\-over\\-200 \" on|off\"\n"
                                   "Check list only\n"
                                   "(default: on).\n"
                                   ".TP\n"
                                   ".BI \\-\\-folder \" DIR\"\n"
                                   "Reads DIR/KORVANT.ini.\n"
                                   ".TP\n"
                                   ".B \\-\\-help\n"
                                   "\\&.show this text.\n");
    // The help keeps the text as the table has it. Descriptions start after 26 characters: "
    // --check-over-200 on|off " fills them exactly, shorter options are padded, and a second line
    // is indented as far.
    EXPECT_EQ(OptionHelp(table), "  --check-over-200 on|off check list only\n"
                                 "                          (default: on)\n"
                                 "  --folder DIR            reads DIR/KORVANT.ini\n"
                                 "  --help                  .show this text\n");
}

} // namespace

namespace {

// Every program answers --help with its usage and --version with KORVANT's
// version, both on standard output, with exit status 0.
TEST(ManualTest, EveryProgramAnswersHelpAndVersion) {
    const std::string version = std::string("(KORVANT) ") + KORVANT_VERSION + "\n";
    for (const char* ask : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(ask);
        const bool help = std::string(ask) != "--version";
        std::ostringstream out, err;
        EXPECT_EQ(RunCli({ask}, "/nonexistent/", out, err), 0);
        EXPECT_EQ(out.str(), help ? CliUsage() : "korvant-cli " + version);
        EXPECT_EQ(err.str(), "");

        std::ostringstream prefixesOut, prefixesErr;
        // The request stands behind a file name here and must still be answered, with nothing on
        // the error stream.
        EXPECT_EQ(RunPrefixes({"cty.dat", ask}, prefixesOut, prefixesErr), 0);
        EXPECT_EQ(prefixesOut.str(), help ? PrefixesUsage() : "korvant-prefixes " + version);
        EXPECT_EQ(prefixesErr.str(), "");

        std::ostringstream checkOut, checkErr;
        EXPECT_EQ(RunCheck({ask}, "/nonexistent/", checkOut, checkErr), 0);
        EXPECT_EQ(checkOut.str(), help ? CheckUsage() : "korvant-check " + version);
        EXPECT_EQ(checkErr.str(), "");

        std::string answer;
        // Qt's own option and its value come first, so the request has to be found at any later
        // place, not just in front.
        const std::string args[] = {"-style", "fusion", ask};
        EXPECT_TRUE(AnswerDesktopOptions(args, answer));
        EXPECT_EQ(answer, help ? DesktopUsage() : "korvant " + version);
    }
    std::string answer;
    const std::string qtOnly[] = {"-platform", "offscreen"};
    // False tells the caller that there was nothing to answer; Qt's options alone must not count
    // as a request.
    EXPECT_FALSE(AnswerDesktopOptions(qtOnly, answer));
}

#ifndef _WIN32
// The desktop program's --help comes before Qt looks for a display.
TEST(ManualTest, DesktopHelpNeedsNoDisplay) {
    const std::string program = std::string(KORVANT_BUILD_DIR) + "/korvant";
    if (::access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no desktop program in this build";
    // The variables by which Qt would find a display or choose a platform are removed for this one
    // command. The quotes keep a path with spaces whole, and the output is dropped because only
    // the exit status is checked.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program +
                                "' --help >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so that is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
