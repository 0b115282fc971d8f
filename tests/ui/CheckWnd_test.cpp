// SPDX-License-Identifier: GPL-3.0-or-later
// File: "Check entries...": the check runs with a progress bar, the results
// table lists the entries, each report opens in the viewer; both languages.
#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "MainWindowTest.h"
#include "WindowTest.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "ui/CheckWnd.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::string SheetLine(const char* band, const char* time, const char* call, const char* sent,
                      const char* rcvd) {
    char line[160];
    std::snprintf(line, sizeof line, "%-4s %5s %4s %-13s %-3s %-3s %-3s %-3s %-8s %s\r\n", band,
                  "1/02", time, call, "599", sent, "599", rcvd, "", "2");
    return line;
}

class CheckWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        mkdir(Dir.File("entries").c_str(), 0755);
        Dir.Write("entries/JA1AAA.txt", "[JA1AAA.20]------\r\n" +
                                            SheetLine("14", "0100", "JA2BBB", "45", "50") +
                                            SheetLine("14", "0110", "JA3CCC", "45", "33"));
        Dir.Write("entries/JA2BBB.txt",
                  "[JA2BBB.20]------\r\n" + SheetLine("14", "0101", "JA1AAA", "50", "44"));
        DxccTable.LoadTable(KORVANT_SOURCE_DIR "/data/ARRL.DX");
    }
    void TearDown() override {
        DxccTable.ClearTable();
        MainWindowTest::TearDown();
    }
    void RunCheck(TCheckWnd& window) {
        window.Start(Dir.File("entries"), Dir.File("out"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Finished(); }, 10000));
    }
};

TEST_F(CheckWindowTest, TheResultsTableAndTheReports) {
    Language = 1;
    TCheckWnd window(nullptr);
    RunCheck(window);
    EXPECT_EQ(window.findChild<QProgressBar*>(u"Progress"_s)->value(), 1000);
    QTableWidget* table = window.Table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), u"Callsign"_s);
    EXPECT_EQ(table->item(0, 2)->text(), u"JA1AAA"_s);
    EXPECT_EQ(table->item(1, 2)->text(), u"JA2BBB"_s);
    EXPECT_TRUE(window.ReportText(1).contains(u"Busted exchange"_s));
    EXPECT_TRUE(window.ReportText(-1).contains(u"Entries checked: 2"_s));
    EXPECT_TRUE(Dir.Exists("out/JA1AAA.lcr"));
    EXPECT_TRUE(Boxes.Boxes.empty());

    // The viewer shows the selected row's report.
    // The viewer shows the selected row's report, whole lines in a
    // fixed-pitch font, and the keyboard reaches the text at once.
    QString shown;
    bool fixed = false, focused = false, wholeLines = false;
    {
        ModalAnswer<QDialog> answer([&](QDialog& viewer) {
            if (auto* text = viewer.findChild<QPlainTextEdit*>(u"CheckReportText"_s)) {
                shown = text->toPlainText();
                fixed = QFontInfo(text->font()).fixedPitch();
                focused = viewer.focusWidget() == text &&
                          (text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
                const QRect area = viewer.screen()->availableGeometry();
                wholeLines = text->horizontalScrollBar()->maximum() == 0 ||
                             viewer.frameGeometry().width() >= area.width() - 1;
            }
            viewer.accept();
        });
        table->selectRow(1);
        window.findChild<QPushButton*>(u"ReportButton"_s)->click();
    }
    EXPECT_TRUE(shown.contains(u"JA2BBB"_s));
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(wholeLines);
    // The status line tells what was checked and where the outputs are.
    EXPECT_TRUE(window.StatusLine()->text().contains(u"Outputs in "_s + FromPath(Dir.File("out"))))
        << window.StatusLine()->text().toStdString();
}

TEST_F(CheckWindowTest, SortedByAColumnEachRowStillOpensItsOwnReport) {
    Language = 1;
    TCheckWnd window(nullptr);
    window.show();
    RunCheck(window);
    QTableWidget* table = window.Table();
    // In the order of the results first; the checked points and multipliers
    // stand beside the scores, as in results.txt.
    EXPECT_EQ(table->item(0, 2)->text(), u"JA1AAA"_s);
    EXPECT_EQ(table->horizontalHeaderItem(8)->text(), u"Points"_s);
    EXPECT_EQ(table->horizontalHeaderItem(9)->text(), u"Multipliers"_s);
    // Busted exchange: JA2BBB has one, JA1AAA none; sorted by it, numbers by value.
    int busted = -1;
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == u"Busted\nexchange"_s)
            busted = c;
    ASSERT_GE(busted, 0);
    table->horizontalHeader()->setSortIndicator(busted, Qt::DescendingOrder);
    EXPECT_EQ(table->item(0, 2)->text(), u"JA2BBB"_s);
    EXPECT_EQ(table->item(0, busted)->text(), u"1"_s);
    // Its heading keeps its room beside the sort mark.
    EXPECT_GE(table->columnWidth(busted), table->horizontalHeader()->sectionSizeHint(busted));
    EXPECT_TRUE(window.ReportText(0).contains(u"Callsign:  JA2BBB"_s));
    EXPECT_TRUE(window.ReportText(1).contains(u"Callsign:  JA1AAA"_s));
    QString title;
    {
        ModalAnswer<QDialog> answer([&](QDialog& viewer) {
            title = viewer.windowTitle();
            viewer.accept();
        });
        table->selectRow(0);
        QTest::keyClick(table, Qt::Key_Return);
    }
    EXPECT_EQ(title, u"JA2BBB: log check report"_s);
    // Back to the results' order by the class column.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(table->item(0, 2)->text(), u"JA1AAA"_s);
}

TEST_F(CheckWindowTest, TheWindowIsAsWideAsItsColumnsAsTheScreenLetsIt) {
    for (int language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        TCheckWnd window(nullptr);
        window.show();
        RunCheck(window);
        QTableWidget* table = window.Table();
        int columns = 0;
        for (int c = 0; c < table->columnCount(); ++c)
            columns += table->columnWidth(c);
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window.frameGeometry()));
        if (window.frameGeometry().width() < area.width() - 1) {
            EXPECT_GE(table->viewport()->width(), columns);
        }
        // Every heading shows whole in its column.
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString heading = table->horizontalHeaderItem(c)->text();
            int widest = 0;
            for (const QString& line : heading.split(u'\n'))
                widest = std::max(widest,
                                  table->horizontalHeader()->fontMetrics().horizontalAdvance(line));
            EXPECT_GE(table->columnWidth(c), widest) << heading.toStdString();
        }
    }
    Language = 1;
}

TEST_F(CheckWindowTest, AnOutputFolderInTheWayIsToldInTheLanguage) {
    struct Case {
        int Language;
        bool Foreign; // a file of another's in the folder, else a file at its name
        const char* Said;
    } cases[] = {
        {1, false, "is not a folder"},
        {0, false, "はフォルダではありません"},
        {1, true, "Move it out of the folder"},
        {0, true, "チェックが書いたファイルではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Said);
        Language = c.Language;
        Boxes.Boxes.clear();
        const std::string out = c.Foreign ? "foreign" : "plain";
        if (c.Foreign) {
            mkdir(Dir.File(out).c_str(), 0755);
            Dir.Write(out + "/results.txt", "the committee's own notes\r\n");
        } else {
            Dir.Write(out, "a file\r\n");
        }
        TCheckWnd window(nullptr);
        window.Start(Dir.File("entries"), Dir.File(out));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Finished(); }, 10000));
        EXPECT_FALSE(window.Written());
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_NE(Boxes.Boxes[0].Text.find(c.Said), std::string::npos) << Boxes.Boxes[0].Text;
        EXPECT_EQ(Boxes.Boxes[0].Text.find("--out"), std::string::npos);
        EXPECT_FALSE(
            window.StatusLine()->text().contains(c.Language ? u"Outputs in"_s : u"出力先"_s));
        if (c.Foreign) {
            EXPECT_EQ(Dir.Read(out + "/results.txt"), "the committee's own notes\r\n");
        }
        // The results are shown all the same.
        EXPECT_EQ(window.Table()->rowCount(), 2);
    }
    Language = 1;
}

TEST_F(CheckWindowTest, AFolderWithoutEntriesWritesNothingAndSaysSo) {
    Language = 1;
    mkdir(Dir.File("junk").c_str(), 0755);
    Dir.Write("junk/notes.txt", "not an entry\r\n");
    Dir.Write("junk/empty.adi", "");
    TCheckWnd window(nullptr);
    window.Start(Dir.File("junk"), Dir.File("junk-check"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Finished(); }, 10000));
    EXPECT_FALSE(Dir.Exists("junk-check"));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find("No entry in"), std::string::npos) << Boxes.Boxes[0].Text;
    EXPECT_EQ(window.Table()->rowCount(), 0);
    // The summary names the files and why they were left out.
    EXPECT_TRUE(window.ReportText(-1).contains(u"notes.txt"_s));
    EXPECT_TRUE(window.StatusLine()->text().contains(u"2 left out"_s))
        << window.StatusLine()->text().toStdString();
}

TEST_F(CheckWindowTest, JapaneseCaptions) {
    Language = 0;
    TCheckWnd window(nullptr);
    EXPECT_EQ(window.windowTitle(), u"エントリーのチェック"_s);
    RunCheck(window);
    EXPECT_EQ(window.Table()->horizontalHeaderItem(2)->text(), u"コールサイン"_s);
    EXPECT_TRUE(window.ReportText(1).contains(u"ナンバー誤り"_s));
    Language = 1;
}

TEST_F(CheckWindowTest, TheFileMenuOffersTheCheck) {
    Start();
    auto* action = Wnd->findChild<QAction*>(u"KFK"_s);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), u"Check &entries..."_s);
    // A folder chooser that is cancelled runs nothing.
    bool asked = false;
    CheckEntries(Wnd.get(), [&] {
        asked = true;
        return QString();
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Dir.Exists("entries-check"));
}

TEST_F(CheckWindowTest, TheFolderChooserSpeaksTheProgramsLanguage) {
    const QDateTime made = QFileInfo(FromPath(Dir.File("entries"))).lastModified();
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        Language = language;
        UseQtTranslation(language);
        QString title, date;
        ModalAnswer<QFileDialog> look([&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            date = ShownFileDate(dialog, u"entries"_s);
            dialog.reject();
        });
        EXPECT_TRUE(ChooseEntriesFolder(nullptr, FromPath(Dir.path())).isEmpty());
        EXPECT_EQ(look.Count, 1);
        EXPECT_EQ(title, language ? u"Folder of the entries"_s : u"エントリーのフォルダの選択"_s);
        EXPECT_EQ(date.toStdString(), QLocale(language ? QLocale::English : QLocale::Japanese)
                                          .toString(made, QLocale::ShortFormat)
                                          .toStdString());
    }
    Language = 1;
}

} // namespace
