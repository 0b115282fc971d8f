// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/MsgBox.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

namespace {

// Drives the message box functions through a fake presenter that records each box and hands back
// prepared answers. The global Language picks captions and wording, so the fixture saves it before
// a test and restores it afterwards. The tests of ReportUpdateFailure also set errno and file
// permissions, because its wording depends on why the update failed.
class MsgBoxTest : public ::testing::Test {
  protected:
    void SetUp() override { SavedLanguage = Language; }
    void TearDown() override { Language = SavedLanguage; }

    FakePresenter Presenter;
    // Must stay below Presenter: members are destroyed in reverse order, so this scope ends while
    // the presenter it points to still exists.
    ScopedPresenter Installed{&Presenter};
    int32_t SavedLanguage = 0;
};

} // namespace

TEST_F(MsgBoxTest, CaptionsFollowLanguage) {
    struct Row {
        int32_t language;
        const char* error;
        // Language 5 shows that a value other than 1 can also give the English captions; 0 gives
        // the Japanese ones.
        const char* warning;
    } rows[] = {{1, "Error", "Warning"}, {5, "Error", "Warning"}, {0, "ｴﾗｰ", "警告"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        Language = row.language;
        // Emptied for each language, so that the indexes 0 to 3 below are this row's boxes.
        Presenter.Boxes.clear();
        ErrorBox("e %d", 1);
        WarningBox("w");
        YesNoBox("q");
        YesNoCancelBox("c");
        ASSERT_EQ(Presenter.Boxes.size(), 4u);
        EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Error);
        EXPECT_EQ(Presenter.Boxes[0].Caption, row.error);
        EXPECT_EQ(Presenter.Boxes[0].Text, "e 1");
        EXPECT_EQ(Presenter.Boxes[1].Kind, BoxKind::Warning);
        EXPECT_EQ(Presenter.Boxes[1].Caption, row.warning);
        EXPECT_EQ(Presenter.Boxes[2].Kind, BoxKind::YesNo);
        // Questions carry the program's name as caption in each of the languages tried.
        EXPECT_EQ(Presenter.Boxes[2].Caption, "KORVANT");
        EXPECT_EQ(Presenter.Boxes[3].Kind, BoxKind::YesNoCancel);
        EXPECT_EQ(Presenter.Boxes[3].Caption, "KORVANT");
    }
}

TEST_F(MsgBoxTest, TextIsPassedAsBytes) {
    // A Shift-JIS text (and a path) is not converted on the way.
    ErrorBox("%s", "\x93\xFA\x96\x7B /tmp/\x83\x5C.nvr");
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    // The pair 83 5C ends in the byte that is a backslash in ASCII, so code that took single bytes
    // for separators or escapes would damage the text here.
    EXPECT_EQ(Presenter.Boxes[0].Text, "\x93\xFA\x96\x7B /tmp/\x83\x5C.nvr");
}

TEST_F(MsgBoxTest, AnswersComeFromThePresenter) {
    Presenter.Answer(BoxResult::No);
    Presenter.Answer(BoxResult::Cancel);
    EXPECT_EQ(YesNoBox("q"), BoxResult::No);
    EXPECT_EQ(YesNoCancelBox("q"), BoxResult::Cancel);
    // Both prepared answers are used up by now, and the fake then answers Yes.
    EXPECT_EQ(YesNoBox("q"), BoxResult::Yes);
}

TEST_F(MsgBoxTest, SecondBoxWhileOneIsUpIsRefused) {
    // Both start as Yes, which a refused question does not return, so the checks below prove that
    // the nested calls set them.
    BoxResult yesNo = BoxResult::Yes;
    BoxResult yesNoCancel = BoxResult::Yes;
    Presenter.WhileShowing = [&] {
        Presenter.WhileShowing = nullptr;
        ErrorBox("nested error");
        WarningBox("nested warning");
        yesNo = YesNoBox("nested question");
        yesNoCancel = YesNoCancelBox("nested question");
    };
    WarningBox("first");
    // The nested error and warning are dropped without reaching the presenter, and the nested
    // questions get the declining answer of their kind: No, or Cancel where there is one.
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Text, "first");
    EXPECT_EQ(yesNo, BoxResult::No);
    EXPECT_EQ(yesNoCancel, BoxResult::Cancel);

    // The guard is down again once the box has closed.
    ErrorBox("after");
    EXPECT_EQ(Presenter.Boxes.size(), 2u);
}

TEST_F(MsgBoxTest, WithoutPresenterQuestionsAreRefused) {
    // Replaces the fixture's presenter for this test; the empty list at the end shows that no box
    // went to it.
    ScopedPresenter none(nullptr);
    ErrorBox("nothing");
    EXPECT_EQ(YesNoBox("q"), BoxResult::No);
    EXPECT_EQ(YesNoCancelBox("q"), BoxResult::Cancel);
    EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(MsgBoxTest, LongMessageIsCutTo1023Bytes) {
    std::string longText(2000, 'a');
    ErrorBox("%s", longText.c_str());
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Text, std::string(1023, 'a'));

    // A double-byte character that would straddle the limit is left out whole.
    std::string kanji = std::string(1022, 'a') + "\x8A\xBF" + "tail";
    ErrorBox("%s", kanji.c_str());
    ASSERT_EQ(Presenter.Boxes.size(), 2u);
    // The lead byte 8A would be byte 1023 and its trail byte BF byte 1024. A plain cut at the
    // limit would leave half a character, so the text ends after 1022 bytes.
    EXPECT_EQ(Presenter.Boxes[1].Text, std::string(1022, 'a'));
}

