// SPDX-License-Identifier: GPL-3.0-or-later
// tools/test-windows.sh and tools/windows-zip.sh refuse to run on a missing
// Wine or a missing or unfinished Windows build with a message that names the
// step to run, and leave nothing behind that a later run would take as made.
// The Qt build, the desktop steps and the zip of the desktop program likewise.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/TempDir.h"

namespace {

// The result of one shell command. Status keeps its -1 when the command could not be started or
// was ended by a signal, so a check for 0 or 1 fails in these cases; Output holds what the script
// printed on both streams.
struct ScriptRun {
    int Status = -1;
    std::string Output;
};

ScriptRun RunScript(const std::string& linuxBuild, const std::string& windowsBuild) {
    // The two folders stand in single quotes for the shell, and 2>&1 puts the error messages into
    // the one stream that popen can read.
    const std::string command = "sh '" KORVANT_SOURCE_DIR "/tools/test-windows.sh' '" + linuxBuild +
                                "' '" + windowsBuild + "' 2>&1";
    ScriptRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    // Reads until the script closes its end, and only then calls pclose. Closing earlier could
    // break off a script that is still writing, and its exit status would be lost.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Output.append(buffer, n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The message of a refused start: Wine missing, or the build missing.
bool NamesTheStepToRun(const std::string& output) {
    // Either message will do, because it depends on the machine which is met first: without Wine
    // the script may ask for that before it looks at the build.
    return output.find("run 'make deps-windows' first") != std::string::npos ||
           output.find("run 'make windows' first") != std::string::npos;
}

} // namespace

TEST(WindowsScript, RefusesAMissingOrUnfinishedBuild) {
    TempDir dir;
    struct Case {
        const char* Name;
        const char* Folder;
        std::vector<const char*> Files; // made in the folder before the run
    };
    // The first folder is never made. The second holds a program but no tree/.complete, the mark
    // that a finished build has in the zip test further down.
    const Case cases[] = {
        {"no Windows build at all", "none", {}},
        {"a build that stopped half way", "half", {"tree/korvant-cli.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = dir.File(c.Folder);
        for (const char* file : c.Files) {
            std::filesystem::create_directories(
                std::filesystem::path(folder + "/" + file).parent_path());
            // "MZ" are the two bytes a Windows program starts with. The file is there to be found,
            // not to be run.
            TempDir::WriteFile(folder + "/" + file, "MZ");
        }
        const ScriptRun run = RunScript(KORVANT_BUILD_DIR, folder);
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_TRUE(NamesTheStepToRun(run.Output)) << run.Output;
        // A run that was refused must not print anything that reads like a test result.
        EXPECT_EQ(run.Output.find("passed"), std::string::npos) << run.Output;
        // No Wine prefix was begun in a folder that holds no build.
        EXPECT_FALSE(std::filesystem::exists(folder + "/wineprefix"));
        // The unfinished .tmp folder must be missing too, or a later run might meet a half-made
        // Wine prefix.
        EXPECT_FALSE(std::filesystem::exists(folder + "/wineprefix.tmp"));
    }
}

TEST(WindowsScript, ZipNeedsAFinishedBuildAndLeavesNoPartOfItself) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("tree"));
    // A program without the mark .complete beside it: the script has to go by the mark and not by
    // the files it finds.
    TempDir::WriteFile(dir.File("tree/korvant-cli.exe"), "MZ");
    const std::string command = "sh '" KORVANT_SOURCE_DIR "/tools/windows-zip.sh' '" + dir.path() +
                                "' '" + dir.File("out") + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    // ASSERT stops here when the shell could not be started, since fread on a null pipe would
    // crash the test program.
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("run 'make windows' first"), std::string::npos) << output;
    // Neither the output folder nor the working folder may appear, so the script has to check the
    // build before it makes anything.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("zip.tmp")));
}

