// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "common/Platform.h"
#include "logdata/Country.h"
#include "run/Run.h"
#include "settings/Layout.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/OrdinaryUser.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

namespace {

// The fixture builds a small tree with bin/ as the executable's folder and home/ as the user's,
// and describes the environment in Env. ChooseLayout turns folder and environment into a layout,
// MakeLayoutFolders creates its folders, and ApplyLayout makes the path functions answer from it;
// an installed program needs them in that order. The first tests check the choice alone, the later
// ones the folders and paths. InstalledCliTest sets real environment variables and runs the
// command line as a whole on a sample log.
class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests below search the messages for certain words, so the language must be fixed.
        Language = 1;
        ASSERT_EQ(mkdir(Dir.File("bin").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Dir.File("home").c_str(), 0755), 0);
        // Env keeps only a pointer; the text belongs to Home, a constant member that lives as long
        // as the fixture.
        Env.Home = Home.c_str();
    }
    // The prefix table is global: emptied here, it cannot lend its entities to the next test.
    void TearDown() override { DxccTable.ClearTable(); }
    // The mark an installation puts into the shared folder beside bin/.
    void MarkShared() {
        // mkdir makes one level at a time, so share has to come before share/korvant.
        mkdir(Dir.File("share").c_str(), 0755);
        mkdir(Dir.File("share/korvant").c_str(), 0755);
        Dir.Write("share/korvant/KORVANT.installed", "installed\n");
    }
    // For layouts that are expected to succeed; a test of a refusal calls ChooseLayout itself to
    // get at the result and the message.
    PROGRAMLAYOUT Choose(const std::string& folder) {
        PROGRAMLAYOUT layout;
        std::string message;
        EXPECT_TRUE(ChooseLayout(folder, Env, layout, message)) << message;
        return layout;
    }

    ScopedGlobals Globals;
    // Bin and Home are built from Dir, and members are initialised in the order of declaration, so
    // Dir must stay ahead of them.
    TempDir Dir;
    const std::string Bin = Dir.File("bin/");
    const std::string Home = Dir.File("home");
    LAYOUTENV Env;
};

TEST_F(LayoutTest, FolderWithoutTheMarkIsPortableWhateverItsState) {
    struct Case {
        const char* Name;
        bool Table;  // ARRL.DX in the executable's folder
        mode_t Mode; // of the executable's folder
    };
    const Case cases[] = {
        {"table, folder writable", true, 0755},
        {"no table", false, 0755},
        {"table, folder not writable", true, 0555},
        {"no table, folder not writable", false, 0555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Table)
            Dir.Write("bin/ARRL.DX", "JA;JA;Japan;AS\n");
        else
            unlink(Dir.File("bin/ARRL.DX").c_str());
        // The mode changes only after the table was written or removed, and is put back right
        // after the choice. Otherwise the next row could not change the folder.
        ASSERT_EQ(chmod(Bin.c_str(), c.Mode), 0);
        const PROGRAMLAYOUT layout = Choose(Dir.File("bin")); // without the separator
        chmod(Bin.c_str(), 0755);
        EXPECT_FALSE(layout.Installed);
        // The folder was given without a separator at its end and comes back with one, so file
        // names can be appended directly.
        EXPECT_EQ(layout.ProgramFolder, Dir.File("bin") + PathSeparator);
        // The portable layout leaves these three folders empty. Only the program folder is named.
        EXPECT_EQ(layout.SettingsFolder, "");
        EXPECT_EQ(layout.SharedFolder, "");
        EXPECT_EQ(layout.ReportFolder, "");
    }
    // A folder of the mark's name, or a mark in a share folder that is not
    // beside a bin folder, makes no installation either.
    ASSERT_EQ(mkdir(Dir.File("bin/KORVANT.installed").c_str(), 0755), 0);
    EXPECT_FALSE(Choose(Bin).Installed);
    // Removed so that the next check depends on the share folder alone.
    rmdir(Dir.File("bin/KORVANT.installed").c_str());
    ASSERT_EQ(mkdir(Dir.File("bin/share").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Dir.File("bin/share/korvant").c_str(), 0755), 0);
    Dir.Write("bin/share/korvant/KORVANT.installed", "");
    EXPECT_FALSE(Choose(Bin).Installed);
}

