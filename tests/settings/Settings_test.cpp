// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "common/Platform.h"
#include "support/FakePresenter.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

namespace {

// TEST_F needs a fixture class of this name; everything it offers comes from SettingsFixture.
class SettingsTest : public SettingsFixture {};

} // namespace

TEST_F(SettingsTest, StartValues) {
    SysSet.Continent = "EU";
    SysSet.Call = "JA1ABC";
    SysSet.CheckOver200 = 0;
    // LogFolder is a global character array outside SysSet, so it needs its own start value and
    // its own check.
    std::strcpy(LogFolder, "/x/");
    ResetSettings();
    EXPECT_EQ(SysSet.CheckOver200, 1);
    EXPECT_EQ(SysSet.Continent, "AS");
    EXPECT_EQ(SysSet.Class, "Single-Op.");
    EXPECT_EQ(SysSet.Call, "");
    EXPECT_EQ(SysSet.Equipments, "");
    EXPECT_STREQ(LogFolder, "");
}

TEST_F(SettingsTest, ProgramFolderEndsWithSeparator) {
    // The separator added is the system's own; one given is kept.
    const std::string sep(1, PathSeparator);
    SetProgramFolder("/opt/korvant");
    EXPECT_EQ(std::string(ProgramFolder), "/opt/korvant" + sep);
    // The slash given is kept even where PathSeparator is another character, which is why this
    // check names it literally.
    SetProgramFolder("/opt/korvant/");
    EXPECT_STREQ(ProgramFolder, "/opt/korvant/");
    SetProgramFolder("");
    EXPECT_EQ(std::string(ProgramFolder), "." + sep);
    // A long folder is taken whole; one that no file path could hold is
    // refused rather than cut to another folder.
    const std::string longFolder = "/" + std::string(300, 'a') + "/" + std::string(200, 'b');
    EXPECT_TRUE(SetProgramFolder(longFolder.c_str()));
    EXPECT_EQ(std::string(ProgramFolder), longFolder + sep);
    EXPECT_EQ(SettingsPath(), longFolder + sep + "KORVANT.ini");
    // MaxPathBytes - 1 characters plus the added separator make exactly MaxPathBytes, the longest
    // folder that is accepted.
    const std::string fits(MaxPathBytes - 1, 'c');
    EXPECT_TRUE(SetProgramFolder(fits.c_str()));
    EXPECT_EQ(std::string(ProgramFolder), fits + sep);
    // One more character would need MaxPathBytes + 1 with the separator. The refusal must leave
    // the earlier folder in place, as the next check shows.
    EXPECT_FALSE(SetProgramFolder((fits + "c").c_str()));
    EXPECT_EQ(std::string(ProgramFolder), fits + sep);
    // This text is as long as the refused one, but it ends with a separator already, so nothing is
    // added and it fits.
    EXPECT_TRUE(SetProgramFolder((fits + "/").c_str()));
}

TEST_F(SettingsTest, MissingFileKeepsStartValues) {
    Language = 0;
    // A missing file counts as a successful load, in contrast to one that exists but cannot be
    // read.
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(Language, 0);
    EXPECT_EQ(SysSet.Class, "Single-Op.");
    EXPECT_EQ(SysSet.CheckOver200, 1);
    EXPECT_STREQ(LogFolder, "");
    EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(SettingsTest, FirstSaveCreatesAllEightKeysInOrder) {
    EXPECT_TRUE(SaveSettings());
    EXPECT_EQ(Ini(),
              "[Language]\r\nEnglish=1\r\n"
              "[Folder]\r\nLog=\r\n"
              "[Define]\r\nCall=\r\nClass=Single-Op.\r\nName=\r\nMail=\r\nEquipments=\"\"\r\n"
              "[Options]\r\nCheckOver200=1\r\n");
    // The hourglass was shown while the file was written.
    EXPECT_EQ(Cursor.History, (std::vector<int16_t>{crHourGlass, crDefault}));

    // Proves that an empty value in the file overwrites the one in memory, unlike a missing key.
    SysSet.Equipments = "stale";
    LoadSettings();
    EXPECT_EQ(SysSet.Equipments, ""); // an empty description reads back empty
}

// Each stored value differs from its start value, so none of the checks can pass by way of
// ResetSettings alone. The description mixes line breaks, a tab, a backslash and quotes, which
// have to fit on one line of the file.
TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
    Language = 0;
    // Here too a second byte, 5C, equals the backslash code, this time in a value stored without
    // enclosing quotes.
    std::strcpy(LogFolder, "/home/ja1abc/\x83\x5C\x83\x74\x83\x67/");
    SysSet.Call = "JA1ABC";
    SysSet.Class = "Multi-Op.";
    SysSet.Name = "\x8E\x52\x93\x63 \x91\xBE\x98\x59";
    SysSet.Mail = "ja1abc@example.jp";
    // 95 5C: a character whose second byte is the backslash code.
    SysSet.Equipments = "IC-7300 \x95\x5C 100W\r\n\tDipole \\ 10m\r\n\"GP\"";
    SysSet.CheckOver200 = 0;
    SysSet.Continent = "EU";
    SysSet.Age = "45";
    ASSERT_TRUE(SaveSettings());

    const SYSSET saved = SysSet;
    const std::string log = LogFolder;
    // ResetSettings is not relied on for Language; the 1 makes sure that the 0 expected below was
    // read from the file.
    Language = 1;
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(Language, 0);
    EXPECT_EQ(LogFolder, log);
    EXPECT_EQ(SysSet.Call, saved.Call);
    EXPECT_EQ(SysSet.Class, saved.Class);
    EXPECT_EQ(SysSet.Name, saved.Name);
    EXPECT_EQ(SysSet.Mail, saved.Mail);
    EXPECT_EQ(SysSet.Equipments, saved.Equipments);
    EXPECT_EQ(SysSet.CheckOver200, 0);
    // Never stored: every start begins with these.
    EXPECT_EQ(SysSet.Continent, "AS");
    EXPECT_EQ(SysSet.Age, "");
}

TEST_F(SettingsTest, DescriptionEnclosedInQuotesSurvives) {
    SysSet.Equipments = "\"FT-991A\"";
    ASSERT_TRUE(SaveSettings());
    // Emptied first, so the text compared can come only from the file.
    SysSet.Equipments.clear();
    LoadSettings();
    EXPECT_EQ(SysSet.Equipments, "\"FT-991A\"");
}

// Mixes present, missing and unusable entries. Name and Class have no key and keep what memory
// holds, and CheckOver200 ends up as 1 in spite of the junk text.
TEST_F(SettingsTest, LoadReadsWhatIsThereAndKeepsTheRest) {
    Dir.Write("KORVANT.ini", "[language]\nenglish=5\n"
                             "[Folder]\nLog=" +
                                 std::string(300, 'f') +
                                 "\n"
                                 "[Define]\nCall=JA1ABC\nEquipments=no quotes\\tTAB\n"
                                 "[Options]\nCheckOver200=junk\n");
    Language = 0;
    SysSet.Name = "kept";
    LoadSettings();
    EXPECT_EQ(Language, 5);                                   // any value but 0 means English
    EXPECT_EQ(std::string(LogFolder), std::string(300, 'f')); // whole, not cut
    EXPECT_EQ(SysSet.Call, "JA1ABC");
    EXPECT_EQ(SysSet.Name, "kept");
    EXPECT_EQ(SysSet.Class, "Single-Op.");
    EXPECT_EQ(SysSet.Equipments, "no quotes\tTAB");
    EXPECT_EQ(SysSet.CheckOver200, 1);
}

// Comments and unknown keys survive a save, and the sections keep their order. Call is replaced
// where it stands, while Class to Equipments follow Remark at the end of [Define].
TEST_F(SettingsTest, SaveKeepsForeignLinesOfAnExistingFile) {
    Dir.Write("KORVANT.ini", "; hand-written\r\n[Define]\r\nCall=OLD\r\nRemark=mine\r\n"
                             "[Language]\r\nEnglish=0\r\n");
    SysSet.Call = "JA1ABC";
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Ini(), "; hand-written\r\n[Define]\r\nCall=JA1ABC\r\nRemark=mine\r\n"
                     "Class=Single-Op.\r\nName=\r\nMail=\r\nEquipments=\"\"\r\n"
                     "[Language]\r\nEnglish=1\r\n"
                     "[Folder]\r\nLog=\r\n"
                     "[Options]\r\nCheckOver200=1\r\n");
}

// A failed save must leave both sides alone: the bytes of the file and the values in memory, so
// the user's input is still there.
TEST_F(SettingsTest, ReadOnlyFileFailsOnceAndChangesNothing) {
    const std::string before = "[Language]\r\nEnglish=1\r\n[Define]\r\nCall=OLD\r\n";
    Dir.Write("KORVANT.ini", before);
    ASSERT_EQ(chmod(Dir.File("KORVANT.ini").c_str(), 0444), 0);
    SysSet.Call = "JA1ABC";
    std::strcpy(LogFolder, "/logs/");

    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        // Clearing here makes the size check mean one box per failed save, not one per test.
        Presenter.Boxes.clear();
        EXPECT_FALSE(SaveSettings());
        ASSERT_EQ(Presenter.Boxes.size(), 1u);
        EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Error);
        EXPECT_EQ(Presenter.Boxes[0].Text,
                  language ? "Cannot update KORVANT.INI" : "KORVANT.INIを更新できません.");
        EXPECT_EQ(Ini(), before);
        EXPECT_EQ(SysSet.Call, "JA1ABC");
        EXPECT_STREQ(LogFolder, "/logs/");
    }
    EXPECT_EQ(Cursor.Current, crDefault);
}

TEST_F(SettingsTest, ReadOnlyFolderFails) {
    if (OnWindows)
        GTEST_SKIP() << "Windows files and folders carry no POSIX permission bits";
    // The superuser is not held back by permission bits, so the body has to run as an ordinary
    // user for the 0555 to have an effect. A failed ASSERT inside leaves only the lambda, not the
    // test.
    AsOrdinaryUser({Dir.path()}, [&] {
        ASSERT_EQ(chmod(Dir.path().c_str(), 0555), 0);
        EXPECT_FALSE(SaveSettings());
        EXPECT_EQ(Presenter.Boxes.size(), 1u);
    });
    EXPECT_FALSE(Dir.Exists("KORVANT.ini"));
}

// Takes a FIFO and then a folder in place of the settings file. Both must make the load fail with
// a warning that gives the reason, in contrast to a missing file, which is accepted silently.
TEST_F(SettingsTest, FileThatCannotBeReadIsToldAndChangesNothing) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    ASSERT_EQ(mkfifo(Dir.File("KORVANT.ini").c_str(), 0644), 0);
    struct Row {
        int32_t language;
        const char* text;
    } rows[] = {
        {1, "Cannot read KORVANT.INI: it is not a regular file.\r\n"
            "The settings keep their start values."},
        {0, "KORVANT.INIを読めません: 通常のファイルではありません.\r\n設定は初期値のままです."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        Language = row.language;
        Presenter.Boxes.clear();
        EXPECT_FALSE(LoadSettings()); // a FIFO without a writer: refused, not waited on
        ASSERT_EQ(Presenter.Boxes.size(), 1u);
        EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_EQ(Presenter.Boxes[0].Text, row.text);
        // The language must survive the failed load, as the message was chosen by it.
        EXPECT_EQ(Language, row.language);
        EXPECT_EQ(SysSet.Call, "");
    }
    // Nor is it replaced at close.
    SysSet.Call = "JA1ABC";
    EXPECT_FALSE(SaveSettings());
    struct stat st;
    // lstat looks at the entry itself, so the check shows that the save put no regular file in
    // place of the FIFO.
    ASSERT_EQ(lstat(Dir.File("KORVANT.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // The name must be free first, since mkdir fails on an existing entry.
    ASSERT_EQ(unlink(Dir.File("KORVANT.ini").c_str()), 0);
    ASSERT_EQ(mkdir(Dir.File("KORVANT.ini").c_str(), 0755), 0);
    Language = 1;
    // Removes what the earlier calls recorded, so the single box expected is from this load.
    Presenter.Boxes.clear();
    EXPECT_FALSE(LoadSettings());
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Text,
              "Cannot read KORVANT.INI: it is a folder.\r\nThe settings keep their start values.");
}

TEST_F(SettingsTest, SettingsThroughASymbolicLinkAreNotWritten) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    Dir.Write("elsewhere.ini", "[Define]\r\nCall=OLD\r\n");
    // KORVANT.ini becomes a link to a readable file with valid settings, so the refusal can be due
    // only to the link.
    ASSERT_EQ(symlink(Dir.File("elsewhere.ini").c_str(), Dir.File("KORVANT.ini").c_str()), 0);
    EXPECT_FALSE(LoadSettings());
    // The OLD of the linked file must not get into the settings.
    EXPECT_EQ(SysSet.Call, "");
    SysSet.Call = "JA1ABC";
    Presenter.Boxes.clear();
    EXPECT_FALSE(SaveSettings());
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Text, "Cannot update KORVANT.INI");
    // The target of the link has to stay as it was, not only the link.
    EXPECT_EQ(Dir.Read("elsewhere.ini"), "[Define]\r\nCall=OLD\r\n");
}

