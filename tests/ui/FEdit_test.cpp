// SPDX-License-Identifier: GPL-3.0-or-later
// The report viewer: loading a Shift-JIS report, Find Next, Save As, the
// close query, the Edit menu's enabling and the hand-over to the text editor.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"
#include "ui/FEdit.h"
#include "ui/Launcher.h"
#include "ui/Sjis.h"
#include "ui/WindowTest.h"

using namespace Qt::Literals::StringLiterals;

// Readable QString values in failure messages (this file only).
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A summary sheet as the report writer leaves it: Shift-JIS, CR LF.
const std::string SummaryBytes = "BELKO RTTY Contest Summary Sheet\r\n"
                                 "Callsign: JA1XYZ\r\n"
                                 "\x91\x8d\x93\xbe\x93\x5f 1234\r\n"
                                 "\r\n"
                                 "End\r\n";

// Stands in for the system's program starter: nothing is launched, and the calls are kept in the
// order they come. Both entry points end in OpenDocument, so a test can look at Documents without
// caring whether the file was opened directly or handed to a named program.
class RecordingStarter : public IProgramStarter {
  public:
    // A program started counts as its last argument opened (the file given
    // to Notepad), and is remembered by its name.
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override {
        // Recorded before the document, and even when there are no arguments; in that case
        // Documents stays as it was and the start still counts as a success.
        Programs.push_back(program);
        return args.empty() || OpenDocument(args.back());
    }
    bool OpenDocument(const std::string& path) override {
        Documents.push_back(path);
        // The hook is optional, and calling an empty std::function would throw. It runs inside the
        // call, so it sees the disk exactly as it is when the editor is started.
        if (OnOpen)
            OnOpen(path);
        return true;
    }
    std::vector<std::string> Programs;
    std::vector<std::string> Documents;
    std::function<void(const std::string&)> OnOpen;
};

// Each test gets a fresh fixture, and with it its own folder, message box list and starter; only
// Language is shared by the whole process. The usual path is OpenSummary, then Edit if the text
// must count as modified, then a menu handler called directly, then checks on Boxes, Starter and
// the files in Dir.
class FileEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Language is a global: it is saved before being set to 1 (English) and put back in
        // TearDown, so a test that switches to Japanese does not affect the next one.
        SavedLanguage = Language;
        Language = 1;
        Dir.Write("JA1XYZ.sum", SummaryBytes);
    }
    void TearDown() override { Language = SavedLanguage; }

    // A viewer showing the summary sheet.
    std::unique_ptr<TFileEdit> OpenSummary() {
        auto viewer = std::make_unique<TFileEdit>(nullptr, &Starter);
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns something. After a failed load the viewer is still handed back, so
        // the caller's own checks fail too.
        EXPECT_TRUE(viewer->OpenFile(Dir.File("JA1XYZ.sum")));
        return viewer;
    }
    static void Edit(TFileEdit& viewer, const QString& text) {
        // A cursor made from the document stands at position 0, whatever the editor's own caret
        // does. The text therefore lands in front of the report: "EDIT " gives "EDIT BELKO RTTY
        // ...". The insertion marks the document modified, which is what the close query depends
        // on.
        QTextCursor cursor(viewer.Editor()->document());
        cursor.insertText(text);
    }
    // Gives start and length, not start and end. Positions count characters of the decoded text,
    // with one for each line break, so they are not byte offsets in the file. A bare caret has
    // length 0.
    static std::pair<int, int> Selection(const TFileEdit& viewer) {
        const QTextCursor c = viewer.Editor()->textCursor();
        return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    }

    TempDir Dir;
    FakePresenter Boxes;
    // Takes the address of Boxes, so it has to be declared after it; members are destroyed in
    // reverse order, and the presenter is thus released while Boxes still exists.
    ScopedPresenter Installed{&Boxes};
    RecordingStarter Starter;
    int32_t SavedLanguage = 0;
};

TEST_F(FileEditTest, OpenFileShowsTheDecodedReport) {
    auto viewer = OpenSummary();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QString::fromStdString(Dir.File("JA1XYZ.sum")));
    EXPECT_EQ(viewer->GetFilePath(), Dir.File("JA1XYZ.sum"));
    // Each CR LF has become a single line feed and the six Shift-JIS bytes three characters.
    EXPECT_EQ(viewer->Editor()->toPlainText(),
              u"BELKO RTTY Contest Summary Sheet\nCallsign: JA1XYZ\n総得点 1234\n\nEnd\n"_s);
    // Filling the editor must not count as an edit, or closing an untouched report would ask to
    // overwrite it.
    EXPECT_FALSE(viewer->Editor()->document()->isModified());
    EXPECT_TRUE(viewer->Editor()->font().fixedPitch());
    EXPECT_TRUE(Boxes.Boxes.empty());
    // The folder of the report is shown under the text.
    EXPECT_EQ(viewer->GetFolderLabel()->text(), u"Folder: "_s + FromPath(Dir.path()));
}

