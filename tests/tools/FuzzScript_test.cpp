// SPDX-License-Identifier: GPL-3.0-or-later
// tools/fuzz.sh: the smoke run of make test and the long run of make fuzz
// keep their builds, logs and crashes in folders of their own, and a folder in
// use by one run is not shared with another.
#include <sys/file.h>
#include <sys/wait.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

const std::string Script = KORVANT_SOURCE_DIR "/tools/fuzz.sh";

struct Output {
    int Status = -1;
    std::string Text; // standard output and standard error
};

Output RunScript(const std::string& command) {
    Output result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Text.append(buffer, n);
    int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

TEST(FuzzScript, SmokeRunAndLongRunUseTheirOwnFolders) {
    const Output smoke = RunScript("env -u FUZZ_BUILD sh " + Script + " --smoke --folder");
    const Output full = RunScript("env -u FUZZ_BUILD sh " + Script + " --folder");
    ASSERT_EQ(smoke.Status, 0) << smoke.Text;
    ASSERT_EQ(full.Status, 0) << full.Text;
    EXPECT_EQ(full.Text, KORVANT_SOURCE_DIR "/build-fuzz\n");
    EXPECT_EQ(smoke.Text, KORVANT_SOURCE_DIR "/build-fuzz-smoke\n");
    const Output named = RunScript("FUZZ_BUILD=/tmp/elsewhere sh " + Script + " --smoke --folder");
    EXPECT_EQ(named.Text, "/tmp/elsewhere\n");
}

TEST(FuzzScript, AFolderInUseIsNotShared) {
    TempDir dir;
    const int lock = open(dir.File(".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const Output second = RunScript("FUZZ_BUILD=" + dir.path() + " sh " + Script + " --smoke ini");
    close(lock);
    EXPECT_EQ(second.Status, 1) << second.Text;
    EXPECT_NE(second.Text.find("another fuzz run is using " + dir.path()), std::string::npos)
        << second.Text;
    EXPECT_FALSE(dir.Exists("build.ninja"));
}
