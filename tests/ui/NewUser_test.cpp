// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a new user meets it, in Japanese and in English: boxes under a
// long operation, Qt's own texts, the first-start hint and the first Load
// dialog, programs that cannot be started, the help window's font and frame,
// and texts that must fit their place.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "WindowTest.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"
#include "ui/FEdit.h"
#include "ui/Launcher.h"
#include "ui/Main.h"
#include "ui/OptDlg.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"
#include "ui/TextEdit.h"
#include "ui/WebRef.h"

using namespace Qt::Literals::StringLiterals;

// Readable QString values in failure messages (this file only).
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A web page to open (the build may leave the Help menu's addresses empty).
constexpr const char* ContestPage = "https://www.example.org/belko/";

// The two locales that tests start the window with. In the tests below a Japanese start sets
// Language to 0, and any other value of Language stands for English.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Japanese(QLocale::Japanese, QLocale::Japan);

// Keeps the program-wide language, the Qt translation and the folders as a
// test found them.
class NewUserTest : public ::testing::Test {
  protected:
    // The globals are saved before any window exists, because starting a window can change
    // Language.
    void SetUp() override {
        SavedLanguage = Language;
        SavedFolder = ProgramFolder;
        Dir.Write("ARRL.DX", "DL;DA-DR;;EU;\r\n$\r\n");
    }
    // The window goes first, then the log, and only then are the globals put back, so nothing of
    // the window is left to run under the restored values. UseQtTranslation comes last since its
    // argument is computed from the restored Language.
    void TearDown() override {
        if (Wnd)
            Wnd->close();
        Wnd.reset();
        WorkLog.Close();
        Language = SavedLanguage;
        SetProgramFolder(SavedFolder.c_str());
        UseQtTranslation(Language != 0 ? 1 : 0);
    }

    // The test's folder takes the place of the program's own, so settings come from the
    // KORVANT.ini a test has written there. The new window is built before the assignment destroys
    // an old one, so a test that starts several must close and reset Wnd between them.
    TMainWnd& Start(const QLocale& locale) {
        Wnd = std::make_unique<TMainWnd>(FromPath(Dir.path()), locale);
        return *Wnd;
    }

    TempDir Dir;
    std::unique_ptr<TMainWnd> Wnd;
    int32_t SavedLanguage = 0;
    std::string SavedFolder;
};

// The texts of a box's buttons, in their order.
QStringList ButtonTexts(QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts.append(button->text());
    // Sorted by text, which makes the result independent of the platform's button layout. Expected
    // lists must therefore be in string order: "&No", "&Yes", "Cancel", as '&' sorts before
    // letters.
    texts.sort();
    return texts;
}

// A box of the Qt presenter, shown and answered: what its buttons said.
QStringList ButtonsOfAQuestion() {
    TQtMessagePresenter presenter;
    QStringList texts;
    // The answer has to be in place before Show, which blocks until a button is pressed. The texts
    // are read while the box is still open, and the click on Cancel then lets Show return.
    ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
        texts = ButtonTexts(box);
        box.button(QMessageBox::Cancel)->click();
    });
    presenter.Show(BoxKind::YesNoCancel, "KORVANT", "?");
    return texts;
}

// ---------------------------------------------------------------------------
// Boxes during a long operation