TEST_F(FileEditTest, OpenFileOfAMissingReportShowsAnErrorAndNoWindow) {
    TFileEdit viewer(nullptr, &Starter);
    EXPECT_FALSE(viewer.OpenFile(Dir.File("JA1XYZ.ana")));
    EXPECT_FALSE(viewer.isVisible());
    // The path is taken over only from a load that worked; a failed one leaves it empty.
    EXPECT_TRUE(viewer.GetFilePath().empty());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_NE(Boxes.Boxes[0].Text.find(Dir.File("JA1XYZ.ana")), std::string::npos);
}

TEST_F(FileEditTest, CaptionsFollowTheLanguage) {
    auto english = OpenSummary();
    EXPECT_EQ(english->KF->title(), u"&File"_s);
    EXPECT_EQ(english->KEC->text(), u"Cu&T"_s);
    EXPECT_EQ(english->KFX->text(), u"Exit(&X)"_s);
    // Changed before the second viewer is built, with no further call in between: the constructor
    // alone is enough to give it Japanese captions.
    Language = 0;
    TFileEdit japanese(nullptr, &Starter);
    EXPECT_EQ(japanese.KF->title(), u"ファイル(&F)"_s);
    EXPECT_EQ(japanese.KFN->text(), u"メモ帳に切り替え(&N)"_s);
    EXPECT_EQ(japanese.KSN->text(), u"次を検索(&N)"_s);
    EXPECT_EQ(japanese.KSN->shortcut(), QKeySequence(Qt::Key_F3));
}

