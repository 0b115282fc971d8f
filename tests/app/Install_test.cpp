// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program: cmake --install into a staging folder (DESTDIR) lays
// out the files a desktop expects, and the installed korvant-cli keeps its
// files in the user's folders, with the installed prefix table; each
// component's files go into its Debian package.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Install, StagedInstallationRunsInTheUsersFolders) {
    TempDir stage, home, portable;
    ASSERT_EQ(Shell("DESTDIR='" + stage.path() +
                    "' cmake --install '" KORVANT_BUILD_DIR "' --prefix /usr >'" +
                    stage.File("install.log") + "' 2>&1"),
              0)
        << stage.Read("install.log");
    const std::string usr = stage.File("usr/");
    for (const char* file :
         {"bin/korvant", "bin/korvant-cli", "bin/korvant-check", "bin/korvant-prefixes",
          "share/korvant/ARRL.DX", "share/man/man1/korvant-check.1.gz", "share/korvant/KORVANT.TXT",
          "share/korvant/EKORVANT.TXT", "share/korvant/KORVANT.installed",
          "share/applications/korvant.desktop", "share/icons/hicolor/scalable/apps/korvant.svg",
          "share/metainfo/org.korvant.korvant.metainfo.xml", "share/man/man1/korvant.1.gz",
          "share/man/man1/korvant-cli.1.gz", "share/man/man1/korvant-prefixes.1.gz",
          "share/doc/korvant/copyright", "share/doc/korvant/changelog.gz",
          "share/doc/korvant-cli/copyright", "share/doc/korvant-cli/examples/sample.nvr"})
        EXPECT_TRUE(IsFile(usr + file)) << file;

    // The staged korvant-cli, as a user without a settings file runs it.
    const std::string sample = KORVANT_SOURCE_DIR "/samples/sample.nvr";
    ASSERT_EQ(Shell("env -i HOME='" + home.path() + "' LANG=C '" + usr +
                    "bin/korvant-cli' --call JA1ZZZ '" + sample + "' >'" + home.File("out") +
                    "' 2>'" + home.File("err") + "'"),
              0)
        << home.Read("err");
    EXPECT_EQ(home.Read("err"), "");
    EXPECT_TRUE(home.Exists("Documents/KORVANT/JA1ZZZ.sum"));
    EXPECT_TRUE(home.Exists(".local/share/korvant/KORVANT.lock"));
    EXPECT_TRUE(home.Exists(".config/korvant"));
    EXPECT_FALSE(IsFile(usr + "bin/JA1ZZZ.sum"));
    EXPECT_NE(home.Read("out").find(
                  "\nSummary sheet: " + home.File("Documents/KORVANT/JA1ZZZ.sum") + "\n"),
              std::string::npos)
        << home.Read("out");

    // Without the mark the same tree is a portable program in its bin folder,
    // whatever that folder holds: no user folder is used.
    TempDir other;
    ASSERT_EQ(std::remove((usr + "share/korvant/KORVANT.installed").c_str()), 0);
    ASSERT_EQ(Shell("env -i HOME='" + other.path() + "' LANG=C '" + usr +
                    "bin/korvant-cli' --call JA1ZZZ '" + sample + "' >/dev/null 2>'" +
                    other.File("err") + "'"),
              0)
        << other.Read("err");
    EXPECT_NE(other.Read("err").find("ARRL.DX"), std::string::npos) << other.Read("err");
    EXPECT_TRUE(IsFile(usr + "bin/JA1ZZZ.sum"));
    EXPECT_FALSE(other.Exists(".config"));
    EXPECT_FALSE(other.Exists("Documents"));

    // The installed table totals as the build folder's own does.
    portable.Write("ARRL.DX", TempDir::ReadFile(KORVANT_BUILD_DIR "/ARRL.DX"));
    ASSERT_EQ(Shell("env -i LANG=C '" KORVANT_BUILD_DIR "/korvant-cli' --folder '" +
                    portable.path() + "' --call JA1ZZZ '" + sample + "' >'" + portable.File("out") +
                    "' 2>/dev/null"),
              0);
    // The same totals; only the reports' paths differ.
    auto warnings = [](const std::string& out) { return out.substr(0, out.find("Log sheet: ")); };
    EXPECT_EQ(warnings(home.Read("out")), warnings(portable.Read("out")));
    EXPECT_NE(home.Read("out"), portable.Read("out"));
}

