// SPDX-License-Identifier: GPL-3.0-or-later
// File: "Check entries...": the rules of the check and the output folder are
// asked for, the check runs with a progress bar, the results table lists the
// entries, each report opens in the viewer; both languages.
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "MainWindowTest.h"
#include "WindowTest.h"
#include "check/CheckCli.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "ui/CheckWnd.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks two small entries that refer to each other, through the same windows as a user:
// CheckEntries asks for the folder, AskCheckRules for the rules and the output folder, and
// TCheckWnd runs the check and shows the table and the reports. A ModalAnswer must exist before
// the call that opens its dialog, since that call returns only when the dialog is closed. The
// language, the country table and the rules kept for the session are shared by the tests, so those
// that change them set them back.
std::string SheetLine(const char* band, const char* time, const char* call, const char* sent,
                      const char* rcvd) {
    // Ample for the short fields used here. A longer line would be cut by snprintf and lose its
    // line end, and with it the border to the next QSO.
    char line[160];
    std::snprintf(line, sizeof line, "%-4s %5s %4s %-13s %-3s %-3s %-3s %-3s %-8s %s\r\n", band,
                  "1/02", time, call, "599", sent, "599", rcvd, "", "2");
    return line;
}

class CheckWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        mkdir(Dir.File("entries").c_str(), 0755);
        // JA1AAA sends 45 in both QSOs. JA3CCC has no entry here and is in no other log, which
        // makes that QSO a unique.
        Dir.Write("entries/JA1AAA.txt", "[JA1AAA.20]------\r\n" +
                                            SheetLine("14", "0100", "JA2BBB", "45", "50") +
                                            SheetLine("14", "0110", "JA3CCC", "45", "33"));
        // The same QSO seen from the other side, one minute later. It has 44 where JA1AAA sent 45,
        // so the exchange is busted in this entry and not in the other.
        Dir.Write("entries/JA2BBB.txt",
                  "[JA2BBB.20]------\r\n" + SheetLine("14", "0101", "JA1AAA", "50", "44"));
        DxccTable.LoadTable(KORVANT_SOURCE_DIR "/data/ARRL.DX");
    }
    void TearDown() override {
        // The table is global; emptied here, it does not reach the tests that follow.
        DxccTable.ClearTable();
        MainWindowTest::TearDown();
    }
    // Checks the two entries into the folder out. The wait runs the event loop, for ten seconds at
    // most, until the window says that it has finished; table and reports are complete only then.
    void RunCheck(TCheckWnd& window) {
        window.Start(Dir.File("entries"), Dir.File("out"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Finished(); }, 10000));
    }
};

// The rules dialog's controls, found as a user finds them.
struct RulesControls {
    explicit RulesControls(QDialog& d)
        : Window(d.findChild<QSpinBox*>(u"WindowEdit"_s)),
          Penalty(d.findChild<QSpinBox*>(u"PenaltyEdit"_s)),
          Keep(d.findChild<QRadioButton*>(u"KeepUniques"_s)),
          Remove(d.findChild<QRadioButton*>(u"RemoveUniques"_s)),
          Rst(d.findChild<QCheckBox*>(u"CheckRst"_s)),
          FromName(d.findChild<QCheckBox*>(u"CallFromName"_s)),
          Output(d.findChild<QLineEdit*>(u"OutputFolder"_s)),
          Browse(d.findChild<QPushButton*>(u"BrowseButton"_s)),
          Ok(d.findChild<QPushButton*>(u"OKButton"_s)),
          Cancel(d.findChild<QPushButton*>(u"CancelButton"_s)) {}
    // A control that is not found by its name is a null pointer, so this is asked before the
    // pointers are used.
    bool Complete() const {
        return Window && Penalty && Keep && Remove && Rst && FromName && Output && Browse && Ok &&
               Cancel;
    }
    QSpinBox *Window, *Penalty;
    QRadioButton *Keep, *Remove;
    QCheckBox *Rst, *FromName;
    QLineEdit* Output;
    QPushButton *Browse, *Ok, *Cancel;
};

// The session's rules are put back to the defaults when the test ends, as a
// user would set them back, so that no other test starts from this one's.
struct DefaultRulesAfterwards {
    // Opens the rules dialog once more and accepts it with the default values, which the session
    // then keeps. As a destructor it also runs when an ASSERT leaves the test early.
    ~DefaultRulesAfterwards() {
        ModalAnswer<TCheckRulesDlg> answer([](TCheckRulesDlg& d) {
            const CCheckOptions defaults;
            RulesControls c(d);
            c.Window->setValue(defaults.Window);
            c.Penalty->setValue(int(defaults.Penalty));
            (defaults.RemoveUniques ? c.Remove : c.Keep)->setChecked(true);
            c.Rst->setChecked(defaults.CheckRst);
            c.FromName->setChecked(defaults.CallFromName);
            d.accept();
        });
        CCheckOptions rules;
        std::string out;
        // The rules and folder handed back are not used; what counts is what the dialog will start
        // from next time.
        AskCheckRules(nullptr, "/", rules, out);
    }
};