// Find Next: from the top when nothing is selected, then on after each find.
TEST_F(FileEditTest, FindNextWalksTheMatchesAndStopsAtTheLast) {
    // In the decoded text the first line fills positions 0 to 17 and its line break is 18, so the
    // second line starts at 19. The name occurs at 5, 12 (lower case), 19 (followed by D), 28
    // (preceded by x) and 35.
    Dir.Write("find.txt", "CALL JA1ABC ja1abc\r\nJA1ABCD xJA1ABC JA1ABC\r\n");
    struct Row {
        const char* Name;
        bool MatchCase, WholeWord;
        std::vector<int> Found;
    };
    // Whole word drops 19 and 28, where a letter touches the name; match case drops 12. With both
    // set only 5 and 35 are left.
    const Row rows[] = {
        {"match case", true, false, {5, 19, 28, 35}},
        {"any case", false, false, {5, 12, 19, 28, 35}},
        {"match case, whole word", true, true, {5, 35}},
        {"any case, whole word", false, true, {5, 12, 35}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new viewer for each row, so that neither the selection nor the options of the row
        // before carry over into the search.
        TFileEdit viewer(nullptr, &Starter);
        ASSERT_TRUE(viewer.OpenFile(Dir.File("find.txt")));
        // A bare caret at the end does not count: the search starts at the top.
        viewer.Editor()->moveCursor(QTextCursor::End);
        viewer.GetFindDialog()->SetFindText(u"JA1ABC"_s);
        viewer.GetFindDialog()->SetMatchCase(row.MatchCase);
        viewer.GetFindDialog()->SetWholeWord(row.WholeWord);
        // Each find leaves its match selected, and that selection is where the next one goes on
        // from; the loop therefore must not touch the caret between calls.
        for (int at : row.Found) {
            viewer.FindDialogFind();
            EXPECT_EQ(Selection(viewer), std::make_pair(at, 6));
        }
        // After the last occurrence nothing is found and the selection stays.
        viewer.FindDialogFind();
        EXPECT_EQ(Selection(viewer), std::make_pair(row.Found.back(), 6));
        EXPECT_TRUE(Boxes.Boxes.empty());
    }
}

TEST_F(FileEditTest, FindNextContinuesAfterAUserSelection) {
    auto viewer = OpenSummary();
    QTextCursor c(viewer->Editor()->document());
    // Selects positions 2 to 4, the "LK" of BELKO: the first call sets the anchor, the second
    // moves only the caret. The first line takes 33 positions with its break, so the "ll" of
    // Callsign is found at 33 + 2 = 35.
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    viewer->Editor()->setTextCursor(c);
    viewer->GetFindDialog()->SetFindText(u"ll"_s); // "Sheet\nCallsign": not the "LK" of BELKO
    viewer->FindDialogFind();
    EXPECT_EQ(Selection(*viewer), std::make_pair(35, 2));
}

TEST_F(FileEditTest, FindNextIsOfferedOnlyWithASearchText) {
    auto viewer = OpenSummary();
    // KSClick is what brings the state of Find Next up to date. Setting the search text alone is
    // not relied on, so it is called again after SetFindText.
    viewer->KSClick();
    EXPECT_FALSE(viewer->KSN->isEnabled());
    viewer->GetFindDialog()->SetFindText(u"End"_s);
    viewer->KSClick();
    EXPECT_TRUE(viewer->KSN->isEnabled());
    viewer->KSN->trigger();
    // The lines before "End" take 33, 17, 9 and 1 positions with their breaks, so the match starts
    // at 60. The Japanese line counts 8 characters, not its 11 bytes.
    EXPECT_EQ(
        Selection(*viewer),
        std::make_pair(
            int(u"BELKO RTTY Contest Summary Sheet\nCallsign: JA1XYZ\n総得点 1234\n\n"_s.size()),
            3));
}

TEST_F(FileEditTest, SaveAsProposesNameExtensionAndFilterOfTheReportKind) {
    struct Row {
        const char* File;
        QString Suffix;
        // Counts from 1, so the list lookup below subtracts one.
        int FilterIndex;
    };
    // The kind is recognised whatever the case of the extension, but the suffix keeps the case of
    // the file: CHK stays CHK. A name without an extension gets no suffix and the first filter.
    const Row rows[] = {
        {"JA1XYZ.txt", u"txt"_s, 1}, {"JA1XYZ.sum", u"sum"_s, 2}, {"JA1XYZ.CHK", u"CHK"_s, 3},
        {"JA1XYZ.ana", u"ana"_s, 4}, {"JA1XYZ", QString(), 1},
    };
    const QStringList filters = {u"Log sheet (*.TXT)"_s, u"Summary sheet (*.SUM)"_s,
                                 u"Duplicate check files (*.CHK)"_s, u"Analysis files (*.ANA)"_s};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.File);
        Dir.Write(row.File, SummaryBytes);
        TFileEdit viewer(nullptr, &Starter);
        ASSERT_TRUE(viewer.OpenFile(Dir.File(row.File)));
        QString proposed, suffix, filter;
        QStringList offered;
        {
            // Has to be in place before KFAClick, which puts up the dialog and comes back only
            // after it was dealt with. The values are copied out here because they are compared
            // after the dialog is gone.
            ModalAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
                // The name as typed in the dialog, before the default extension is added.
                if (auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s))
                    proposed = dialog.directory().absoluteFilePath(name->text());
                suffix = dialog.defaultSuffix();
                filter = dialog.selectedNameFilter();
                offered = dialog.nameFilters();
                dialog.reject();
            });
            viewer.KFAClick();
            EXPECT_EQ(answer.Count, 1);
        }
        EXPECT_EQ(ToPath(proposed), Dir.File("JA1XYZ")); // Qt gives it in its "/" form
        EXPECT_EQ(suffix, row.Suffix);
        EXPECT_EQ(filter, filters[row.FilterIndex - 1]);
        EXPECT_EQ(offered, filters);
        // Cancelled: nothing changes.
        EXPECT_EQ(viewer.GetFilePath(), Dir.File(row.File));
    }
}

TEST_F(FileEditTest, SaveAsWritesTheReportBytesAndTakesTheNewPath) {
    auto viewer = OpenSummary();
    {
        ModalAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(Dir.File("entry")));
            // QFileDialog declares accept as protected, but it is public and virtual in QDialog.
            // Called through the base it still runs QFileDialog's version, which is where the file
            // name is completed and checked.
            static_cast<QDialog&>(dialog).accept(); // QFileDialog hides it
        });
        viewer->KFAClick();
    }
    // The extension comes from the report kind; an unchanged report is saved
    // byte for byte as it was loaded.
    EXPECT_EQ(viewer->GetFilePath(), Dir.File("entry.sum"));
    EXPECT_EQ(Dir.Read("entry.sum"), SummaryBytes);
    // Save As moves GetFilePath to the new file but leaves the title on the report that was
    // loaded.
    EXPECT_EQ(viewer->windowTitle(), QString::fromStdString(Dir.File("JA1XYZ.sum")));
    EXPECT_TRUE(Boxes.Boxes.empty());

    // The close query now names the new path.
    Edit(*viewer, u"x"_s);
    // The answer is laid down first because close asks its question before it returns. The edit
    // above is needed as well: an unmodified report would close without asking.
    Boxes.Answer(BoxResult::No);
    viewer->close();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::YesNoCancel);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Overwrite to the file (" + Dir.File("entry.sum") + ") ?");
}