TEST_F(LayoutTest, InstalledFoldersFollowTheBaseDirectoryRules) {
    if (OnWindows)
        GTEST_SKIP() << "the XDG folders are the Linux desktop's; Windows has its known folders";
    MarkShared();
    // A null pointer stands for a variable that is not set and "" for one set to nothing; both
    // lead to the defaults. UserDirs is the text of the desktop's folder list, not its path.
    struct Case {
        const char* Name;
        const char* ConfigHome;
        const char* DataHome;
        std::string UserDirs;
        std::string Settings, Data, Reports;
    };
    const std::string home = Home + "/";
    // A base folder may end in a separator or not: "/cfg/x/" gives "/cfg/x/korvant/" and "/data"
    // gives "/data/korvant/". Neither has to exist, because choosing only works out names.
    const Case cases[] = {
        {"defaults", nullptr, nullptr, "", home + ".config/korvant/",
         home + ".local/share/korvant/", home + "Documents/KORVANT/"},
        {"empty variables", "", "", "", home + ".config/korvant/", home + ".local/share/korvant/",
         home + "Documents/KORVANT/"},
        {"absolute variables", "/cfg/x/", "/data", "", "/cfg/x/korvant/", "/data/korvant/",
         home + "Documents/KORVANT/"},
        {"relative variables are ignored", "cfg", "data", "", home + ".config/korvant/",
         home + ".local/share/korvant/", home + "Documents/KORVANT/"},
        {"the desktop's documents folder", nullptr, nullptr,
         "XDG_DOCUMENTS_DIR=\"$HOME/"
         "\xe3\x83\x89\xe3\x82\xad\xe3\x83\xa5\xe3\x83\xa1\xe3\x83\xb3\xe3\x83\x88\"\n",
         home + ".config/korvant/", home + ".local/share/korvant/",
         home +
             "\xe3\x83\x89\xe3\x82\xad\xe3\x83\xa5\xe3\x83\xa1\xe3\x83\xb3\xe3\x83\x88/KORVANT/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Env.ConfigHome = c.ConfigHome;
        Env.DataHome = c.DataHome;
        Env.UserDirs = c.UserDirs;
        const PROGRAMLAYOUT layout = Choose(Bin);
        EXPECT_TRUE(layout.Installed);
        EXPECT_EQ(layout.SettingsFolder, c.Settings);
        // In an installed layout ProgramFolder is the user's data folder and not the place of the
        // executable.
        EXPECT_EQ(layout.ProgramFolder, c.Data);
        EXPECT_EQ(layout.ReportFolder, c.Reports);
        EXPECT_EQ(layout.SharedFolder, Dir.File("share/korvant/"));
    }
}

TEST_F(LayoutTest, DocumentsFolderIsTheOneTheDesktopNames) {
    struct Case {
        const char* Name;
        const char* UserDirs;
        const char* Home;
        const char* Documents;
    };
    // The last valid line wins, comment lines do not count, and $HOME is replaced by the home
    // folder. With home "/h", "$HOME/a\"b" becomes /h/a"b/. A relative path or an unclosed quote
    // falls back to Documents under home. Without a home folder an absolute path still serves, and
    // otherwise the result is empty, which tells the caller that there is no such folder.
    const Case cases[] = {
        {"no file", "", "/h", "/h/Documents/"},
        {"under the home folder",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/h",
         "/h/Docs/"},
        {"absolute, indented, last one counts",
         "XDG_DOCUMENTS_DIR=\"/a\"\n  XDG_DOCUMENTS_DIR=\"/srv/my docs\"\n", "/h", "/srv/my docs/"},
        {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\"\n", "/h", "/h/a\"b/"},
        {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/h", "/h/"},
        {"relative: not allowed", "XDG_DOCUMENTS_DIR=\"Docs\"\n", "/h", "/h/Documents/"},
        {"unclosed quote", "XDG_DOCUMENTS_DIR=\"/x\n", "/h", "/h/Documents/"},
        {"commented out", "#XDG_DOCUMENTS_DIR=\"/x\"\n", "/h", "/h/Documents/"},
        {"no home: an absolute one serves", "XDG_DOCUMENTS_DIR=\"/x\"", nullptr, "/x/"},
        {"no home, nothing named", "XDG_DOCUMENTS_DIR=\"$HOME/x\"", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DocumentsFolder(c.UserDirs, c.Home), c.Documents);
    }
}

TEST_F(LayoutTest, MarkBesideTheProgramInstallsWithTheProgramsFolderAsShared) {
    Dir.Write("bin/KORVANT.installed", "");
    MarkShared(); // the mark beside the program comes first
    const PROGRAMLAYOUT layout = Choose(Bin);
    EXPECT_TRUE(layout.Installed);
    // The folder that holds the mark is the shared one. With both marks present, share/korvant/
    // here would mean that the wrong one was looked at first.
    EXPECT_EQ(layout.SharedFolder, Bin);
}

// The Windows rule, with the known folders as the shell would give them.
TEST_F(LayoutTest, WindowsInstallationUsesTheKnownFolders) {
    // Starts from an empty environment, which also drops the home folder set in SetUp. The flag
    // below selects the Windows rule on whatever system the test runs.
    Env = LAYOUTENV{};
    Env.WindowsFolders = true;
    // The user's name is one Shift-JIS character whose second byte, 0x5C, equals a backslash. It
    // must pass through as part of the name and not as a separator.
    Env.RoamingAppData = "C:\\Users\\\x83\x5c\\AppData\\Roaming\\";
    Env.LocalAppData = "C:\\Users\\\x83\x5c\\AppData\\Local\\";
    Env.Documents = "D:\\Docs\\";
    // Only beside the program: the share folder is not Windows's structure.
    MarkShared();
    EXPECT_FALSE(Choose(Bin).Installed);
    Dir.Write("bin/KORVANT.installed", "");
    const PROGRAMLAYOUT layout = Choose(Bin);
    EXPECT_TRUE(layout.Installed);
    EXPECT_EQ(layout.SharedFolder, Bin);
    EXPECT_EQ(layout.SettingsFolder, "C:\\Users\\\x83\x5c\\AppData\\Roaming\\KORVANT\\");
    EXPECT_EQ(layout.ProgramFolder, "C:\\Users\\\x83\x5c\\AppData\\Local\\KORVANT\\");
    EXPECT_EQ(layout.ReportFolder, "D:\\Docs\\KORVANT\\");

    // No known folder: no start, and never the Linux folders.
    Env.Documents.clear();
    // A home folder is offered again on purpose: the refusal below shows that it does not stand in
    // for the missing known folder.
    Env.Home = Home.c_str();
    PROGRAMLAYOUT refused;
    std::string message;
    EXPECT_FALSE(ChooseLayout(Bin, Env, refused, message));
    // The message has to name the folder that is missing.
    EXPECT_NE(message.find("Documents"), std::string::npos) << message;
}

TEST_F(LayoutTest, SharedFolderLiesBesideTheBinFolder) {
    EXPECT_EQ(InstalledSharedFolder("/usr/bin/"), "/usr/share/korvant/");
    // The last part of the path is exchanged, with or without a separator at the end: /opt/k/bin
    // loses "bin" and gets "share/korvant/".
    EXPECT_EQ(InstalledSharedFolder("/opt/k/bin"), "/opt/k/share/korvant/");
}

TEST_F(LayoutTest, InstalledWithoutAnyHomeFolderIsRefused) {
    Dir.Write("bin/KORVANT.installed", "");
    Env.Home = nullptr;
    // An absolute data folder alone is not enough, since the settings and report folders would
    // still have to come from the home folder.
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
    MarkShared();
    const PROGRAMLAYOUT layout = Choose(Bin);
    std::string message;
    ASSERT_TRUE(MakeLayoutFolders(layout, message)) << message;
    // .local is no folder of the layout itself but a parent made on the way to the data folder,
    // and it must be just as private.
    for (const std::string& folder :
         {layout.SettingsFolder, layout.ProgramFolder, layout.ReportFolder, Home + "/.local/"}) {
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
        // A plain function pointer; the lambdas below capture nothing and so convert to it. home
        // comes without a separator at its end.
        void (*Prepare)(const std::string& home, const std::string& elsewhere);
        const char* Told; // in the message, after the path
        // The path as the message quotes it. It ends in a separator where the folder is meant, and
        // has none where a link or a file of that name is in the way.
        const char* Path; // under home
    };
    const Case cases[] = {
        {"a symbolic link of the data folder",
         [](const std::string& home, const std::string& elsewhere) {
             mkdir((home + "/.local").c_str(), 0700);
             mkdir((home + "/.local/share").c_str(), 0700);
             // The link leads to a folder that exists and can be written, so only the check for a
             // link can stop the program from using it.
             symlink(elsewhere.c_str(), (home + "/.local/share/korvant").c_str());
         },
         "is a symbolic link", "/.local/share/korvant"},
        {"a file where the folder goes",
         [](const std::string& home, const std::string&) {
             // With .config a file, nothing can be made below it, and the message names the folder
             // that was wanted, not the file in the way.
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
             // The folder can be read and entered but not written, so its mere existence must not
             // be enough.
             mkdir((home + "/.config/korvant").c_str(), 0500);
         },
         "cannot be written", "/.config/korvant/"},
    };
    MarkShared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new home folder for each row, so that what one row prepared does not reach the next.
        TempDir home, elsewhere;
        c.Prepare(home.path().substr(0, home.path().size() - 1), elsewhere.path());
        // The pointer is good only as long as this row's home exists, so it is set anew in each
        // row before the layout is chosen.
        Env.Home = home.path().c_str();
        const PROGRAMLAYOUT layout = Choose(Bin);
        std::string message;
        EXPECT_FALSE(MakeLayoutFolders(layout, message));
        const std::string path = home.path().substr(0, home.path().size() - 1) + c.Path;
        // The quotes are part of the search, so the path must match from end to end and not merely
        // begin the same way.
        EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.Told), std::string::npos) << message;
        // Nothing was made through the link.
        EXPECT_FALSE(elsewhere.Exists("korvant")) << c.Name;
        // Gives back write permission for the removal of the folder. In a row that has no such
        // folder the call fails, and nothing depends on it.
        chmod((home.path() + ".config/korvant").c_str(), 0700);
    }
}

