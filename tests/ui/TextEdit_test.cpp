// SPDX-License-Identifier: GPL-3.0-or-later
// The text window: proportional layout, the font button, Execute and
// ShowTextFile with the help texts of the program folder.
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"
#include "ui/FEdit.h"
#include "ui/Main.h"
#include "ui/Sjis.h"
#include "ui/TextEdit.h"
#include "ui/WindowTest.h"

using namespace Qt::Literals::StringLiterals;

// Readable QString values in failure messages (this file only).
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class TextEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SavedLanguage = Language;
        SavedFolder = ProgramFolder;
        Language = 1;
        SetProgramFolder(Dir.path().c_str());
    }
    void TearDown() override {
        Language = SavedLanguage;
        // TearDown runs before the members are destroyed, so the program folder points away from
        // Dir before Dir goes.
        SetProgramFolder(SavedFolder.c_str());
    }

    TempDir Dir;
    FakePresenter Boxes;
    // Must stay declared after Boxes: it takes the address of Boxes and, as the later member, is
    // destroyed first.
    ScopedPresenter Installed{&Boxes};
    int32_t SavedLanguage = 0;
    std::string SavedFolder;
};

// The four controls with their design places.
struct Design {
    QWidget* Control;
    QRect Place;
};

// The places belong to a window of 792 x 572, where both scale factors are 1. The returned
// pointers refer to controls of the dialog, so it must outlive the list.
std::vector<Design> Controls(TTextEditDlg& dialog) {
    return {
        {dialog.Memo, QRect(0, 0, 792, 530)},
        {dialog.FontBtn, QRect(8, 537, 94, 31)},
        {dialog.OKBtn, QRect(595, 537, 94, 31)},
        {dialog.CancelBtn, QRect(695, 537, 94, 31)},
    };
}

TEST_F(TextEditTest, LayoutFollowsTheWindowSize) {
    TTextEditDlg dialog(nullptr);
    ASSERT_EQ(dialog.Layout().GetCount(), 4);

    dialog.resize(792, 572);
    dialog.FormResize();
    for (const Design& d : Controls(dialog)) {
        QWidget* control = d.Control;
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_EQ(control->geometry(), d.Place);
        EXPECT_EQ(control->font().pixelSize(), 18);
    }

    // Twice the size doubles places, sizes and all four font heights.
    dialog.resize(1584, 1144);
    dialog.FormResize();
    for (const Design& d : Controls(dialog)) {
        QWidget* control = d.Control;
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_EQ(control->geometry(), QRect(d.Place.x() * 2, d.Place.y() * 2, d.Place.width() * 2,
                                             d.Place.height() * 2));
        EXPECT_EQ(control->font().pixelSize(), 36);
    }

    // Half as wide: the smaller factor sets the fonts.
    dialog.resize(396, 572);
    dialog.FormResize();
    EXPECT_EQ(dialog.CancelBtn->geometry(), QRect(347, 537, 47, 31));
    EXPECT_EQ(dialog.Memo->font().pixelSize(), 9);
}

TEST_F(TextEditTest, OpensCentredOnTheScreenWithLanguageCaptions) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    TTextEditDlg dialog(nullptr);
    if (area.width() >= 792 && area.height() >= 572) {
        EXPECT_EQ(dialog.size(), QSize(792, 572));
        EXPECT_EQ(dialog.pos(),
                  area.topLeft() + QPoint((area.width() - 792) / 2, (area.height() - 572) / 2));
    } else {
        EXPECT_EQ(dialog.size(), area.size());
    }
    EXPECT_EQ(dialog.FontBtn->text(), u"Font"_s);
    EXPECT_EQ(dialog.CancelBtn->text(), u"Cancel"_s);
    EXPECT_TRUE(dialog.Memo->font().fixedPitch());

    Language = 0;
    TTextEditDlg japanese(nullptr);
    EXPECT_EQ(japanese.FontBtn->text(), u"フォント"_s);
}