// A program folder and a log folder far longer than 128 bytes: the settings
// file is written there and read back, the log folder whole.
TEST_F(SettingsTest, LongFoldersWork) {
    if (OnWindows)
        GTEST_SKIP() << "the test makes its folders with the C run-time, which stops at 260 "
                        "characters on Windows (WindowsFiles_win.cpp runs a deep folder there)";
    std::string deep = Dir.path();
    // Each level adds 61 characters, so from a shorter start the path ends with 600 to 660. As in
    // any such loop, the folders are made from the top down.
    while (deep.size() < 600) {
        deep += std::string(60, 'd') + "/";
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    ASSERT_TRUE(SetProgramFolder(deep.c_str()));
    // This folder is never created, because only its text is saved and loaded. It adds 101
    // characters, at most 761 in all, and LogFolder must hold them plus the closing null.
    const std::string logFolder = deep + std::string(100, 'l') + "/";
    std::strcpy(LogFolder, logFolder.c_str());
    SysSet.Call = "JA1ABC";
    ASSERT_TRUE(SaveSettings());
    // Dir.Read takes a name relative to the test folder, so that part of the path is cut off
    // first.
    EXPECT_NE(
        Dir.Read(deep.substr(Dir.path().size()) + "KORVANT.ini").find("Log=" + logFolder + "\r\n"),
        std::string::npos);

    // The reset empties LogFolder but must leave ProgramFolder alone, or the load would look for
    // the file elsewhere.
    ResetSettings();
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(std::string(LogFolder), logFolder);
    EXPECT_EQ(SysSet.Call, "JA1ABC");
    EXPECT_TRUE(Presenter.Boxes.empty());
}

namespace {

// Counts how often the file of the given name in a folder is opened, from the
// kernel's notes of the folder.
class OpenCounter {
  public:
    // Notes start with the watch, so opens made before construction are not seen. IN_NONBLOCK
    // makes read return -1 once the queue is empty, which ends the loop in Take; a blocking
    // descriptor would hang there.
    explicit OpenCounter(const std::string& folder) : Fd(inotify_init1(IN_NONBLOCK)) {
        EXPECT_GE(Fd, 0);
        EXPECT_GE(inotify_add_watch(Fd, folder.c_str(), IN_OPEN), 0);
    }
    // Closing the descriptor also ends its watch on the folder.
    ~OpenCounter() { close(Fd); }
    // Drains the queue and returns how many of the notes carry the given name. Notes once read are
    // gone, so each call covers only the time since the one before.
    int Take(const std::string& name) {
        int count = 0;
        // The bytes are read through inotify_event pointers, so the buffer needs the alignment of
        // that type.
        alignas(inotify_event) char buffer[65536];
        ssize_t n;
        while ((n = read(Fd, buffer, sizeof buffer)) > 0) {
            // One read can deliver several notes back to back, so the buffer is walked up to the n
            // bytes received.
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // A note about the watched folder itself has len 0 and no name, so the length is
                // tested before the name is read.
                if (event->len > 0 && name == event->name)
                    ++count;
                // The name field varies in size and len includes its padding. With a 16-byte
                // header and len 16, the next note starts 32 bytes on.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

  private:
    int Fd;
};

} // namespace

// The settings file is read once for a load and once for a save, however many
// keys there are and however large it is.
TEST_F(SettingsTest, EachLoadAndSaveReadsTheFileOnce) {
    if (OnWindows)
        GTEST_SKIP() << "the test counts the opens of the file with inotify, which Windows has not";
    std::string text = "[Language]\r\nEnglish=1\r\n[Define]\r\nCall=JA1ABC\r\n";
    // Two thousand foreign sections make the file large and must all be passed over by the load
    // and kept by the save.
    for (int i = 0; i < 2000; ++i)
        text += "[Other" + std::to_string(i) + "]\r\nKey=" + std::to_string(i) + "\r\n";
    Dir.Write("KORVANT.ini", text);
    // Created after the file is written, so that the write above is not counted.
    OpenCounter opens(Dir.path());
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(SysSet.Call, "JA1ABC");
    EXPECT_EQ(opens.Take("KORVANT.ini"), 1);
    SysSet.Name = "Taro";
    EXPECT_TRUE(SaveSettings());
    // Taken before Ini(), which opens the file as well.
    EXPECT_EQ(opens.Take("KORVANT.ini"), 1);
    const std::string saved = Ini();
    // rfind with position 0 can match only at the start, so this is a test for a prefix. The
    // missing [Define] keys must stand before [Other0], inside their own section.
    EXPECT_EQ(saved.rfind("[Language]\r\nEnglish=1\r\n[Define]\r\nCall=JA1ABC\r\n"
                          "Class=Single-Op.\r\nName=Taro\r\nMail=\r\nEquipments=\"\"\r\n"
                          "[Other0]\r\nKey=0\r\n",
                          0),
              0u);
    // The two sections the file lacked are added after the last foreign one.
    const std::string end = "[Other1999]\r\nKey=1999\r\n[Folder]\r\nLog=\r\n"
                            "[Options]\r\nCheckOver200=1\r\n";
    EXPECT_EQ(saved.substr(saved.size() - end.size()), end);
}