TEST_F(LayoutTest, InstalledProgramReadsAndWritesInTheUsersFolders) {
    MarkShared();
    if (OnWindows) // the share folder beside bin is no Windows structure
        Dir.Write("bin/KORVANT.installed", "");
    PROGRAMLAYOUT layout = Choose(Bin);
    std::string message;
    ASSERT_TRUE(MakeLayoutFolders(layout, message)) << message;
    // From here on the global path functions answer from this layout. The folders were made
    // before, as files are written into them below.
    ASSERT_TRUE(ApplyLayout(layout));
    EXPECT_EQ(std::string(ProgramFolder), layout.ProgramFolder);
    EXPECT_EQ(SettingsPath(), layout.SettingsFolder + "KORVANT.ini");
    EXPECT_EQ(DeliveredFilePath("EKORVANT.TXT"), layout.SharedFolder + "EKORVANT.TXT");
    // The delivered prefix table until the user has one of their own.
    EXPECT_EQ(PrefixTablePath(), layout.SharedFolder + "ARRL.DX");
    // The user's copy in the data folder takes precedence as soon as it exists. The path is looked
    // up anew at each call, so no restart is needed.
    TempDir::WriteFile(layout.ProgramFolder + "ARRL.DX", "JA;JA;Japan;AS\n");
    EXPECT_EQ(PrefixTablePath(), layout.ProgramFolder + "ARRL.DX");
    EXPECT_EQ(UserPrefixTablePath(), layout.ProgramFolder + "ARRL.DX");

    // The files read from the shared and the settings folders are the
    // program's own: a Cabrillo log never replaces them.
    TempDir::WriteFile(layout.SharedFolder + "EKORVANT.TXT", "help");
    EXPECT_TRUE(IsOwnFile(layout.SharedFolder + "EKORVANT.TXT", ""));
    EXPECT_TRUE(IsOwnFile(layout.SettingsFolder + "KORVANT.ini", ""));
    // What counts is the name of a file the program knows, not the folder: another file beside the
    // help text is not the program's own.
    EXPECT_FALSE(IsOwnFile(layout.SharedFolder + "notes.txt", ""));

    FakePresenter presenter;
    ScopedPresenter installed{&presenter};
    SysSet.Call = "JA1ZZZ";
    ASSERT_TRUE(SaveSettings());
    struct stat st;
    EXPECT_EQ(stat((layout.SettingsFolder + "KORVANT.ini").c_str(), &st), 0);
    // The settings go to the configuration folder only; a second copy in the data folder would be
    // a sign of mixed-up folders.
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
        // The base class has to come first, as it makes the bin and home folders used below.
        LayoutTest::SetUp();
        MarkShared();
        // Two entities, so that a count of 2 after a run tells this table from the one-line tables
        // of other tests.
        Dir.Write("share/korvant/ARRL.DX", "JA;JA;Japan;AS\nW;K,W;United States;NA\n");
        Log = Dir.File("sample.nvr");
        // The run gets a copy, and the sample in the source tree stays as it is.
        TempDir::WriteFile(Log, TempDir::ReadFile(KORVANT_SOURCE_DIR "/samples/sample.nvr"));
        // The old values must be taken down before the variables are changed, as TearDown restores
        // from this list.
        Saved("HOME");
        Saved("XDG_CONFIG_HOME");
        Saved("XDG_DATA_HOME");
        setenv("HOME", Home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        // An empty entry stands for a variable that was not set, so it is removed rather than set
        // to nothing.
        for (const auto& [name, value] : Environment)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        LayoutTest::TearDown();
    }
    void Saved(const char* name) {
        const char* value = std::getenv(name);
        Environment.emplace_back(name, value ? value : "");
    }
    // The arguments are taken by value, so the log's path can be added as the last one without
    // touching the caller's list. Bin plays the executable's folder.
    int Run(std::vector<std::string> args) {
        args.push_back(Log);
        return RunCli(args, Bin, Out, Err);
    }

    std::vector<std::pair<std::string, std::string>> Environment;
    std::string Log;
    // Both streams collect the text of successive runs in a test until they are cleared.
    std::ostringstream Out, Err;
};

