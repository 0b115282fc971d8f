// File: "Check entries...": the check runs with a progress bar, the results
// table lists the entries, each report opens in the viewer; both languages.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "MainWindowTest.h"
#include "WindowTest.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "ui/CheckWnd.h"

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
        Dir.Write("entries/JA2BBB.txt", "[JA2BBB.20]------\r\n" +
                                            SheetLine("14", "0101", "JA1AAA", "50", "44"));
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
    QString shown;
    {
        ModalAnswer<QDialog> answer([&](QDialog& viewer) {
            if (auto* text = viewer.findChild<QPlainTextEdit*>(u"CheckReportText"_s))
                shown = text->toPlainText();
            viewer.accept();
        });
        table->selectRow(1);
        window.findChild<QPushButton*>(u"ReportButton"_s)->click();
    }
    EXPECT_TRUE(shown.contains(u"JA2BBB"_s));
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

} // namespace