TEST_F(MsgBoxTest, ReportUpdateFailureWording) {
    TempDir dir;
    dir.Write("ro.nvr", "x");
    dir.Write("rw.nvr", "x");
    const std::string ro = dir.File("ro.nvr");
    const std::string rw = dir.File("rw.nvr");
    const std::string missing = dir.File("missing.nvr");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    EXPECT_TRUE(IsReadOnlyFile(ro.c_str()));
    EXPECT_FALSE(IsReadOnlyFile(rw.c_str()));
    // A missing file does not count as read-only, which is why it gets the general wording below.
    EXPECT_FALSE(IsReadOnlyFile(missing.c_str()));

    Language = 1;
    ReportUpdateFailure(ro.c_str());
    Language = 0;
    ReportUpdateFailure(ro.c_str());
    // Two languages with two files each add four boxes to the two above, six in all.
    for (int32_t language : {0, 1}) {
        Language = language;
        ReportUpdateFailure(rw.c_str());
        ReportUpdateFailure(missing.c_str());
    }
    ASSERT_EQ(Presenter.Boxes.size(), 6u);
    EXPECT_EQ(Presenter.Boxes[0].Caption, "Error");
    EXPECT_EQ(Presenter.Boxes[0].Text, "'" + ro + "' is read-only (fail to update).");
    EXPECT_EQ(Presenter.Boxes[1].Caption, "ｴﾗｰ");
    EXPECT_EQ(Presenter.Boxes[1].Text,
              "'" + ro + "'が 読み取り専用 に設定されているため更新に失敗しました.");
    // The general wording is English in both languages: boxes 2 and 3 were made with Language 0,
    // boxes 4 and 5 with Language 1.
    EXPECT_EQ(Presenter.Boxes[2].Text, "Could not update '" + rw + "'");
    EXPECT_EQ(Presenter.Boxes[3].Text, "Could not update '" + missing + "'");
    EXPECT_EQ(Presenter.Boxes[4].Text, "Could not update '" + rw + "'");
    EXPECT_EQ(Presenter.Boxes[5].Text, "Could not update '" + missing + "'");
}

TEST_F(MsgBoxTest, ReportUpdateFailureNamesATooLongName) {
    TempDir dir;
    // Longer than any file system of the machine takes for one name.
    const std::string tooLong = dir.File(std::string(300, 'L') + ".txt");
    Language = 1;
    // With errno cleared, the reason can only come from the path itself, whose last name has 304
    // characters.
    errno = 0;
    ReportUpdateFailure(tooLong.c_str());
    Language = 0;
    ReportUpdateFailure(tooLong.c_str());
    // A name that is fine for the file system but was refused for being too
    // long on the way (a temporary name beside it): the caller's errno tells.
    const std::string fine = dir.File("JA1ZZZ.log");
    Language = 1;
    // Set directly before the call, since other library calls in between could change errno. The
    // name itself is short, so only errno gives the reason.
    errno = ENAMETOOLONG;
    ReportUpdateFailure(fine.c_str());
    ASSERT_EQ(Presenter.Boxes.size(), 3u);
    EXPECT_EQ(Presenter.Boxes[0].Text,
              "'" + tooLong + "' is a name too long for the file system (fail to update).");
    EXPECT_EQ(Presenter.Boxes[1].Text,
              "'" + tooLong + "'は ファイル名が長すぎる ため更新に失敗しました.");
    EXPECT_EQ(Presenter.Boxes[2].Text,
              "'" + fine + "' is a name too long for the file system (fail to update).");
}

TEST_F(MsgBoxTest, FolderThatCannotBeWrittenInto) {
    if (OnWindows)
        GTEST_SKIP() << "a folder's permission bits do not stop writing on Windows";
    TempDir dir;
    const std::string folder = dir.File("locked/");
    // Mode 0555 lets the folder be listed and entered, but no file can be made in it by an
    // ordinary user.
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    EXPECT_FALSE(IsWritableFolder(folder.c_str()));
    EXPECT_TRUE(IsWritableFolder(dir.path().c_str()));
    EXPECT_FALSE(IsWritableFolder(dir.File("missing/").c_str()));
    dir.Write("file", "x");
    // A plain file is no folder to write into, even when the file itself can be written.
    EXPECT_FALSE(IsWritableFolder(dir.File("file").c_str()));

    // A file that could not be made in such a folder.
    const std::string report = folder + "JA1ZZZ.txt";
    for (int32_t language : {1, 0}) {
        Language = language;
        // Set again in each pass, because the calls of the pass before may have changed it.
        errno = EACCES;
        ReportUpdateFailure(report.c_str());
        ReportFolderNotWritable(folder.c_str());
    }
    // The same failure in a folder that can be written into keeps its wording.
    Language = 1;
    errno = EACCES;
    ReportUpdateFailure(dir.File("JA1ZZZ.txt").c_str());
    // Two boxes for each language, English first, and then the one for the writable folder. That
    // last box shows that EACCES alone does not bring the folder wording: the folder must really
    // refuse writing.
    ASSERT_EQ(Presenter.Boxes.size(), 5u);
    EXPECT_EQ(Presenter.Boxes[0].Text,
              "Could not update '" + report + "': its folder is not writable.");
    EXPECT_EQ(Presenter.Boxes[1].Text, "The program folder '" + folder + "' is not writable.");
    EXPECT_EQ(Presenter.Boxes[2].Text,
              "'" + report + "'のフォルダに 書き込みできない ため更新に失敗しました.");
    EXPECT_EQ(Presenter.Boxes[3].Text, "プログラムフォルダ'" + folder + "'に 書き込みできません.");
    EXPECT_EQ(Presenter.Boxes[4].Text, "Could not update '" + dir.File("JA1ZZZ.txt") + "'");
}