TEST_F(InstalledCliTest, ReportsGoToTheDocumentsFolderWithTheInstalledPrefixTable) {
    if (OnWindows)
        GTEST_SKIP() << "an installed korvant-cli on Windows uses the user's known folders, "
                        "which a test cannot move";
    // No settings file exists yet, so the callsign comes from the command line. The work log is
    // kept so that its place can be checked below.
    ASSERT_EQ(Run({"--call", "JA1ZZZ", "--language", "en", "--keep-work-log"}), 0) << Err.str();
    // The first run has made the folder, so the file can be written now. The last run of this test
    // depends on it, as it gets no callsign.
    TempDir::WriteFile(Home + "/.config/korvant/KORVANT.ini", "[Define]\nCall=JA1ZZZ\n");
    const std::string data = Home + "/.local/share/korvant/";
    const std::string reports = Home + "/Documents/KORVANT/";
    struct stat st;
    EXPECT_EQ(stat((reports + "JA1ZZZ.sum").c_str(), &st), 0);
    EXPECT_EQ(stat((data + "BELKO.$$$").c_str(), &st), 0)
        << "the work log stays in the data folder";
    EXPECT_EQ(stat((data + "KORVANT.lock").c_str(), &st), 0);
    // Reports must appear neither in the data folder nor beside the executable.
    EXPECT_NE(stat((data + "JA1ZZZ.sum").c_str(), &st), 0);
    EXPECT_NE(stat(Dir.File("bin/JA1ZZZ.sum").c_str(), &st), 0);
    EXPECT_EQ(DxccTable.GetEntityCount(), 2); // the installed table was read
    // The run ends by saying where the reports are.
    const std::string out = Out.str();
    for (const char* line : {"Log sheet: ", "Summary sheet: ", "Analysis file: "}) {
        // The first letter of the label picks the extension: L for txt, S for sum, and the
        // remaining one is ana.
        const std::string ext = line[0] == 'L' ? "txt" : line[0] == 'S' ? "sum" : "ana";
        // The line ends on both sides make sure that the label and path fill a whole line.
        EXPECT_NE(out.find(std::string("\n") + line + reports + "JA1ZZZ." + ext + "\n"),
                  std::string::npos)
            << out;
    }
    // The sample has fewer than 200 QSOs on every band: no check list is due.
    EXPECT_EQ(out.find("Duplicate check file: "), std::string::npos) << out;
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
    // One entity is the table of the folder given; the installed table would give 2.
    EXPECT_EQ(DxccTable.GetEntityCount(), 1);
}

