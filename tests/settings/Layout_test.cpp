// Where the program keeps its files: the portable and the installed layout,
// the folders an installed program makes, and the paths the rest of the
// program is given in each.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "logdata/Country.h"
#include "settings/Layout.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

namespace {

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Language = 1;
        ASSERT_EQ(mkdir(Dir.File("bin").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Dir.File("home").c_str(), 0755), 0);
        Env.Home = Home.c_str();
    }
    void TearDown() override {
        UsePortableLayout();
        ResetSettings();
        DxccTable.ClearTable();
    }
    PROGRAMLAYOUT Choose(const std::string& folder) {
        PROGRAMLAYOUT layout;
        std::string message;
        EXPECT_TRUE(ChooseLayout(folder, Env, layout, message)) << message;
        return layout;
    }

    TempDir Dir;
    const std::string Bin = Dir.File("bin/");
    const std::string Home = Dir.File("home");
    LAYOUTENV Env;
};

TEST_F(LayoutTest, FolderWithPrefixTableThatCanBeWrittenIsThePortableProgramFolder) {
    Dir.Write("bin/ARRL.DX", "JA;JA;Japan;AS\n");
    const PROGRAMLAYOUT layout = Choose(Dir.File("bin")); // without the '/'
    EXPECT_FALSE(layout.Installed);
    EXPECT_EQ(layout.ProgramFolder, Bin);
    EXPECT_EQ(layout.SettingsFolder, "");
    EXPECT_EQ(layout.SharedFolder, "");
}

TEST_F(LayoutTest, InstalledFoldersFollowTheBaseDirectoryRules) {
    if (OnWindows)
        GTEST_SKIP() << "the installed layout's XDG folders and permission bits are the Linux "
                        "desktop's; on Windows the program runs from its own folder";
    struct Case {
        const char* Name;
        bool Table;  // ARRL.DX in the executable's folder
        mode_t Mode; // of the executable's folder
        const char* ConfigHome;
        const char* DataHome;
        std::string Settings, Data;
    };
    const std::string home = Home + "/";
    const Case cases[] = {
        {"no table", false, 0755, nullptr, nullptr, home + ".config/korvant/",
         home + ".local/share/korvant/"},
        {"table, folder not writable", true, 0555, nullptr, nullptr, home + ".config/korvant/",
         home + ".local/share/korvant/"},
        {"empty variables", false, 0755, "", "", home + ".config/korvant/",
         home + ".local/share/korvant/"},
        {"absolute variables", false, 0755, "/cfg/x/", "/data", "/cfg/x/korvant/",
         "/data/korvant/"},
        {"relative variables are ignored", false, 0755, "cfg", "data", home + ".config/korvant/",
         home + ".local/share/korvant/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Table)
            Dir.Write("bin/ARRL.DX", "JA;JA;Japan;AS\n");
        else
            unlink(Dir.File("bin/ARRL.DX").c_str());
        ASSERT_EQ(chmod(Bin.c_str(), c.Mode), 0);
        Env.ConfigHome = c.ConfigHome;
        Env.DataHome = c.DataHome;
        const PROGRAMLAYOUT layout = Choose(Bin);
        chmod(Bin.c_str(), 0755);
        EXPECT_TRUE(layout.Installed);
        EXPECT_EQ(layout.SettingsFolder, c.Settings);
        EXPECT_EQ(layout.ProgramFolder, c.Data);
        EXPECT_EQ(layout.SharedFolder, Dir.File("share/korvant/"));
    }
}

TEST_F(LayoutTest, SharedFolderLiesBesideTheBinFolder) {
    EXPECT_EQ(InstalledSharedFolder("/usr/bin/"), "/usr/share/korvant/");
    EXPECT_EQ(InstalledSharedFolder("/opt/k/bin"), "/opt/k/share/korvant/");
}

TEST_F(LayoutTest, InstalledWithoutAnyHomeFolderIsRefused) {
    Env.Home = nullptr;
    Env.DataHome = "/data";
    PROGRAMLAYOUT layout;
    std::string message;
    EXPECT_FALSE(ChooseLayout(Bin, Env, layout, message));
    EXPECT_NE(message.find("HOME"), std::string::npos) << message;
}

TEST_F(LayoutTest, MissingFoldersAreMadeForTheUserOnly) {
    if (OnWindows)
        GTEST_SKIP() << "the installed layout's XDG folders and permission bits are the Linux "
                        "desktop's; on Windows the program runs from its own folder";
    const PROGRAMLAYOUT layout = Choose(Bin);
    std::string message;
    ASSERT_TRUE(MakeLayoutFolders(layout, message)) << message;
    for (const std::string& folder :
         {layout.SettingsFolder, layout.ProgramFolder, Home + "/.local/"}) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // A second start finds them there.
    EXPECT_TRUE(MakeLayoutFolders(layout, message)) << message;
}

TEST_F(LayoutTest, FolderThatCannotServeIsToldByItsPath) {
    if (OnWindows)
        GTEST_SKIP() << "the installed layout's XDG folders and permission bits are the Linux "
                        "desktop's; on Windows the program runs from its own folder";
    struct Case {
        const char* Name;
        void (*Prepare)(const std::string& home, const std::string& elsewhere);
        const char* Told; // in the message, after the path
        const char* Path; // under home
    };
    const Case cases[] = {
        {"a symbolic link of the data folder",
         [](const std::string& home, const std::string& elsewhere) {
             mkdir((home + "/.local").c_str(), 0700);
             mkdir((home + "/.local/share").c_str(), 0700);
             symlink(elsewhere.c_str(), (home + "/.local/share/korvant").c_str());
         },
         "is a symbolic link", "/.local/share/korvant"},
        {"a file where the folder goes",
         [](const std::string& home, const std::string&) {
             TempDir::WriteFile(home + "/.config", "not a folder");
         },
         "Cannot make the folder", "/.config/korvant/"},
        {"a file of the name",
         [](const std::string& home, const std::string&) {
             mkdir((home + "/.config").c_str(), 0700);
             TempDir::WriteFile(home + "/.config/korvant", "");
         },
         "is not a folder", "/.config/korvant"},
        {"a folder without write permission",
         [](const std::string& home, const std::string&) {
             mkdir((home + "/.config").c_str(), 0700);
             mkdir((home + "/.config/korvant").c_str(), 0500);
         },
         "cannot be written", "/.config/korvant/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir home, elsewhere;
        c.Prepare(home.path().substr(0, home.path().size() - 1), elsewhere.path());
        Env.Home = home.path().c_str();
        const PROGRAMLAYOUT layout = Choose(Bin);
        std::string message;
        EXPECT_FALSE(MakeLayoutFolders(layout, message));
        const std::string path = home.path().substr(0, home.path().size() - 1) + c.Path;
        EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.Told), std::string::npos) << message;
        // Nothing was made through the link.
        EXPECT_FALSE(elsewhere.Exists("korvant")) << c.Name;
        chmod((home.path() + ".config/korvant").c_str(), 0700);
    }
}

TEST_F(LayoutTest, InstalledProgramReadsAndWritesInTheUsersFolders) {
    PROGRAMLAYOUT layout = Choose(Bin);
    std::string message;
    ASSERT_TRUE(MakeLayoutFolders(layout, message)) << message;
    ASSERT_TRUE(ApplyLayout(layout));
    EXPECT_EQ(std::string(ProgramFolder), layout.ProgramFolder);
    EXPECT_EQ(SettingsPath(), layout.SettingsFolder + "KORVANT.ini");
    EXPECT_EQ(DeliveredFilePath("EKORVANT.TXT"), layout.SharedFolder + "EKORVANT.TXT");
    // The delivered prefix table until the user has one of their own.
    EXPECT_EQ(PrefixTablePath(), layout.SharedFolder + "ARRL.DX");
    TempDir::WriteFile(layout.ProgramFolder + "ARRL.DX", "JA;JA;Japan;AS\n");
    EXPECT_EQ(PrefixTablePath(), layout.ProgramFolder + "ARRL.DX");
    EXPECT_EQ(UserPrefixTablePath(), layout.ProgramFolder + "ARRL.DX");

    // The files read from the shared and the settings folders are the
    // program's own: a Cabrillo log never replaces them.
    ASSERT_EQ(mkdir(Dir.File("share").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(layout.SharedFolder.c_str(), 0755), 0);
    TempDir::WriteFile(layout.SharedFolder + "EKORVANT.TXT", "help");
    EXPECT_TRUE(IsOwnFile(layout.SharedFolder + "EKORVANT.TXT", ""));
    EXPECT_TRUE(IsOwnFile(layout.SettingsFolder + "KORVANT.ini", ""));
    EXPECT_FALSE(IsOwnFile(layout.SharedFolder + "notes.txt", ""));

    FakePresenter presenter;
    ScopedPresenter installed{&presenter};
    SysSet.Call = "JA1ZZZ";
    ASSERT_TRUE(SaveSettings());
    struct stat st;
    EXPECT_EQ(stat((layout.SettingsFolder + "KORVANT.ini").c_str(), &st), 0);
    EXPECT_NE(stat((layout.ProgramFolder + "KORVANT.ini").c_str(), &st), 0);

    // A program folder given again puts every file back into it.
    UsePortableLayout();
    ASSERT_TRUE(SetProgramFolder(Bin.c_str()));
    EXPECT_EQ(SettingsPath(), Bin + "KORVANT.ini");
    EXPECT_EQ(PrefixTablePath(), Bin + "ARRL.DX");
    EXPECT_EQ(DeliveredFilePath("KORVANT.TXT"), Bin + "KORVANT.TXT");
}

// korvant-cli run in-process as installed: the environment names the user's
// folders, the executable's folder holds no prefix table.
class InstalledCliTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        ASSERT_EQ(mkdir(Dir.File("share").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Dir.File("share/korvant").c_str(), 0755), 0);
        Dir.Write("share/korvant/ARRL.DX", "JA;JA;Japan;AS\nW;K,W;United States;NA\n");
        Log = Dir.File("sample.nvr");
        TempDir::WriteFile(Log, TempDir::ReadFile(KORVANT_SOURCE_DIR "/samples/sample.nvr"));
        Saved("HOME");
        Saved("XDG_CONFIG_HOME");
        Saved("XDG_DATA_HOME");
        setenv("HOME", Home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : Environment)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        LayoutTest::TearDown();
    }
    void Saved(const char* name) {
        const char* value = std::getenv(name);
        Environment.emplace_back(name, value ? value : "");
    }
    int Run(std::vector<std::string> args) {
        args.push_back(Log);
        return RunCli(args, Bin, Out, Err);
    }

    std::vector<std::pair<std::string, std::string>> Environment;
    std::string Log;
    std::ostringstream Out, Err;
};

TEST_F(InstalledCliTest, ReportsGoToTheDataFolderWithTheInstalledPrefixTable) {
    ASSERT_EQ(Run({"--call", "JA1ZZZ", "--language", "en"}), 0) << Err.str();
    TempDir::WriteFile(Home + "/.config/korvant/KORVANT.ini", "[Define]\nCall=JA1ZZZ\n");
    const std::string data = Home + "/.local/share/korvant/";
    struct stat st;
    EXPECT_EQ(stat((data + "JA1ZZZ.sum").c_str(), &st), 0);
    EXPECT_NE(stat(Dir.File("bin/JA1ZZZ.sum").c_str(), &st), 0);
    EXPECT_EQ(DxccTable.GetEntityCount(), 2); // the installed table was read
    // The settings file of the configuration folder serves the next run.
    ASSERT_EQ(Run({"--language", "en"}), 0) << Err.str();
}

TEST_F(InstalledCliTest, FolderGivenWinsOverTheInstalledLayout) {
    TempDir program;
    program.Write("ARRL.DX", "JA;JA;Japan;AS\n");
    program.Write("KORVANT.ini", "[Define]\nCall=JA1ZZZ\n");
    ASSERT_EQ(Run({"--folder", program.path(), "--language", "en"}), 0) << Err.str();
    EXPECT_TRUE(program.Exists("JA1ZZZ.sum"));
    struct stat st;
    EXPECT_NE(stat((Home + "/.local").c_str(), &st), 0) << "no folder made in the home folder";
    EXPECT_EQ(DxccTable.GetEntityCount(), 1);
}

TEST_F(InstalledCliTest, FolderThatCannotBeMadeStopsTheRun) {
    TempDir::WriteFile(Home + "/.config", "");
    ASSERT_EQ(Run({"--call", "JA1ZZZ", "--language", "en"}), 1);
    EXPECT_NE(Err.str().find("Cannot make the folder '" + Home + "/.config/korvant/'"),
              std::string::npos)
        << Err.str();
}

} // namespace