namespace {

// Runs any shell command and collects its result as RunScript does. The added 2>&1 belongs to the
// last command of the line only: after "cd ... &&" the messages of cd itself are not collected.
ScriptRun RunCommand(const std::string& command) {
    ScriptRun run;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Output.append(buffer, n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Tool(const char* script) {
    // Gives the start of a command line with the script's path in quotes. Callers add their
    // arguments with a space in front.
    return "sh '" KORVANT_SOURCE_DIR "/tools/" + std::string(script) + "'";
}

void MakeFiles(const std::string& folder, const std::vector<const char*>& files) {
    for (const char* file : files) {
        std::filesystem::create_directories(
            std::filesystem::path(folder + "/" + file).parent_path());
        TempDir::WriteFile(folder + "/" + file, "MZ");
    }
}

} // namespace

TEST(WindowsScript, QtBuildKeepsToItsCacheFolder) {
    TempDir dir;
    // A cache folder without the mark of a finished build is left as it is,
    // with the step to take; no build is begun beside it.
    const std::string half = dir.File("half");
    // One DLL without .complete looks like a build that broke off. The script may neither use it
    // nor delete it, as the checks below show.
    MakeFiles(half, {"bin/Qt6Core.dll"});
    ScriptRun run = RunCommand(Tool("windows-qt.sh") + " '" + half + "' 1");
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("run 'make windows-qt' again"), std::string::npos) << run.Output;
    EXPECT_TRUE(std::filesystem::exists(half + "/bin/Qt6Core.dll"));
    EXPECT_FALSE(std::filesystem::exists(half + ".tmp"));

    // A finished one is used as it is: nothing is downloaded or built.
    const std::string done = dir.File("done");
    // The mark alone is enough to count as finished, even though the folder holds no DLL at all.
    // Exit status 0 and the word "already" show that the script stopped there.
    MakeFiles(done, {".complete"});
    run = RunCommand(Tool("windows-qt.sh") + " '" + done + "' 1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("already"), std::string::npos) << run.Output;
    EXPECT_FALSE(std::filesystem::exists(done + ".tmp"));
}

TEST(WindowsScript, DesktopStepsNameTheStepBeforeThem) {
    TempDir dir;
    struct Case {
        const char* Name;
        std::string Command;
        const char* Step;
    };
    // Neither the Qt folder nor a desktop build exists in the new temporary folder, so each script
    // lacks the step before it and must name that step.
    const Case cases[] = {
        {"the Qt DLLs from a Qt not built",
         Tool("windows-deploy.sh") + " '" + dir.File("qt") + "' '" + dir.File("out") + "'",
         "run 'make windows-qt' first"},
        {"the pictures without the desktop build",
         Tool("windows-screenshots.sh") + " '" + dir.path() + "'",
         "run 'make windows-desktop' first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScriptRun run = RunCommand(c.Command);
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_NE(run.Output.find(c.Step), std::string::npos) << run.Output;
    }
    // Checked after both runs: the refused steps must not have begun an output folder or a Wine
    // prefix.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("wineprefix")));
}

TEST(WindowsScript, ZipHoldsTheDesktopProgramWithWhatItNeeds) {
    // The zip also takes run-time DLLs that come with the compiler, so the test needs it
    // installed. If it is missing the shell returns a status other than 0, and the test is
    // skipped.
    if (RunCommand("x86_64-w64-mingw32-g++-posix --version").Status != 0)
        GTEST_SKIP() << "no MinGW-w64 compiler (make deps-windows) for the run-time DLLs";
    TempDir dir;
    const std::string qt = dir.File("qt");
    MakeFiles(qt, {".complete", "bin/Qt6Core.dll", "bin/Qt6Gui.dll", "bin/Qt6Widgets.dll",
                   "bin/Qt6Test.dll", "plugins/platforms/qwindows.dll",
                   "plugins/platforms/qoffscreen.dll", "plugins/platforms/qminimal.dll"});
    const std::string win = dir.File("win");
    MakeFiles(win, {"tree/.complete", "tree/korvant-cli.exe", "tree/korvant-prefixes.exe",
                    "desktop/korvant.exe", "desktop/test_ui.exe"});
    // Unlike the other marks this one has content: it names the Qt folder the desktop program was
    // built with, from which its DLLs come. MakeFiles has already made the desktop folder, which
    // this write needs.
    TempDir::WriteFile(win + "/desktop/.complete", "QT_MINGW=" + qt + "\n");

    ScriptRun run = RunCommand(Tool("windows-zip.sh") + " '" + win + "' '" + dir.File("out") + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    // The shell fills in the version through the star, and cmake lists the names in the zip
    // without unpacking it. With no zip in the folder the command fails and the test stops here.
    run = RunCommand("cd '" + dir.File("out") + "' && cmake -E tar tf korvant-*-windows-x64.zip");
    ASSERT_EQ(run.Status, 0) << run.Output;
    for (const char* file : {"korvant.exe",
                             "korvant-cli.exe",
                             "korvant-prefixes.exe",
                             "Qt6Core.dll",
                             "Qt6Gui.dll",
                             "Qt6Widgets.dll",
                             "plugins/platforms/qwindows.dll",
                             "libstdc++-6.dll",
                             "libgcc_s_seh-1.dll",
                             "libwinpthread-1.dll",
                             "qt.conf",
                             "ARRL.DX",
                             "KORVANT.TXT",
                             "EKORVANT.TXT",
                             "README.txt",
                             "README-ja.txt",
                             "sample.nvr",
                             "licenses/README.txt",
                             "licenses/COPYING.txt",
                             "licenses/Qt-LGPL-3.0.txt",
                             "licenses/MinGW-GCC-runtime.txt"})
        EXPECT_NE(run.Output.find("-windows-x64/" + std::string(file) + "\n"), std::string::npos)
            << file << " is missing from\n"
            << run.Output;
    // What only the window tests or nobody needs stays out.
    for (const char* file : {"Qt6Test.dll", "test_ui.exe", "qminimal.dll", "qoffscreen.dll"})
        EXPECT_EQ(run.Output.find(file), std::string::npos) << run.Output;
    // The zip of the command-line programs alone is not made beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/korvant-1.0.0-windows-x64-cli.zip")));
    // The working folder must be gone after a good run too, not only after a refused one.
    EXPECT_FALSE(std::filesystem::exists(win + "/zip.tmp"));
}