TEST_F(CheckWindowTest, TheResultsTableAndTheReports) {
    Language = 1;
    TCheckWnd window(nullptr);
    RunCheck(window);
    // The bar counts in thousandths, so this is its end.
    EXPECT_EQ(window.findChild<QProgressBar*>(u"Progress"_s)->value(), 1000);
    QTableWidget* table = window.Table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), u"Callsign"_s);
    EXPECT_EQ(table->item(0, 2)->text(), u"JA1AAA"_s);
    EXPECT_EQ(table->item(1, 2)->text(), u"JA2BBB"_s);
    // The argument is a row of the table; -1 asks for the summary of the whole check.
    EXPECT_TRUE(window.ReportText(1).contains(u"Busted exchange"_s));
    EXPECT_TRUE(window.ReportText(-1).contains(u"Entries checked: 2"_s));
    EXPECT_TRUE(Dir.Exists("out/JA1AAA.lcr"));
    EXPECT_TRUE(Boxes.Boxes.empty());

    // The viewer shows the selected row's report.
    // The viewer shows the selected row's report, whole lines in a
    // fixed-pitch font, and the keyboard reaches the text at once.
    QString shown;
    // These stay false when the viewer or its text is not found, so the checks after the block
    // fail then too.
    bool fixed = false, focused = false, wholeLines = false;
    {
        ModalAnswer<QDialog> answer([&](QDialog& viewer) {
            if (auto* text = viewer.findChild<QPlainTextEdit*>(u"CheckReportText"_s)) {
                shown = text->toPlainText();
                fixed = QFontInfo(text->font()).fixedPitch();
                // Having the focus is not enough for a text that is only read: the keyboard must
                // also be allowed to select in it.
                focused = viewer.focusWidget() == text &&
                          (text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
                const QRect area = viewer.screen()->availableGeometry();
                // Either nothing is left to scroll sideways, or the viewer is already as wide as
                // the screen, give or take a pixel, and cannot show more.
                wholeLines = text->horizontalScrollBar()->maximum() == 0 ||
                             viewer.frameGeometry().width() >= area.width() - 1;
            }
            viewer.accept();
        });
        // The button opens the report of the selected row, so the selection comes first.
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
    // The column is looked up by its heading, which is broken into two lines, so the test does not
    // depend on its number.
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == u"Busted\nexchange"_s)
            busted = c;
    ASSERT_GE(busted, 0);
    // Descending order puts the count of 1 above the count of 0 and so turns the two rows round.
    table->horizontalHeader()->setSortIndicator(busted, Qt::DescendingOrder);
    EXPECT_EQ(table->item(0, 2)->text(), u"JA2BBB"_s);
    EXPECT_EQ(table->item(0, busted)->text(), u"1"_s);
    // Its heading keeps its room beside the sort mark.
    EXPECT_GE(table->columnWidth(busted), table->horizontalHeader()->sectionSizeHint(busted));
    // Rows are counted as they stand in the sorted table: JA2BBB, second in the results, is now
    // row 0.
    EXPECT_TRUE(window.ReportText(0).contains(u"Callsign:  JA2BBB"_s));
    EXPECT_TRUE(window.ReportText(1).contains(u"Callsign:  JA1AAA"_s));
    QString title;
    {
        ModalAnswer<QDialog> answer([&](QDialog& viewer) {
            title = viewer.windowTitle();
            viewer.accept();
        });
        table->selectRow(0);
        // The Return key in the table opens the same viewer as the button; its title tells which
        // entry it took.
        QTest::keyClick(table, Qt::Key_Return);
    }
    EXPECT_EQ(title, u"JA2BBB: log check report"_s);
    // Back to the results' order by the class column.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(table->item(0, 2)->text(), u"JA1AAA"_s);
}

TEST_F(CheckWindowTest, TheWindowIsAsWideAsItsColumnsAsTheScreenLetsIt) {
    // The headings differ in length between the languages, so the widths are checked in both.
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
        // A window that fills the screen may have to scroll its columns. Only a narrower one must
        // have room for them all.
        if (window.frameGeometry().width() < area.width() - 1) {
            EXPECT_GE(table->viewport()->width(), columns);
        }
        // Every heading shows whole in its column.
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString heading = table->horizontalHeaderItem(c)->text();
            int widest = 0;
            // A heading may have several lines, and its column needs the width of the longest one,
            // not of the whole text.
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
        {1, true, "Move it out of the folder, or check again with another output folder"},
        {0, true, "別の出力先フォルダを選んで"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Said);
        Language = c.Language;
        Boxes.Boxes.clear();
        const std::string out = c.Foreign ? "foreign" : "plain";
        if (c.Foreign) {
            // Each folder comes up once per language. The second time mkdir finds it there and
            // changes nothing, and the file gets the same text again.
            mkdir(Dir.File(out).c_str(), 0755);
            // One of the check's own outputs has this name, so writing would replace the notes.
            Dir.Write(out + "/results.txt", "the committee's own notes\r\n");
        } else {
            Dir.Write(out, "a file\r\n");
        }
        TCheckWnd window(nullptr);
        window.Start(Dir.File("entries"), Dir.File(out));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Finished(); }, 10000));
        // Finished and Written are two things: the check has run to its end, but its outputs were
        // not written.
        EXPECT_FALSE(window.Written());
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_NE(Boxes.Boxes[0].Text.find(c.Said), std::string::npos) << Boxes.Boxes[0].Text;
        // The option belongs to the command line and means nothing to someone at the window.
        EXPECT_EQ(Boxes.Boxes[0].Text.find("--out"), std::string::npos);
        // With nothing written, the status line must not claim a place for the outputs.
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
    // Two files that are left out for different reasons, one without any QSO in it and one without
    // any content; both count in the status line.
    Dir.Write("junk/notes.txt", "not an entry\r\n");
    Dir.Write("junk/empty.adi", "");
    TCheckWnd window(nullptr);
    window.Start(Dir.File("junk"), Dir.File("junk-check"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Finished(); }, 10000));
    // The output folder is made only when there is something to put in it.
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
    // Set before the window is made, as the title is checked before any check has run.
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
    // The function takes the place of the folder dialog, and its empty answer stands for Cancel.
    CheckEntries(Wnd.get(), [&] {
        asked = true;
        return QString();
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Dir.Exists("entries-check"));
}

TEST_F(CheckWindowTest, TheRulesStartAsTheCommandLinesWithItsRanges) {
    Language = 1;
    TCheckRulesDlg dialog(nullptr, CCheckOptions(), Dir.File("entries-check"));
    RulesControls c(dialog);
    ASSERT_TRUE(c.Complete());
    // OK at once runs the check as korvant-check runs it without options.
    const CCheckOptions cli, shown = dialog.Rules();
    EXPECT_EQ(shown.Window, cli.Window);
    EXPECT_EQ(shown.Penalty, cli.Penalty);
    EXPECT_EQ(shown.RemoveUniques, cli.RemoveUniques);
    EXPECT_TRUE(c.Keep->isChecked());
    EXPECT_EQ(shown.CheckRst, cli.CheckRst);
    EXPECT_EQ(shown.CallFromName, cli.CallFromName);
    EXPECT_EQ(dialog.OutputFolder(), Dir.File("entries-check"));
    // Each field takes exactly what the command line takes: its largest
    // value is accepted there (the parse goes on to ask for --out), one more
    // is refused.
    struct Range {
        const char* Option;
        QSpinBox* Field;
    } ranges[] = {{"--window", c.Window}, {"--penalty", c.Penalty}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.Option);
        EXPECT_EQ(r.Field->minimum(), 0);
        // Tells whether the command line refuses the value itself. The exit code is 2 either way,
        // because --out is missing too, so only the message that names the option tells the two
        // apart.
        auto refused = [&](int value) {
            std::ostringstream out, err;
            // The colons reach the command line's function; without them the fixture's own
            // RunCheck would be taken.
            EXPECT_EQ(::RunCheck({r.Option, std::to_string(value)}, "/nonexistent/", out, err), 2);
            return err.str().find(std::string("option '") + r.Option) != std::string::npos;
        };
        EXPECT_FALSE(refused(r.Field->maximum()));
        EXPECT_TRUE(refused(r.Field->maximum() + 1));
        EXPECT_FALSE(refused(r.Field->minimum()));
    }
}

