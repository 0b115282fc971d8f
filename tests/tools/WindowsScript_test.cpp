// tools/test-windows.sh and tools/windows-zip.sh refuse to run on a missing
// Wine or a missing or unfinished Windows build with a message that names the
// step to run, and leave nothing behind that a later run would take as made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/TempDir.h"

namespace {

struct ScriptRun {
    int Status = -1;
    std::string Output;
};

ScriptRun RunScript(const std::string& linuxBuild, const std::string& windowsBuild) {
    const std::string command = "sh '" KORVANT_SOURCE_DIR "/tools/test-windows.sh' '" + linuxBuild +
                                "' '" + windowsBuild + "' 2>&1";
    ScriptRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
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

// The message of a refused start: Wine missing, or the build missing.
bool NamesTheStepToRun(const std::string& output) {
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
            TempDir::WriteFile(folder + "/" + file, "MZ");
        }
        const ScriptRun run = RunScript(KORVANT_BUILD_DIR, folder);
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_TRUE(NamesTheStepToRun(run.Output)) << run.Output;
        EXPECT_EQ(run.Output.find("passed"), std::string::npos) << run.Output;
        // No Wine prefix was begun in a folder that holds no build.
        EXPECT_FALSE(std::filesystem::exists(folder + "/wineprefix"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/wineprefix.tmp"));
    }
}

TEST(WindowsScript, ZipNeedsAFinishedBuildAndLeavesNoPartOfItself) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("tree"));
    TempDir::WriteFile(dir.File("tree/korvant-cli.exe"), "MZ");
    const std::string command = "sh '" KORVANT_SOURCE_DIR "/tools/windows-zip.sh' '" + dir.path() +
                                "' '" + dir.File("out") + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("run 'make windows' first"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("zip.tmp")));
}