TEST_F(FileEditTest, SaveAsThatFailsKeepsTheTextAndThePath) {
    auto viewer = OpenSummary();
    Edit(*viewer, u"x"_s);
    // The folder "missing" is never created, so the write has to fail. The name already has its
    // extension, so the message can be compared with the target as it stands.
    const std::string target = Dir.File("missing/entry.sum");
    {
        ModalAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(target));
            static_cast<QDialog&>(dialog).accept(); // QFileDialog hides it
        });
        viewer->KFAClick();
    }
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Could not update '" + target + "'");
    EXPECT_EQ(viewer->GetFilePath(), Dir.File("JA1XYZ.sum"));
    // The modified flag must outlive a failed save, or the next close would drop the edit without
    // a question.
    EXPECT_TRUE(viewer->Editor()->document()->isModified());
}

TEST_F(FileEditTest, CloseQueryAnswers) {
    struct Row {
        const char* Name;
        int32_t Lang;
        BoxResult Answer;
        bool StaysOpen;
        std::string OnDisk;
    };
    // Only Yes writes, and it writes the edited text in front of the old bytes; Cancel alone
    // leaves the window up. The Japanese row shows that the answers mean the same in the other
    // language.
    const Row rows[] = {
        {"yes saves", 1, BoxResult::Yes, false, "EDIT " + SummaryBytes},
        {"no discards", 1, BoxResult::No, false, SummaryBytes},
        {"cancel keeps it open", 1, BoxResult::Cancel, true, SummaryBytes},
        {"japanese yes", 0, BoxResult::Yes, false, "EDIT " + SummaryBytes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Language = row.Lang;
        // Puts the original back, as a Yes row leaves its edit on disk: without this the last row
        // would load and save "EDIT EDIT BELKO ...".
        Dir.Write("JA1XYZ.sum", SummaryBytes);
        // The list keeps growing over the rows; cleared, it must hold exactly one question for
        // each.
        Boxes.Boxes.clear();
        auto viewer = OpenSummary();
        Edit(*viewer, u"EDIT "_s);
        Boxes.Answer(row.Answer);
        viewer->close();
        EXPECT_EQ(viewer->isVisible(), row.StaysOpen);
        EXPECT_EQ(Dir.Read("JA1XYZ.sum"), row.OnDisk);
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        const std::string path = Dir.File("JA1XYZ.sum");
        EXPECT_EQ(Boxes.Boxes[0].Text, row.Lang != 0 ? "Overwrite to the file (" + path + ") ?"
                                                     : "ファイル (" + path + ") に上書きしますか?");
    }
}

TEST_F(FileEditTest, UnmodifiedReportClosesWithoutAQuestion) {
    auto viewer = OpenSummary();
    viewer->KFXClick();
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(FileEditTest, CloseQueryRefusedWhileAnotherBoxIsUpKeepsTheViewerOpen) {
    auto viewer = OpenSummary();
    Edit(*viewer, u"EDIT "_s);
    // Starts as false, so the test also fails if the hook below never runs.
    bool openDuringBox = false;
    Boxes.WhileShowing = [&] {
        Boxes.WhileShowing = nullptr;
        viewer->close();
        openDuringBox = viewer->isVisible();
    };
    // Puts up the first box, and the close happens from within it. The viewer's question would be
    // a second box on top, so it is refused, and a close that cannot ask must count as cancelled:
    // the edit is neither saved nor lost.
    WarningBox("a warning");
    EXPECT_TRUE(openDuringBox);
    ASSERT_EQ(Boxes.Boxes.size(), 1u); // the question never came up
    EXPECT_EQ(Dir.Read("JA1XYZ.sum"), SummaryBytes);
}

TEST_F(FileEditTest, FailedSaveInTheCloseQueryKeepsTheViewerOpen) {
    auto viewer = OpenSummary();
    Edit(*viewer, u"EDIT "_s);
    // The report's place is taken by a folder: it cannot be written.
    const std::string path = Dir.File("JA1XYZ.sum");
    // The file has to go first, since a folder cannot be created under a name that is taken.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    Boxes.Answer(BoxResult::Yes);
    viewer->close();
    EXPECT_TRUE(viewer->isVisible());
    // The first box is the question answered with Yes, the second the error of the save. A Yes
    // whose save fails must end like Cancel, with the window open and the text still modified.
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_EQ(Boxes.Boxes[1].Kind, BoxKind::Error);
    EXPECT_EQ(Boxes.Boxes[1].Text, "Could not update '" + path + "'");
    EXPECT_TRUE(viewer->Editor()->document()->isModified());
}

TEST_F(FileEditTest, EditMenuEnablingAndThePopupMirror) {
    auto viewer = OpenSummary();
    // The clipboard is shared with the rest of the process; text left on it would enable Paste and
    // spoil the first check.
    QApplication::clipboard()->clear();
    // KEClick works out the enabled states when the menu opens, so it is called again after each
    // step below before the states are looked at.
    viewer->KEClick();
    EXPECT_FALSE(viewer->KEU->isEnabled());
    EXPECT_FALSE(viewer->KEC->isEnabled());
    EXPECT_FALSE(viewer->KECP->isEnabled());
    EXPECT_FALSE(viewer->KEP->isEnabled());
    EXPECT_TRUE(viewer->KEA->isEnabled());

    QTextCursor c(viewer->Editor()->document());
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    viewer->Editor()->setTextCursor(c);
    viewer->KECPClick();
    viewer->KEClick();
    EXPECT_TRUE(viewer->KEC->isEnabled());
    EXPECT_TRUE(viewer->KECP->isEnabled());
    EXPECT_TRUE(viewer->KEP->isEnabled()); // the copy put text on the clipboard
    EXPECT_EQ(QApplication::clipboard()->text(), u"BELKO"_s);
    EXPECT_FALSE(viewer->KEU->isEnabled());

    // The cut removes "BELKO" and with it the selection. That is why Undo becomes available while
    // Cut goes grey again.
    viewer->KECClick();
    viewer->KEClick();
    EXPECT_TRUE(viewer->KEU->isEnabled());
    EXPECT_FALSE(viewer->KEC->isEnabled());
    EXPECT_TRUE(viewer->Editor()->toPlainText().startsWith(u" RTTY"_s));

    // The popup menu: the Edit menu's items, in order, with their state, no shortcuts.
    viewer->PopupMenuPopup();
    // The two lists are compared by position, so the popup has to repeat the separators too. Its
    // entries are separate actions: the shortcut is empty on the popup's and may be set on the
    // menu's.
    const QList<QAction*> items = viewer->KE->actions();
    const QList<QAction*> popup = viewer->GetPopupMenu()->actions();
    ASSERT_EQ(popup.size(), 7);
    for (qsizetype i = 0; i < popup.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(popup[i]->isSeparator(), items[i]->isSeparator());
        EXPECT_EQ(popup[i]->text(), items[i]->text());
        EXPECT_EQ(popup[i]->isEnabled(), items[i]->isEnabled());
        EXPECT_TRUE(popup[i]->shortcut().isEmpty());
    }
    // Works on the editor like the menu's own item: the cut is taken back and the text is again
    // the loaded one.
    popup[0]->trigger(); // Undo
    EXPECT_EQ(viewer->Editor()->toPlainText(), TextFromFile(SummaryBytes));
    popup[6]->trigger(); // Select All
    EXPECT_EQ(Selection(*viewer), std::make_pair(0, int(TextFromFile(SummaryBytes).size())));
    // Leaves nothing behind for later tests.
    QApplication::clipboard()->clear();
}

TEST_F(FileEditTest, SwitchToNotepadStartsTheEditorOnTheFileAsOnDisk) {
    struct Row {
        const char* Name;
        BoxResult Answer;
        bool StaysOpen;
        std::string OnDiskAtStart;
    };
    // Cancel does not stop the hand-over: the editor is started all the same, on the file without
    // the edit, and the viewer stays open with the edit in it.
    const Row rows[] = {
        {"saved first", BoxResult::Yes, false, "EDIT " + SummaryBytes},
        {"cancelled: as last saved", BoxResult::Cancel, true, SummaryBytes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The row before may have saved its edit, and the starter's lists keep growing, so all
        // three are reset for each row.
        Dir.Write("JA1XYZ.sum", SummaryBytes);
        Starter.Documents.clear();
        Starter.Programs.clear();
        auto viewer = OpenSummary();
        Edit(*viewer, u"EDIT "_s);
        std::string onDisk;
        // Reads the file at the moment it is handed over. Reading it after KFNClick would not show
        // whether the save came before the start.
        Starter.OnOpen = [&](const std::string& path) { onDisk = TempDir::ReadFile(path); };
        Boxes.Answer(row.Answer);
        viewer->KFNClick();
        EXPECT_EQ(viewer->isVisible(), row.StaysOpen);
        EXPECT_EQ(Starter.Documents, std::vector<std::string>{Dir.File("JA1XYZ.sum")});
        // Windows has no application for the report kinds: Notepad itself.
        EXPECT_EQ(Starter.Programs,
                  OnWindows ? std::vector<std::string>{"notepad.exe"} : std::vector<std::string>{});
        EXPECT_EQ(onDisk, row.OnDiskAtStart);
        // The hook refers to onDisk, which ends with this round of the loop, so it must not stay
        // installed.
        Starter.OnOpen = nullptr;
    }
}

// CR LF, a lone LF and a lone CR each read as one line break, and a break is written as CR LF.
// Text that uses CR LF throughout thus comes back byte for byte, while "a\nb" would come back as
// "a\r\nb".
TEST(ReportText, LineEndsAndShiftJisRoundTrip) {
    EXPECT_EQ(TextFromFile("a\r\nb\nc\rd"), u"a\nb\nc\nd"_s);
    EXPECT_EQ(TextToFile(u"総得点\nx\n"_s), "\x91\x8d\x93\xbe\x93\x5f\r\nx\r\n");
    EXPECT_EQ(TextToFile(TextFromFile(SummaryBytes)), SummaryBytes);
}

// The dialog is put on top of the spot where the match will appear, then the find is run and the
// two rectangles are compared in screen coordinates. Events are processed after each step so that
// sizes and positions are real before they are measured.
TEST_F(FileEditTest, FindDialogMovesOffTheTextItFound) {
    std::string text;
    // Line k is also block number k, so the only TARGET is in block 12.
    for (int k = 0; k < 30; ++k)
        text +=
            (k == 12 ? "line 12 TARGET here" : "line " + std::to_string(k)) + std::string("\r\n");
    Dir.Write("long.txt", text);
    TFileEdit viewer(nullptr, &Starter);
    viewer.setGeometry(100, 100, 640, 400);
    ASSERT_TRUE(viewer.OpenFile(Dir.File("long.txt")));
    QApplication::processEvents();
    viewer.KSSClick();
    TFindDialog* dialog = viewer.GetFindDialog();
    dialog->SetFindText(u"TARGET"_s);
    QApplication::processEvents();
    // The dialog stands over the middle of the text, where the match will be.
    const QTextBlock block = viewer.Editor()->document()->findBlockByNumber(12);
    QTextCursor at(block);
    const QPoint place =
        viewer.Editor()->viewport()->mapToGlobal(viewer.Editor()->cursorRect(at).topLeft());
    // Its corner goes 20 pixels up and left of the start of the line, so that the dialog covers
    // that point.
    dialog->move(place - QPoint(20, 20));
    QApplication::processEvents();
    // Without this overlap there would be nothing to move away from, and the final check would
    // pass for no reason.
    ASSERT_TRUE(dialog->frameGeometry().contains(place));
    viewer.FindDialogFind();
    QApplication::processEvents();
    const QTextCursor found = viewer.Editor()->textCursor();
    ASSERT_TRUE(found.hasSelection());
    // cursorRect gives the caret's rectangle at one position, not that of a selection. Two copies
    // without a selection are set to the ends of the match, and their united rectangles span it,
    // as it lies on one line.
    QTextCursor start(found), end(found);
    start.setPosition(found.selectionStart());
    end.setPosition(found.selectionEnd());
    const QRect local = viewer.Editor()->cursorRect(start).united(viewer.Editor()->cursorRect(end));
    // cursorRect is relative to the viewport and frameGeometry to the screen, so the rectangle is
    // converted before the two are compared.
    const QRect match(viewer.Editor()->viewport()->mapToGlobal(local.topLeft()), local.size());
    EXPECT_FALSE(dialog->frameGeometry().intersects(match));
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace
