/*
 * Checks the settings in memory and in KORVANT.ini: start values, the program folder, and loading
 * and saving with or without an existing file. The tests set the globals SysSet, Language and
 * LogFolder directly, call LoadSettings or SaveSettings, and then compare the globals or the exact
 * bytes that Ini() returns. A load lays the values found over those in memory, so a test that
 * wants to prove one first moves the globals to something else. A failed save returns false and
 * leaves its message in Presenter.Boxes, while Cursor records the pointer changes.
 */
#include "settings/Settings.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FakePresenter.h"
#include "support/TempDir.h"
#include "SettingsFixture.h"

namespace {

class SettingsTest : public SettingsFixture {};

} // namespace

// The fields are first set to other values, so the checks hold only if ResetSettings really writes
// them. LogFolder lies outside SysSet and is reset as well.
TEST_F(SettingsTest, StartValues) {
    SysSet.Continent = "EU";
    SysSet.Call = "JA1ABC";
    SysSet.CheckOver200 = 0;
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
    SetProgramFolder("/opt/korvant");
    EXPECT_STREQ(ProgramFolder, "/opt/korvant/");
    SetProgramFolder("/opt/korvant/");
    EXPECT_STREQ(ProgramFolder, "/opt/korvant/");
    // An empty folder stands for the current one, written "./" so that a file name can be appended
    // directly.
    SetProgramFolder("");
    EXPECT_STREQ(ProgramFolder, "./");
    // The 301 characters given come out as 128 with the separator in the last place, index 127.
    std::string longFolder = "/" + std::string(300, 'a');
    SetProgramFolder(longFolder.c_str());
    EXPECT_EQ(std::strlen(ProgramFolder), 128u);
    EXPECT_EQ(ProgramFolder[127], '/');
    EXPECT_EQ(SettingsPath(), std::string(ProgramFolder) + "KORVANT.ini");
}

// A missing file is the normal first start: no box appears, and Language keeps the 0 set here.
TEST_F(SettingsTest, MissingFileKeepsStartValues) {
    Language = 0;
    LoadSettings();
    EXPECT_EQ(Language, 0);
    EXPECT_EQ(SysSet.Class, "Single-Op.");
    EXPECT_EQ(SysSet.CheckOver200, 1);
    EXPECT_STREQ(LogFolder, "");
    EXPECT_TRUE(Presenter.Boxes.empty());
}

// A first save writes every key, even those with empty values. The description is enclosed in
// quotes, so an empty one appears as "".
TEST_F(SettingsTest, FirstSaveCreatesAllEightKeysInOrder) {
    EXPECT_TRUE(SaveSettings());
    EXPECT_EQ(Ini(),
              "[Language]\r\nEnglish=1\r\n"
              "[Folder]\r\nLog=\r\n"
              "[Define]\r\nCall=\r\nClass=Single-Op.\r\nName=\r\nMail=\r\nEquipments=\"\"\r\n"
              "[Options]\r\nCheckOver200=1\r\n");
    // The hourglass was shown while the file was written.
    EXPECT_EQ(Cursor.History, (std::vector<int16_t>{crHourGlass, crDefault}));

    SysSet.Equipments = "stale";
    LoadSettings();
    EXPECT_EQ(SysSet.Equipments, ""); // an empty description reads back empty
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
    Language = 0;
    // The pair 83 5C has the backslash code as its second byte, so the folder must pass through
    // without being treated as an escape.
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

    // Both are copies, so the reset below cannot alter what the loaded values are compared with.
    const SYSSET saved = SysSet;
    const std::string log = LogFolder;
    // Language is set to the opposite of the saved 0, so that 0 can come only from the file.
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
    // The quotes belong to the text here and must not be lost along with the pair the file puts
    // around every description.
    SysSet.Equipments = "\"FT-991A\"";
    ASSERT_TRUE(SaveSettings());
    SysSet.Equipments.clear();
    LoadSettings();
    EXPECT_EQ(SysSet.Equipments, "\"FT-991A\"");
}

TEST_F(SettingsTest, LoadReadsWhatIsThereAndKeepsTheRest) {
    // Section and key names match in any case, and a description without quotes still has its \t
    // turned into a tab.
    Dir.Write("KORVANT.ini", "[language]\nenglish=5\n"
                             "[Folder]\nLog=" +
                                 std::string(300, 'f') +
                                 "\n"
                                 "[Define]\nCall=JA1ABC\nEquipments=no quotes\\tTAB\n"
                                 "[Options]\nCheckOver200=junk\n");
    Language = 0;
    SysSet.Name = "kept";
    LoadSettings();
    EXPECT_EQ(Language, 5); // any value but 0 means English
    EXPECT_EQ(std::string(LogFolder), std::string(255, 'f'));
    EXPECT_EQ(SysSet.Call, "JA1ABC");
    EXPECT_EQ(SysSet.Name, "kept");
    EXPECT_EQ(SysSet.Class, "Single-Op.");
    EXPECT_EQ(SysSet.Equipments, "no quotes\tTAB");
    EXPECT_EQ(SysSet.CheckOver200, 1);
}

// An existing key changes in place. Keys missing from [Define] go after its last line, here
// Remark, and missing sections go to the end of the file.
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

TEST_F(SettingsTest, ReadOnlyFileFailsOnceAndChangesNothing) {
    const std::string before = "[Language]\r\nEnglish=1\r\n[Define]\r\nCall=OLD\r\n";
    Dir.Write("KORVANT.ini", before);
    ASSERT_EQ(chmod(Dir.File("KORVANT.ini").c_str(), 0444), 0);
    SysSet.Call = "JA1ABC";
    std::strcpy(LogFolder, "/logs/");

    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        // The boxes are emptied for each language, so the count of 1 belongs to a single save.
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
    // The hourglass must also go away when the save fails.
    EXPECT_EQ(Cursor.Current, crDefault);
}

TEST_F(SettingsTest, ReadOnlyFolderFails) {
    // Permission bits do not stop the superuser, so the save would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    ASSERT_EQ(chmod(Dir.path().c_str(), 0555), 0);
    EXPECT_FALSE(SaveSettings());
    EXPECT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_FALSE(Dir.Exists("KORVANT.ini"));
}