TEST(BoxUnderWaitCursor, ShowsTheNormalPointerAndTheHourglassReturnsAfterIt) {
    // The display is declared before the guard that points to it, so it is destroyed after the
    // guard. The presenter and its guard below follow the same order.
    TQtCursorDisplay display;
    ScopedCursorDisplay cursor(&display);
    TQtMessagePresenter presenter;
    ScopedPresenter boxes(&presenter);
    const int32_t saved = Language;
    Language = 1;
    std::vector<Qt::CursorShape> underBox;
    // One answer serves all the boxes of this test: a box with several buttons gets No, one with a
    // single button gets Ok.
    ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
        // overrideCursor is null when no override is set, and that counts as the arrow here. Both
        // dropping the hourglass and covering it with an arrow would pass.
        const QCursor* shown = QApplication::overrideCursor();
        underBox.push_back(shown ? shown->shape() : Qt::ArrowCursor);
        box.button(box.buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok)->click();
    });
    {
        CWaitCursor wait;
        WarningBox("There are unknown DXCC entities.");
        // A fatal check, since the next line dereferences the pointer.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A second box in the same operation, after a nested guard.
        {
            // The inner guard ends while the outer one still lives, so its end must not take the
            // hourglass away.
            CWaitCursor inner;
            EXPECT_EQ(YesNoBox("Does totalize once again?"), BoxResult::No);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Null here shows that guards and boxes undid exactly as many overrides as they set. One left
    // over would keep an override cursor on the application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(underBox.size(), 2u);
    EXPECT_EQ(underBox[0], Qt::ArrowCursor);
    EXPECT_EQ(underBox[1], Qt::ArrowCursor);

    // Outside a long operation a box leaves the cursor alone.
    ErrorBox("Cannot open");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Language = saved;
}

TEST_F(NewUserTest, HelpWindowStillOpensWithoutTheHourglass) {
    TQtCursorDisplay display;
    ScopedCursorDisplay cursor(&display);
    Language = 1;
    SetProgramFolder(Dir.path().c_str());
    Dir.Write("EKORVANT.TXT", "Help\r\n");
    // Starts as true so that the test also fails when the dialog never opens and the callback does
    // not run.
    bool busy = true;
    ModalAnswer<TTextEditDlg> answer([&](TTextEditDlg& dialog) {
        busy = QApplication::overrideCursor() != nullptr;
        dialog.reject();
    });
    ShowTextFile(nullptr, "EKORVANT.TXT");
    EXPECT_EQ(answer.Count, 1);
    EXPECT_FALSE(busy);
}

// ---------------------------------------------------------------------------
// Qt's own texts in the chosen language

TEST_F(NewUserTest, QtTextsFollowTheLanguageFromAJapaneseFirstStartToASwitchInSetup) {
    // No KORVANT.ini is written in this test, so the language has to come from the locale.
    Start(Japanese);
    ASSERT_EQ(Language, 0);
    EXPECT_EQ(ButtonsOfAQuestion(), QStringList({u"いいえ(&N)"_s, u"はい(&Y)"_s, u"キャンセル"_s}));

    // The setup dialog switches to English: Qt's texts follow at OK.
    {
        // The radio button's index equals the Language value it selects, so item 1 is English. The
        // block ends this answer before ButtonsOfAQuestion sets up its own.
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) {
            d.RGLItem[1]->click();
            d.OKBtn->click();
        });
        Wnd->KFSClick();
        EXPECT_EQ(setup.Count, 1);
    }
    ASSERT_EQ(Language, 1);
    EXPECT_EQ(ButtonsOfAQuestion(), QStringList({u"&No"_s, u"&Yes"_s, u"Cancel"_s}));
}

// What the Load dialog showed: its folder, its file types, its Cancel button.
struct LoadDialog {
    // The texts stay empty if the dialog did not open or a widget was not found; Count tells the
    // two cases apart.
    QString Folder, Types, Cancel;
    int Count = 0;
};

// Opens the Load dialog through the window's own handler, notes what it shows and cancels it, so
// no file is chosen.
LoadDialog RunLoadDialog(TMainWnd& wnd) {
    LoadDialog seen;
    ModalAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
        seen.Folder = dialog.directory().absolutePath();
        // These are the object names of the widgets in Qt's own file dialog. A native dialog has
        // no such children, and the fields would then stay empty.
        if (auto* types = dialog.findChild<QComboBox*>(u"fileTypeCombo"_s))
            seen.Types = types->currentText();
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>(u"buttonBox"_s))
            seen.Cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        dialog.reject();
    });
    wnd.KFLClick();
    seen.Count = answer.Count;
    return seen;
}