// The Windows build runs this with the windows platform too, whose font
// database lists names without styles of their own (such as "MS Shell Dlg",
// the application font under Wine): the dialog must open, list only families
// with styles, and close again, and the application font is as it was.
TEST_F(TextEditTest, FontDialogOpensOnAFamilyWithStylesAndClosesAgain) {
    const QFont applicationFont = QGuiApplication::font();
    for (int language : {1, 0}) {
        Language = language;
        TTextEditDlg dialog(nullptr);
        const QFont before = dialog.Memo->font();
        QStringList listed;
        QString opened;
        {
            ModalAnswer<QFontDialog> answer([&](QFontDialog& fonts) {
                opened = fonts.currentFont().family();
                const QList<QListView*> lists = fonts.findChildren<QListView*>();
                if (!lists.isEmpty() && lists.first()->model()) {
                    const QAbstractItemModel* model = lists.first()->model();
                    for (int row = 0; row < model->rowCount(); ++row)
                        listed.append(model->index(row, 0).data().toString());
                }
                fonts.reject();
            });
            dialog.FontBtnClick();
            EXPECT_EQ(answer.Count, 1);
        }
        EXPECT_FALSE(QFontDatabase::styles(opened).isEmpty()) << opened.toStdString();
        EXPECT_FALSE(listed.isEmpty());
        for (const QString& family : std::as_const(listed))
            EXPECT_FALSE(QFontDatabase::styles(family).isEmpty()) << family.toStdString();
        EXPECT_EQ(dialog.Memo->font(), before);
        EXPECT_EQ(QGuiApplication::font(), applicationFont);
    }
}

TEST_F(TextEditTest, ChosenFontKeepsItsNameButTakesTheDesignHeightAtTheNextResize) {
    TTextEditDlg dialog(nullptr);
    dialog.resize(792, 572);
    dialog.FormResize();
    QString chosenFamily;
    {
        // FontBtnClick doesn't return until the font dialog closes, so the answer has to be in
        // place before the call. The enclosing block ends its timer before the later checks.
        ModalAnswer<QFontDialog> answer([&](QFontDialog& fonts) {
            QFont font = fonts.currentFont();
            font.setPointSize(40);
            // The style is chosen by its properties, not by the style name
            // the dialog's font carries.
            font.setStyleName(QString());
            font.setItalic(true);
            fonts.setCurrentFont(font);
            // Read back from the dialog, not from the local font, so that the comparison uses the
            // family the dialog really settled on.
            chosenFamily = fonts.currentFont().family();
            fonts.accept();
        });
        dialog.FontBtnClick();
        EXPECT_EQ(answer.Count, 1);
    }
    EXPECT_EQ(dialog.Memo->font().family(), chosenFamily);
    EXPECT_TRUE(dialog.Memo->font().italic());

    dialog.resize(1584, 1144);
    dialog.FormResize();
    EXPECT_EQ(dialog.Memo->font().family(), chosenFamily);
    EXPECT_TRUE(dialog.Memo->font().italic());
    // The 40 points chosen above are gone: the height is again the design height times the factor,
    // 18 * 2, while family and italic survive.
    EXPECT_EQ(dialog.Memo->font().pixelSize(), 36);
}

// What one Execute showed, read from inside its modal loop once the memo was filled.
struct Shown {
    QString Title, Text, CancelCaption;
    // The defaults are the opposite of what a help window should show, so a run in which no window
    // was answered can't pass those checks.
    bool OkVisible = true, ReadOnly = false;
};

// Blocks until ShowTextFile returns. If no window came up, *windows is 0 and the result holds only
// its defaults.
Shown RunShowTextFile(const char* fileName, int* windows) {
    Shown shown;
    int turns = 0;
    *windows = 0;
    ModalAnswer<TTextEditDlg> answer([&](TTextEditDlg& dialog) {
        // The memo fills on the first paint; give it a few turns.
        if (dialog.Memo->toPlainText().isEmpty() && ++turns < 20)
            return;
        // Everything is copied out before Escape is sent, so nothing is read from the dialog once
        // ShowTextFile has ended.
        shown.Title = dialog.windowTitle();
        shown.Text = dialog.Memo->toPlainText();
        shown.CancelCaption = dialog.CancelBtn->text();
        shown.OkVisible = dialog.OKBtn->isVisible();
        shown.ReadOnly = dialog.Memo->isReadOnly();
        // Escape closes the window like the close button.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
        ++*windows;
        turns = 0;
    });
    ShowTextFile(nullptr, fileName);
    return shown;
}