// The cli component alone (what the korvant-cli package holds): the
// command-line programs with their prefix table and the example, nothing of
// the desktop program, and korvant-cli totals the example with it.
TEST(Install, CliComponentAloneTotalsTheExample) {
    TempDir stage, home;
    ASSERT_EQ(Shell("DESTDIR='" + stage.path() +
                    "' cmake --install '" KORVANT_BUILD_DIR "' --prefix /usr --component cli >'" +
                    stage.File("install.log") + "' 2>&1"),
              0)
        << stage.Read("install.log");
    const std::string usr = stage.File("usr/");
    for (const char* file :
         {"bin/korvant-cli", "bin/korvant-check", "bin/korvant-prefixes", "share/korvant/ARRL.DX",
          "share/korvant/KORVANT.installed", "share/man/man1/korvant-cli.1.gz",
          "share/man/man1/korvant-check.1.gz", "share/man/man1/korvant-prefixes.1.gz",
          "share/doc/korvant-cli/copyright"})
        EXPECT_TRUE(IsFile(usr + file)) << file;
    for (const char* file : {"bin/korvant", "share/korvant/KORVANT.TXT", "share/applications",
                             "share/metainfo", "share/man/man1/korvant.1.gz", "share/doc/korvant"})
        EXPECT_FALSE(stage.Exists(std::string("usr/") + file)) << file;

    const std::string example = usr + "share/doc/korvant-cli/examples/sample.nvr";
    ASSERT_EQ(Shell("env -i HOME='" + home.path() + "' LANG=C '" + usr +
                    "bin/korvant-cli' --call JA1ZZZ '" + example + "' >'" + home.File("out") +
                    "' 2>'" + home.File("err") + "'"),
              0)
        << home.Read("err");
    EXPECT_EQ(home.Read("err"), "");
    EXPECT_TRUE(home.Exists("Documents/KORVANT/JA1ZZZ.sum"));
    EXPECT_FALSE(IsFile(usr + "bin/JA1ZZZ.sum"));
}

// The paths of a debhelper list (debian/PACKAGE.install, debian/not-installed):
// one a line, '#' lines are comments.
std::vector<std::string> DebianList(const std::string& name) {
    std::istringstream lines(TempDir::ReadFile(KORVANT_SOURCE_DIR "/debian/" + name));
    std::vector<std::string> paths;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            paths.push_back(line);
    return paths;
}

bool Listed(const std::string& file, const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (file == path || file.rfind(path + "/", 0) == 0)
            return true;
    return false;
}

// Every file a component installs goes into its Debian package: the package
// build stops on a file no package takes, and a file put into the other
// package would be missing from a korvant-cli installed alone.
TEST(Install, EveryInstalledFileBelongsToItsComponentsPackage) {
    const std::vector<std::string> skipped = DebianList("not-installed");
    for (const auto& [component, package, other] :
         {std::tuple{"cli", "korvant-cli", "korvant"},
          std::tuple{"desktop", "korvant", "korvant-cli"}}) {
        TempDir stage;
        ASSERT_EQ(Shell("DESTDIR='" + stage.path() +
                        "' cmake --install '" KORVANT_BUILD_DIR "' --prefix /usr --component " +
                        component + " >'" + stage.File("log") + "' 2>&1"),
                  0)
            << stage.Read("log");
        const std::vector<std::string> own = DebianList(std::string(package) + ".install");
        const std::vector<std::string> others = DebianList(std::string(other) + ".install");
        int files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(stage.File("usr"))) {
            if (entry.is_directory())
                continue;
            const std::string file =
                std::filesystem::relative(entry.path(), stage.path()).generic_string();
            ++files;
            EXPECT_TRUE(Listed(file, own) || Listed(file, skipped))
                << component << " installs " << file << ", which debian/" << package
                << ".install does not take";
            EXPECT_FALSE(Listed(file, others))
                << file << " of " << component << " is in debian/" << other << ".install";
        }
        EXPECT_GT(files, 0) << component;
    }
}

} // namespace