TEST_F(NewUserTest, FirstLoadDialogOpensAtHomeShowingTheDescriptionAlone) {
    struct Row {
        const char* Name;
        QLocale Locale;
        QString Types, Cancel;
    } rows[] = {
        {"English", English, u"NAVRO data files(nvr)"_s, u"Cancel"_s},
        {"Japanese", Japanese, u"NAVROデータファイル(nvr)"_s, u"キャンセル"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Written again for each row so that both start from the same settings, with no [Folder]
        // section and thus no stored log folder.
        Dir.Write("KORVANT.ini", "[Define]\r\nCall=JA1ABC\r\n");
        Start(row.Locale);
        const LoadDialog seen = RunLoadDialog(*Wnd);
        EXPECT_EQ(seen.Count, 1);
        EXPECT_EQ(seen.Folder, QDir(QDir::homePath()).absolutePath());
        EXPECT_EQ(seen.Types, row.Types);
        EXPECT_EQ(seen.Cancel, row.Cancel);
        Wnd->close();
        Wnd.reset();
    }

    // With a log folder stored, the dialog starts there.
    TempDir logs;
    // The path is stored without its last character, the closing separator. QDir::absolutePath on
    // both sides of the comparison below makes such a separator irrelevant.
    Dir.Write("KORVANT.ini", "[Define]\r\nCall=JA1ABC\r\n[Folder]\r\nLog=" +
                                 logs.path().substr(0, logs.path().size() - 1) + "\r\n");
    Start(English);
    EXPECT_EQ(RunLoadDialog(*Wnd).Folder, QDir(FromPath(logs.path())).absolutePath());
}

// ---------------------------------------------------------------------------
// The first-start hint

TEST_F(NewUserTest, FirstStartHintInTheSetLanguageSelectsNothingAndGoesAtTheFirstRun) {
    Start(Japanese);
    const QString japanese = Wnd->Memo->toPlainText();
    EXPECT_TRUE(japanese.contains(u"セットアップ"_s)) << japanese.toStdString();
    EXPECT_TRUE(japanese.contains(u"ログファイルのロード"_s));

    // Setting the variable is followed by ApplyLanguage, which must rewrite the hint already on
    // display.
    Language = 1;
    Wnd->ApplyLanguage();
    const QString english = Wnd->Memo->toPlainText();
    EXPECT_TRUE(english.contains(u"File: Setup"_s)) << english.toStdString();
    EXPECT_TRUE(english.contains(u"File: Load log"_s));

    // A click on any of its lines selects no QSO: none starts with a digit.
    QTextDocument* document = Wnd->Memo->document();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        SCOPED_TRACE(b.text().toStdString());
        // The empty test comes first because the index 0 is valid only in a text that has
        // characters. It also demands that the hint has no blank lines.
        ASSERT_FALSE(b.text().isEmpty() || b.text()[0].isDigit());
        QTextCursor at(b);
        // MemoClick is called directly, so the text cursor is first put on the line as a real
        // click would do.
        Wnd->Memo->setTextCursor(at);
        Wnd->MemoClick();
        EXPECT_FALSE(Wnd->IsWarningSelected());
        EXPECT_EQ(Wnd->Grid->currentIndex().row(), 0);
    }

    // The first run's warnings take its place for good.
    Wnd->SetWarningsText("No Warning\r\n\r\nTotal\t0 x 0 = 0");
    // Back to Japanese after real warnings are shown: ApplyLanguage must neither bring the hint
    // back nor alter the warnings. The expected text has plain \n because toPlainText gives one
    // per block, whatever line ends went in.
    Language = 0;
    Wnd->ApplyLanguage();
    EXPECT_EQ(Wnd->Memo->toPlainText(), u"No Warning\n\nTotal\t0 x 0 = 0"_s);
}

// ---------------------------------------------------------------------------
// Programs that cannot be started

class FailingStarter : public IProgramStarter {
  public:
    // Both ways of starting share one counter and one answer, so a test need not know which of
    // them the code under test uses. No process is launched.
    bool StartProgram(const std::string&, const std::vector<std::string>&) override {
        ++Tries;
        return Works;
    }
    bool OpenDocument(const std::string&) override {
        ++Tries;
        return Works;
    }
    // Can be changed between two calls, which lets one viewer meet a failure and then a success.
    bool Works = false;
    int Tries = 0;
};

TEST_F(NewUserTest, NoTextEditorKeepsTheViewerOpenAndNamesTheFile) {
    FakePresenter boxes;
    ScopedPresenter installed(&boxes);
    Dir.Write("JA1ABC.sum", "Summary\r\n");
    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        // Emptied for each language so that the count of one below covers only this round.
        boxes.Boxes.clear();
        // Declared before the viewer, which is handed its address, so that it outlives the viewer.
        FailingStarter starter;
        TFileEdit viewer(nullptr, &starter);
        viewer.OpenFile(Dir.File("JA1ABC.sum"));
        ASSERT_TRUE(viewer.isVisible());
        viewer.KFNClick();
        // Exactly one attempt per click: a failure is reported, not retried.
        EXPECT_EQ(starter.Tries, 1);
        EXPECT_TRUE(viewer.isVisible());
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_NE(boxes.Boxes[0].Text.find("'" + Dir.File("JA1ABC.sum") + "'"), std::string::npos);
        EXPECT_NE(boxes.Boxes[0].Text.find(language != 0 ? "text editor" : "テキストエディタ"),
                  std::string::npos)
            << boxes.Boxes[0].Text;

        // When the editor starts, the viewer goes and nothing is said.
        boxes.Boxes.clear();
        // The same viewer is used again, which is possible only because the failed attempt left it
        // open with its file.
        starter.Works = true;
        viewer.KFNClick();
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

TEST_F(NewUserTest, NoBrowserIsReportedWithTheAddress) {
    FakePresenter boxes;
    ScopedPresenter installed(&boxes);
    struct Row {
        const char* Template;
        bool Starts;
        int32_t Language;
        const char* Words;
    } rows[] = {
        {"xdg-open %1", false, 1, "web browser"},
        {"", true, 1, "web browser"},
        {"xdg-open %1", false, 0, "Webブラウザ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Template);
        Language = row.Language;
        boxes.Boxes.clear();
        FailingStarter starter;
        starter.Works = row.Starts;
        CWebRef web(row.Template, &starter);
        EXPECT_FALSE(web.OpenUrl(ContestPage));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        // The whole address must be in the message, so that the user can copy it into a browser by
        // hand.
        EXPECT_NE(boxes.Boxes[0].Text.find(ContestPage), std::string::npos);
        EXPECT_NE(boxes.Boxes[0].Text.find(row.Words), std::string::npos) << boxes.Boxes[0].Text;
    }
    FailingStarter working;
    working.Works = true;
    boxes.Boxes.clear();
    // The counterpart of the first row: same template and address, with only the starter's answer
    // changed, and now no box may appear.
    EXPECT_TRUE(CWebRef("xdg-open %1", &working).OpenUrl(ContestPage));
    EXPECT_TRUE(boxes.Boxes.empty());
}

// ---------------------------------------------------------------------------
// The help window

TEST_F(NewUserTest, FontDialogOpensOnTheTextsFontAndOkKeepsIt) {
    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        TTextEditDlg dialog(nullptr);
        // A copy taken before the dialog opens, to compare with the font after OK.
        const QFont shown = dialog.Memo->font();
        const QFontInfo before(shown);
        QFont offered;
        {
            ModalAnswer<QFontDialog> answer([&](QFontDialog& fonts) {
                // Noted before accept, with nothing changed in the dialog, so this is the font the
                // user would be offered.
                offered = fonts.currentFont();
                fonts.accept();
            });
            dialog.FontBtnClick();
            EXPECT_EQ(answer.Count, 1);
        }
        // The family on screen, at its size in whole points.
        EXPECT_EQ(QFontInfo(offered).family(), before.family());
        // Rounding to whole points moves the pixel size a little: at 96 dpi, 13 pixels are 9.75
        // points, offered as 10 points, which is 13.33 pixels. Hence the tolerance of 1.
        EXPECT_NEAR(QFontInfo(offered).pixelSize(), before.pixelSize(), 1);
        // OK without a change must leave the font exactly as it was, not replace it by the rounded
        // one.
        EXPECT_EQ(dialog.Memo->font(), shown);
    }
}

TEST(HelpWindow, HasTheUsualButtons) {
    TTextEditDlg dialog(nullptr);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST(HelpWindow, ItsFrameFitsTheWorkArea) {
    // Left, top, right, bottom: the frame adds 8 to the width and 32 to the height.
    const QMargins frame(4, 28, 4, 4);
    // Client is the wanted size without frame, and Expected the resulting client rectangle. For
    // "fits" the framed size is 800 x 604, so the margins are (1024 - 800) / 2 = 112 and (768 -
    // 604) / 2 = 82. For "too wide" only the width is short, yet the height also grows to 900 - 32
    // = 868: if one side does not fit, the frame fills the area both ways.
    struct Row {
        const char* Name;
        QSize Client;
        QRect Area;
        QRect Expected;
    } rows[] = {
        // Room enough: the framed window centred.
        {"fits", QSize(792, 572), QRect(0, 0, 1024, 768), QRect(112 + 4, 82 + 28, 792, 572)},
        // A small screen: the frame takes the whole work area, the bottom row inside it.
        {"too high", QSize(792, 572), QRect(0, 0, 800, 580), QRect(4, 28, 792, 548)},
        {"too wide", QSize(792, 572), QRect(0, 0, 640, 900), QRect(4, 28, 632, 868)},
        // A work area below a panel.
        {"panel", QSize(792, 572), QRect(0, 30, 800, 570), QRect(4, 58, 792, 538)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QRect client = FitFramedWindow(row.Client, frame, row.Area);
        EXPECT_EQ(client, row.Expected);
        // The frame is added back to check the outer rectangle, which is what must stay on the
        // screen.
        EXPECT_TRUE(row.Area.contains(client.marginsAdded(frame)));
    }
}

// ---------------------------------------------------------------------------
// Texts that must fit their place

TEST_F(NewUserTest, GridShowsAnEightCharacterMultiplierAndFitsTheWindow) {
    for (const QLocale& locale : {English, Japanese}) {
        SCOPED_TRACE(locale.name().toStdString());
        Start(locale);
        // Section 7 is the multiplier column, whose width is checked against the widest texts
        // below.
        QHeaderView* titles = Wnd->Grid->horizontalHeader();
        const QFontMetricsF metrics(Wnd->Grid->font());
        // The cell's text starts 4 pixels in.
        for (const QString& multiplier : {u"VP8/SGEO"_s, u"00000000"_s, u"KH6/JA1Z"_s})
            EXPECT_LE(4 + metrics.horizontalAdvance(multiplier), titles->sectionSize(7))
                << multiplier.toStdString();
        // The columns together may not exceed the visible width, or the grid would have to scroll
        // sideways.
        EXPECT_LE(titles->length(), Wnd->Grid->viewport()->width());
        Wnd->close();
        Wnd.reset();
    }
}

TEST_F(NewUserTest, WarningsPaneTabsStopEveryEighthCharacter) {
    for (const QLocale& locale : {English, Japanese}) {
        SCOPED_TRACE(locale.name().toStdString());
        Start(locale);
        Wnd->show();
        Wnd->SetWarningsText("Warning\tDUP(3)\tInvalid(2)\tOut of period(155)\tDXCC Unknown(4)\r\n"
                             "\r\n"
                             "Total\t120 x 30 = 3600");
        // The width of one '0' is the unit of a column, so positions in pixels can be compared
        // with character counts.
        const double cell = QFontMetricsF(Wnd->Memo->font()).horizontalAdvance(u'0');
        // Gives the column at which a field starts on a line. The line's own left edge is
        // subtracted so that the document margin does not count. The field must occur in the line,
        // as indexOf gives -1 otherwise.
        auto column = [&](int line, const QString& field) {
            const QTextBlock block = Wnd->Memo->document()->findBlockByNumber(line);
            QTextCursor at(block);
            const int left = Wnd->Memo->cursorRect(at).left();
            at.setPosition(block.position() + int(block.text().indexOf(field)));
            return (Wnd->Memo->cursorRect(at).left() - left) / cell;
        };
        struct Field {
            int Line;
            QString Text;
            double Column;
        } fields[] = {
            {0, u"DUP(3)"_s, 8}, {0, u"Invalid(2)"_s, 16}, {0, u"Out of period"_s, 32},
            {0, u"DXCC"_s, 56},  {2, u"120 x"_s, 8},
        };
        for (const Field& f : fields)
            EXPECT_NEAR(column(f.Line, f.Text), f.Column, 0.25) << f.Text.toStdString();
        Wnd->close();
        Wnd.reset();
    }
}

TEST(SetupDialogLayout, CheckBoxSitsInsideItsFrameInBothLanguages) {
    const int32_t saved = Language;
    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        TOptDlgBox dialog(nullptr);
        // Execute blocks, so the answer must exist first. The dialog object outlives the
        // rejection, and its layout is measured afterwards.
        ModalAnswer<TOptDlgBox> answer([](TOptDlgBox& d) { d.reject(); });
        dialog.Execute();
        const QRect inside = dialog.GB1->contentsRect();
        const QRect box = dialog.CBChk->geometry();
        EXPECT_GE(box.top(), inside.top() + 2);
        EXPECT_LE(box.bottom(), inside.bottom() - 2);
        // Uses the width the text asks for instead of the width the box was given, so a caption
        // that would be cut off also fails.
        EXPECT_LE(box.left() + dialog.CBChk->sizeHint().width(), inside.right());
    }
    Language = saved;
}

TEST(SetupDialogLanguage, PeriodWarningsFollowTheLanguageChosenInTheDialog) {
    const int32_t saved = Language;
    FakePresenter boxes;
    ScopedPresenter installed(&boxes);
    Language = 1;
    TOptDlgBox dialog(nullptr);
    // One callback plays the whole session. Both OK clicks meet an invalid period, so the dialog
    // must stay open after each for the next steps to work; reject ends it at last.
    ModalAnswer<TOptDlgBox> answer([&](TOptDlgBox& d) {
        d.RGLItem[0]->click();
        // Not a date at all, entered with Japanese just selected, so the first warning must
        // already be in Japanese although Language is still 1.
        d.EditPeriodStart->setText(u"someday"_s);
        d.OKBtn->click();
        d.RGLItem[1]->click();
        d.EditPeriodStart->setText(u"2024-06-15 12:00"_s);
        // An hour before the start: both dates are readable, and only their order is wrong, which
        // calls for a different message.
        d.EditPeriodEnd->setText(u"2024-06-15 11:00"_s);
        d.OKBtn->click();
        d.reject();
    });
    // A cancelled dialog returns 0.
    EXPECT_EQ(dialog.Execute(), 0);
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Caption, "警告");
    EXPECT_NE(boxes.Boxes[0].Text.find("コンテスト期間"), std::string::npos);
    EXPECT_EQ(boxes.Boxes[1].Caption, "Warning");
    EXPECT_EQ(boxes.Boxes[1].Text, "The contest period ends before it starts.");
    // The setting itself changes only with OK.
    EXPECT_EQ(Language, 1);
    Language = saved;
}

} // namespace