TEST_F(CheckWindowTest, TheChosenRulesAndOutputFolderMakeTheCheck) {
    // Declared first and so destroyed last, when the answers made in this test are gone and cannot
    // catch its dialog.
    DefaultRulesAfterwards putBack;
    Language = 1;
    mkdir(Dir.File("mine").c_str(), 0755);
    int browsed = 0, shown = 0;
    CCheckOptions used;
    QString checkedQsos, status;
    {
        // Three answers wait at the same time, each for its own kind of dialog: Browse opens the
        // folder dialog from within the rules dialog, and the check window follows once both are
        // closed.
        ModalAnswer<QFileDialog> pick([&](QFileDialog& d) {
            ++browsed;
            d.setDirectory(FromPath(Dir.File("mine")));
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so it still runs the file dialog's own accept.
            static_cast<QDialog&>(d).accept();
        });
        ModalAnswer<TCheckRulesDlg> rules([&](TCheckRulesDlg& d) {
            RulesControls c(d);
            c.Window->setValue(7);
            c.Penalty->setValue(3);
            c.Remove->setChecked(true);
            c.Rst->setChecked(true);
            c.FromName->setChecked(true);
            // Returns only when the folder dialog is closed, so the chosen folder is in the field
            // before OK is pressed.
            c.Browse->click();
            c.Ok->click();
        });
        ModalAnswer<TCheckWnd> done([&](TCheckWnd& w) {
            // Leaving without an answer keeps the window open, and it is asked again later. Only
            // the turn that finds the check finished is counted and read.
            if (!w.Finished())
                return;
            ++shown;
            used = w.Check().Options;
            checkedQsos = w.Table()->item(0, 5)->text();
            status = w.StatusLine()->text();
            w.accept();
        });
        CheckEntries(nullptr, [&] { return FromPath(Dir.File("entries")); });
        EXPECT_EQ(rules.Count, 1);
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(used.Window, 7);
    // The options are read from the check itself, so the values went all the way from the fields
    // to the run.
    EXPECT_EQ(used.Penalty, 3u);
    EXPECT_TRUE(used.RemoveUniques);
    EXPECT_TRUE(used.CheckRst);
    EXPECT_TRUE(used.CallFromName);
    // JA1AAA's unique QSO with JA3CCC scores nothing: one of its two stands.
    EXPECT_EQ(checkedQsos, u"1"_s);
    // The outputs are in the folder chosen, and nowhere else.
    const std::string summary = Dir.Read("mine/summary.txt");
    EXPECT_NE(summary.find("Window: 7 minutes"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Unique QSOs: removed"), std::string::npos);
    EXPECT_NE(summary.find("RST checked: yes"), std::string::npos);
    EXPECT_NE(summary.find("Call of an ADIF file without one from its file name: yes"),
              std::string::npos);
    EXPECT_NE(summary.find("Penalty per not-in-log and busted call: 3"), std::string::npos);
    EXPECT_TRUE(Dir.Exists("mine/JA1AAA.lcr"));
    EXPECT_FALSE(Dir.Exists("entries-check"));
    EXPECT_TRUE(status.contains(u"Outputs in "_s + FromPath(Dir.File("mine"))))
        << status.toStdString();
    EXPECT_TRUE(Boxes.Boxes.empty());

    // The next check starts from these rules; the folder chosen is proposed
    // again for the same entries only.
    for (const std::string& entries : {Dir.File("entries"), Dir.File("other")}) {
        SCOPED_TRACE(entries);
        CCheckOptions shown;
        QString output;
        ModalAnswer<TCheckRulesDlg> look([&](TCheckRulesDlg& d) {
            shown = d.Rules();
            output = RulesControls(d).Output->text();
            // Rejecting changes nothing that is kept, so the second round sees the same state as
            // the first.
            d.reject();
        });
        CCheckOptions rules;
        std::string out;
        EXPECT_FALSE(AskCheckRules(nullptr, entries, rules, out));
        EXPECT_EQ(shown.Penalty, 3u);
        EXPECT_TRUE(shown.RemoveUniques);
        EXPECT_EQ(output,
                  FromPath(entries == Dir.File("entries") ? Dir.File("mine") : entries + "-check"));
    }
}

TEST_F(CheckWindowTest, CancelInTheRulesStartsNothing) {
    Language = 1;
    ModalAnswer<TCheckRulesDlg> cancel([](TCheckRulesDlg& d) {
        RulesControls c(d);
        c.Penalty->setValue(9);
        c.Cancel->click();
    });
    // No check window should appear. If one did, this would close it, so that the test fails by
    // its count and does not hang.
    ModalAnswer<TCheckWnd> window([](TCheckWnd& w) { w.reject(); });
    CheckEntries(nullptr, [&] { return FromPath(Dir.File("entries")); });
    EXPECT_EQ(cancel.Count, 1);
    EXPECT_EQ(window.Count, 0);
    EXPECT_FALSE(Dir.Exists("entries-check"));
    // What was changed before Cancel is not kept.
    CCheckOptions shown;
    ModalAnswer<TCheckRulesDlg> look([&](TCheckRulesDlg& d) {
        shown = d.Rules();
        d.reject();
    });
    CCheckOptions rules;
    std::string out;
    // The dialog is opened a second time only to read what it starts from: the penalty is 0 again
    // and not the 9 typed before Cancel.
    EXPECT_FALSE(AskCheckRules(nullptr, Dir.File("entries"), rules, out));
    EXPECT_EQ(shown.Penalty, 0u);
}

TEST_F(CheckWindowTest, AnOutputFolderWithoutItsWholePathIsRefused) {
    for (int language : {1, 0}) {
        // Nothing, blanks only and a path without its root are refused alike.
        for (const char* typed : {"", "  ", "relative/out"}) {
            SCOPED_TRACE(typed);
            Language = language;
            Boxes.Boxes.clear();
            TCheckRulesDlg dialog(nullptr, CCheckOptions(), Dir.File("entries-check"));
            RulesControls c(dialog);
            // Shown without being modal, so that the click on OK returns here and the dialog can
            // be looked at while it is still open.
            dialog.show();
            c.Output->setText(QString::fromUtf8(typed));
            c.Ok->click();
            EXPECT_TRUE(dialog.isVisible());
            // This is also the value before any answer, so together with the visible dialog it
            // shows that OK was not taken.
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            ASSERT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_NE(Boxes.Boxes[0].Text.find(language ? "whole path" : "フルパス"),
                      std::string::npos);
            // The whole path is taken, without a trailing separator.
            c.Output->setText(FromPath(Dir.File("mine") + "/"));
            c.Ok->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.OutputFolder(), Dir.File("mine"));
        }
    }
    Language = 1;
}

TEST_F(CheckWindowTest, TheRulesDialogSpeaksBothLanguagesWithMnemonics) {
    struct Case {
        int Language;
        const char16_t* Title;
        const char16_t* Browse;
    } cases[] = {{1, u"Rules of the check", u"&Browse..."}, {0, u"チェックの規則", u"参照(&B)..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Language);
        Language = c.Language;
        TCheckRulesDlg dialog(nullptr, CCheckOptions(), Dir.File("entries-check"));
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(c.Title));
        RulesControls controls(dialog);
        ASSERT_TRUE(controls.Complete());
        EXPECT_EQ(controls.Browse->text(), QString::fromUtf16(c.Browse));
        // Every field is reached by its own letter: the captions of the
        // fields and the check and radio buttons each have one, none twice.
        std::vector<QString> captions;
        // Only a label with a buddy leads to a field by its letter; other labels need none.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy())
                captions.push_back(label->text());
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button != controls.Ok && button != controls.Cancel)
                captions.push_back(button->text());
        // Three labels, for the window, the penalty and the output folder, and five buttons: the
        // two choices for uniques, the two check boxes and Browse.
        EXPECT_EQ(captions.size(), 8u);
        std::set<QChar> letters;
        for (const QString& caption : captions) {
            const qsizetype at = caption.indexOf(u'&');
            ASSERT_GE(at, 0) << caption.toStdString();
            // Letters are compared in upper case, as the keyboard makes no difference. The insert
            // fails when another caption already has the letter; in Japanese it stands in
            // brackets, as in (&B).
            EXPECT_TRUE(letters.insert(caption[at + 1].toUpper()).second) << caption.toStdString();
        }
        // Both languages' texts and the period of File: Setup are shown whole.
        dialog.show();
        // The mark before the letter is not drawn, so it is taken out of a copy of the text before
        // measuring.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text().remove(u'&')),
                      label->contentsRect().width())
                << label->text().toStdString();
    }
    Language = 1;
}

TEST_F(CheckWindowTest, TheFolderChooserSpeaksTheProgramsLanguage) {
    // Read once before the dialogs, which do not change the folder, so both languages must show
    // this same moment in their own form.
    const QDateTime made = QFileInfo(FromPath(Dir.File("entries"))).lastModified();
    // English comes last, so the translation of Qt's own texts is left in the language that the
    // other tests use.
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        Language = language;
        // Language chooses the program's own texts; those that Qt supplies in the dialog need
        // their translation changed as well.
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
        // The expected date is made with the short format of the language's locale, so a dialog
        // that kept the other locale would show a different text.
        EXPECT_EQ(date.toStdString(), QLocale(language ? QLocale::English : QLocale::Japanese)
                                          .toString(made, QLocale::ShortFormat)
                                          .toStdString());
    }
    Language = 1;
}

} // namespace