// Without the mark the program is portable, whatever its folder holds: its
// own settings are read there, and a folder it cannot write is told as such.
TEST_F(InstalledCliTest, PortableFolderStaysPortableWhenItCannotServe) {
    // The shared folder and its ARRL.DX remain, but without the mark they must not be used. That
    // is why the run below warns about a missing table.
    unlink(Dir.File("share/korvant/KORVANT.installed").c_str());
    Dir.Write("bin/KORVANT.ini", "[Define]\nCall=JA1ZZZ\n");
    // No ARRL.DX: its warning, and the run goes on in the folder.
    ASSERT_EQ(Run({"--language", "en"}), 0) << Err.str();
    EXPECT_NE(Err.str().find("ARRL.DX"), std::string::npos) << Err.str();
    EXPECT_TRUE(Dir.Exists("bin/JA1ZZZ.sum"));
    // A folder that cannot be written stops the run with that message (a
    // Windows folder's permission bits do not stop writing).
    if (!OnWindows) {
        // With a table in place, the folder's missing write permission is the only thing left to
        // complain about.
        Dir.Write("bin/ARRL.DX", "JA;JA;Japan;AS\n");
        AsOrdinaryUser({Dir.path()}, [&] {
            ASSERT_EQ(chmod(Bin.c_str(), 0555), 0);
            // The first run left its warning here; cleared, the text belongs to the next run
            // alone.
            Err.str("");
            // The status is kept and the permission restored before the checks, so the folder can
            // be removed again whatever they find.
            const int status = Run({"--language", "en"});
            chmod(Bin.c_str(), 0755);
            EXPECT_EQ(status, 1);
            EXPECT_NE(Err.str().find("The program folder '" + Bin + "' is not writable."),
                      std::string::npos)
                << Err.str();
        });
    }
    struct stat st;
    // Even a portable program that cannot write its folder must not turn to the home folder
    // instead.
    EXPECT_NE(stat((Home + "/.local").c_str(), &st), 0) << "no folder made in the home folder";
    EXPECT_NE(stat((Home + "/.config").c_str(), &st), 0);
}

TEST_F(InstalledCliTest, FolderThatCannotBeMadeStopsTheRun) {
    if (OnWindows)
        GTEST_SKIP() << "an installed korvant-cli on Windows uses the user's known folders, "
                        "which a test cannot move";
    // A file takes the place of the configuration folder's parent, so the settings folder cannot
    // be made. The run has to end with status 1 and name that folder.
    TempDir::WriteFile(Home + "/.config", "");
    ASSERT_EQ(Run({"--call", "JA1ZZZ", "--language", "en"}), 1);
    EXPECT_NE(Err.str().find("Cannot make the folder '" + Home + "/.config/korvant/'"),
              std::string::npos)
        << Err.str();
}

} // namespace