TEST_F(TextEditTest, ShowTextFileShowsTheHelpTextReadOnly) {
    // Shift-JIS text, CR LF and LF line ends, and a line longer than a piece.
    const std::string longLine(2047 + 10, 'x');
    Dir.Write("HELP.TXT",
              "KORVANT \x83\x77\x83\x8b\x83\x76\r\nsecond\n" + longLine + "\r\nend\r\n");
    int windows = 0;
    Shown shown = RunShowTextFile("HELP.TXT", &windows);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(shown.Title, u"HELP.TXT"_s);
    EXPECT_EQ(shown.Text, u"KORVANT ヘルプ\nsecond\n"_s + QString(2047, u'x') + u"\n"_s +
                              QString(10, u'x') + u"\nend\n"_s);
    EXPECT_EQ(shown.CancelCaption, u"Close"_s);
    EXPECT_FALSE(shown.OkVisible);
    EXPECT_TRUE(shown.ReadOnly);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(TextEditTest, ShowTextFileOfAnEmptyFileOpensAnEmptyWindow) {
    Dir.Write("EMPTY.TXT", "");
    Language = 0;
    int windows = 0;
    Shown shown = RunShowTextFile("EMPTY.TXT", &windows);
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(shown.Text.isEmpty());
    EXPECT_EQ(shown.CancelCaption, u"閉じる"_s);
}

TEST_F(TextEditTest, ShowTextFileReportsAMissingFileAndOpensNoWindow) {
    struct Row {
        int32_t Lang;
        std::string Text;
    };
    const std::string path = Dir.File("EKORVANT.TXT");
    const Row rows[] = {
        {1,
         "'" + path + "' was not found.\r\n\r\nProbably this file will be provided in the future."},
        {0, "'" + path + "'が見つかりません."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Lang);
        Boxes.Boxes.clear();
        Language = row.Lang;
        int windows = 0;
        RunShowTextFile("EKORVANT.TXT", &windows);
        EXPECT_EQ(windows, 0);
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_EQ(Boxes.Boxes[0].Text, row.Text);
    }
}

// The help texts delivered beside the program: Shift-JIS with CR LF, and
// covering what the program shows the user.
TEST(HelpTexts, AreShiftJisWithCrLfAndExplainTheWarningsAndFiles) {
    for (const char* name : {"EKORVANT.TXT", "KORVANT.TXT"}) {
        SCOPED_TRACE(name);
        const std::string bytes =
            TempDir::ReadFile(std::string(KORVANT_SOURCE_DIR) + "/data/" + name);
        ASSERT_FALSE(bytes.empty());
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at " << i;
            }
        }
        const QString text = TextFromFile(bytes);
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << "not Shift-JIS";
        EXPECT_EQ(TextToFile(text), bytes);
        for (const QString& term :
             {u"*DUP*"_s, u"*INV*"_s, u"DXCC Unknown"_s, u"Too many Warnings"_s, u"ARRL.DX"_s,
              u"KORVANT.ini"_s, u"Edit multi"_s, u".sum"_s, u".chk"_s, u".ana"_s})
            EXPECT_TRUE(text.contains(term)) << term.toStdString();
    }
    EXPECT_TRUE(
        TextFromFile(TempDir::ReadFile(std::string(KORVANT_SOURCE_DIR) + "/data/KORVANT.TXT"))
            .contains(u"マルチプライヤの修正"_s));
}

// Each help text names every command of the main window's menus, as its
// language captions it.
TEST(HelpTexts, NameEveryMenuItemOfTheirLanguage) {
    FakePresenter boxes;
    ScopedPresenter presenter(&boxes);
    const int32_t saved = Language;
    for (const char* name : {"EKORVANT.TXT", "KORVANT.TXT"}) {
        SCOPED_TRACE(name);
        const bool english = name[0] == 'E';
        const QString text =
            TextFromFile(TempDir::ReadFile(std::string(KORVANT_SOURCE_DIR) + "/data/" + name));
        TempDir folder;
        TMainWnd wnd(FromPath(folder.path()),
                     QLocale(english ? QLocale::English : QLocale::Japanese));
        for (QMenu* menu : {wnd.KF, wnd.KV, wnd.KH})
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                // "&Load log...", "ログシート(&L)...": the caption without its
                // mnemonic and its dots.
                QString caption = action->text();
                caption.remove(QRegularExpression(u"\\(&.\\)"_s));
                caption.remove(u'&');
                caption.remove(u"..."_s);
                EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
            }
        wnd.close();
        WorkLog.Close();
    }
    Language = saved;
    ResetSettings();
}

} // namespace
