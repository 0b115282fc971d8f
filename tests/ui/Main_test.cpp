// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven offscreen: start-up in each language, Load log to the
// grid and the warnings pane, a warning line selecting its QSO, the multiplier
// edit written back into both files, Setup and Re-totalize, the View menu, and
// closing.
#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "WindowTest.h"
#include "logdata/FileLock.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "ui/FEdit.h"
#include "ui/Main.h"
#include "ui/OptDlg.h"
#include "ui/QsoDlg.h"
#include "ui/QsoGrid.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"
#include "ui/WebRef.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const PrefixTable = "! entity;prefixes;zone;continent\r\n"
                                "DL;DA-DR;;EU;\r\n"
                                "G;G,M;;EU;\r\n"
                                "W;K,W,N;;NA;\r\n"
                                "$\r\n";

const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Japanese(QLocale::Japanese, QLocale::Japan);

// A contest QSO logged at 21:mm Japan time on 15 June 2024 (12:mm UTC).
QSOREC Qso(const std::string& call, int minute, uint8_t band = 6, uint8_t mode = ModeRtty) {
    QSOREC r = MakeQso(call, 24, 615, TimeOf(21, minute), mode, band);
    r.setSent("59945");
    r.setRcvd("59930");
    return r;
}

// 25 contest QSOs, work-log record k at 12:k UTC, all resolved by the prefix table.
std::vector<QSOREC> CleanLog() {
    std::vector<QSOREC> records;
    for (int k = 0; k < 25; ++k)
        records.push_back(Qso(std::string("DL1A") + char('A' + k) + "A", k));
    return records;
}

// The same with an unknown station: 5X1AA on 14 MHz (work-log record 11, the
// warning line "12 ...") and on 7 MHz (record 12), a station written in lower
// case (record 13), and a CW QSO with 5X1AA that is no contest QSO.
std::vector<QSOREC> LogWithUnknown() {
    std::vector<QSOREC> records = CleanLog();
    records[11] = Qso("5X1AA", 11);
    records[12] = Qso("5X1AA", 12, 4);
    records[13] = Qso("5x1aa", 13);
    records.push_back(Qso("5X1AA", 40, 6, 1));
    return records;
}

// Collects what QAbstractItemModelTester reports.
QStringList* ModelTestMessages = nullptr;
void CollectModelTest(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (ModelTestMessages && context.category && std::strcmp(context.category, "qt.modeltest") == 0)
        ModelTestMessages->append(message);
}

class MainWndTest : public ::testing::Test {
  protected:
    void SetUp() override { Dir.Write("ARRL.DX", PrefixTable); }

    void TearDown() override {
        if (Wnd)
            Wnd->close();
        Wnd.reset();
        WorkLog.Close();
    }

    TMainWnd& Start(const QLocale& locale = English) {
        Wnd = std::make_unique<TMainWnd>(FromPath(Dir.path()), locale);
        return *Wnd;
    }

    // Starts with the station JA1ABC set up.
    TMainWnd& StartStation(const QLocale& locale = English) {
        Dir.Write("KORVANT.ini", "[Define]\r\nCall=JA1ABC\r\n");
        return Start(locale);
    }

    std::string WriteLog(const std::vector<QSOREC>& records) {
        LogBuilder builder;
        for (const QSOREC& r : records)
            builder.Add(r);
        return builder.WriteTo(Dir.File("station.nvr"));
    }

    // Load log with the file dialog answered by path.
    void Load(const std::string& path) {
        Wnd->SetLogFileChooser([path](const QString&, const QString&) { return FromPath(path); });
        Wnd->KFLClick();
    }

    QString Cell(int column, int row) const { return Wnd->GridModel()->CellText(column, row); }
    int CurrentGridRow() const { return Wnd->Grid->currentIndex().row() + 1; }

    // Puts the caret on the warnings pane line that begins with prefix and clicks there.
    bool ClickWarningLine(const QString& prefix) {
        for (QTextBlock b = Wnd->Memo->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().startsWith(prefix)) {
                QTextCursor cursor(b);
                cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
                Wnd->Memo->setTextCursor(cursor);
                Wnd->MemoClick();
                return true;
            }
        }
        return false;
    }

    // The multiplier edit's dialog opened from a double-click on a warning
    // line: answer runs on it; the number of dialogs that opened.
    int EditFromWarning(const QString& line, std::function<void(TQSODlgBox&)> answer) {
        EXPECT_TRUE(ClickWarningLine(line));
        ModalAnswer<TQSODlgBox> edit(std::move(answer));
        Wnd->MemoDblClick();
        return edit.Count;
    }

    bool HasBox(BoxKind kind, const std::string& text) const {
        for (const ShownBox& box : Boxes.Boxes)
            if (box.Kind == kind && box.Text == text)
                return true;
        return false;
    }

    TempDir Dir;
    FakePresenter Boxes;
    ScopedPresenter Presenter{&Boxes};
    // The real files, without the wait before a work log that is not there yet.
    CFaultyFileOps Files;
    ScopedFileOps FilesInstalled{&Files};
    std::unique_ptr<TMainWnd> Wnd;
};

// ---------------------------------------------------------------------------
// Start-up

TEST_F(MainWndTest, FirstStartTakesTheLanguageOfTheLocale) {
    struct Row {
        const char* Name;
        QLocale Locale;
        int32_t Language;
        QString File, Load, Retotalize, Summary, Reflector;
    } rows[] = {
        {"japanese", Japanese, 0, u"ファイル(&F)"_s, u"ログファイルのロード(&L)..."_s,
         u"再集計(&R)"_s, u"サマリシート(&S)..."_s, u"メーリングリスト(&R)..."_s},
        {"english", English, 1, u"&File"_s, u"&Load log..."_s, u"&Re-totalize"_s,
         u"&Summary sheet..."_s, u"&Reflector..."_s},
        {"german", QLocale(QLocale::German, QLocale::Germany), 1, u"&File"_s, u"&Load log..."_s,
         u"&Re-totalize"_s, u"&Summary sheet..."_s, u"&Reflector..."_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TempDir own;
        own.Write("ARRL.DX", PrefixTable);
        TMainWnd wnd(FromPath(own.path()), row.Locale);
        EXPECT_EQ(Language, row.Language);
        EXPECT_EQ(wnd.KF->title(), row.File);
        EXPECT_EQ(wnd.KFL->text(), row.Load);
        EXPECT_EQ(wnd.KFR->text(), row.Retotalize);
        EXPECT_EQ(wnd.KVS->text(), row.Summary);
        EXPECT_EQ(wnd.KHR->text(), row.Reflector);
        EXPECT_EQ(wnd.KHT->text(), u"&KORVANT.TXT"_s);
        // Fixed pitch as the warning columns need it: every letter as wide as any other.
        QFontMetrics metrics(wnd.Memo->font());
        EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
        EXPECT_EQ(std::string(ProgramFolder), own.path());
        EXPECT_TRUE(Boxes.Boxes.empty());
        wnd.close();
        // The first close writes the language it started with.
        std::string ini = own.Read("KORVANT.ini");
        EXPECT_NE(ini.find(row.Language == 0 ? "English=0" : "English=1"), std::string::npos)
            << ini;
    }
}

TEST_F(MainWndTest, SettingsFileLanguageWinsOverTheLocale) {
    Dir.Write("KORVANT.ini", "[Language]\r\nEnglish=5\r\n");
    Start(Japanese);
    EXPECT_EQ(Language, 5);
    EXPECT_EQ(Wnd->KF->title(), u"&File"_s);
}

TEST_F(MainWndTest, MissingPrefixTableWarnsOnceAndTheProgramRuns) {
    TempDir bare;
    TMainWnd wnd(FromPath(bare.path()), English);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Warning);
    EXPECT_NE(Boxes.Boxes[0].Text.find("'ARRL.DX' was not found."), std::string::npos);
    wnd.close();
}

TEST_F(MainWndTest, BeforeTheFirstRunTheGridIsNumberedAndTheCommandsAreOff) {
    Start();
    TQsoGridModel* model = Wnd->GridModel();
    ASSERT_EQ(model->rowCount(), 9);
    ASSERT_EQ(model->columnCount(), 9);
    const char* titles[] = {"No", "Date", "UTC", "Band", "Call", "Sent", "Rcvd", "Multi", "Point"};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(titles[c]));
    for (int r = 1; r <= 9; ++r) {
        EXPECT_EQ(Cell(0, r), QString::number(r));
        for (int c = 1; c < 9; ++c)
            EXPECT_TRUE(Cell(c, r).isEmpty()) << c << "," << r;
    }
    Wnd->KFClick();
    EXPECT_FALSE(Wnd->KFR->isEnabled());
    Wnd->KVClick();
    for (QAction* item : {Wnd->KVL, Wnd->KVS, Wnd->KVC, Wnd->KVA})
        EXPECT_FALSE(item->isEnabled());
    // A double-click before any log was loaded opens nothing.
    ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) { d.reject(); });
    Wnd->Grid->setCurrentIndex(model->index(0, 1));
    Wnd->GridDblClick();
    EXPECT_EQ(edit.Count, 0);
}

// ---------------------------------------------------------------------------
// Load log

TEST_F(MainWndTest, LoadLogFillsTheGridAndTheWarnings) {
    StartStation();
    QStringList modelMessages;
    ModelTestMessages = &modelMessages;
    QtMessageHandler previous = qInstallMessageHandler(CollectModelTest);
    QAbstractItemModelTester tester(Wnd->GridModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    const std::string log = WriteLog(LogWithUnknown());
    QString filter, folder;
    Wnd->SetLogFileChooser([&](const QString& f, const QString& d) {
        filter = f;
        folder = d;
        return FromPath(log);
    });
    Wnd->KFLClick();

    qInstallMessageHandler(previous);
    ModelTestMessages = nullptr;
    EXPECT_TRUE(modelMessages.isEmpty()) << modelMessages.join(u'\n').toStdString();

    EXPECT_EQ(filter, u"NAVRO data files(nvr) (*.nvr);;ADIF files(adi, adif) (*.adi *.adif);;"
                      u"Cabrillo logs(log, cbr) (*.log *.cbr)"_s);
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(Wnd->GetContest().LogPath, log);
    EXPECT_EQ(std::string(LogFolder), Dir.path());

    // 25 contest QSOs: grid rows 1 to 25 under the title row.
    EXPECT_EQ(Wnd->GridModel()->GridRowCount(), 26);
    const QString first[] = {u"1"_s,     u"24/06/15"_s, u"1200"_s, u"14"_s, u"DL1AAA"_s,
                             u"59945"_s, u"59930"_s,    u"DL"_s,   u"2"_s};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(Cell(c, 1), first[c]) << c;
    EXPECT_EQ(Cell(3, 13), u"7"_s);
    EXPECT_EQ(Cell(4, 13), u"5X1AA"_s);
    EXPECT_EQ(Cell(7, 13), QString());

    // The unknown multipliers: a warning line each, the summary, the total.
    const QString pane = Wnd->Memo->toPlainText();
    const QStringList lines = pane.split(u'\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(u"13   "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(u": DXCC Unknown []"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"12   "_s));
    EXPECT_TRUE(lines[2].startsWith(u"14   "_s));
    EXPECT_EQ(lines[3], u"Warning\tDXCC Unknown(3)"_s);
    EXPECT_TRUE(lines.last().startsWith(u"Total\t"_s));
    EXPECT_TRUE(
        HasBox(BoxKind::Warning,
               "There are unknown DXCC entities.\r\nEdit OPT1 field in the log with RUVIK."));
    // The first unknown multiplier of the pass is the current row; no report opened.
    EXPECT_EQ(CurrentGridRow(), 13);
    EXPECT_EQ(Wnd->ReportViewer(ReportSummary), nullptr);

    // Cancelling the file dialog leaves everything as it is.
    Wnd->SetLogFileChooser([](const QString&, const QString&) { return QString(); });
    Wnd->KFLClick();
    EXPECT_EQ(Wnd->Memo->toPlainText(), pane);
    EXPECT_EQ(Wnd->GetContest().LogPath, log);
}

TEST_F(MainWndTest, FewQsosStillShowEightNumberedRows) {
    StartStation();
    std::vector<QSOREC> records = CleanLog();
    records.resize(3);
    Load(WriteLog(records));
    EXPECT_EQ(Wnd->GridModel()->GridRowCount(), 9);
    EXPECT_EQ(Cell(4, 3), u"DL1ACA"_s);
    EXPECT_EQ(Cell(0, 8), u"8"_s);
    EXPECT_TRUE(Cell(4, 8).isEmpty());

    // A double-click on a row without a QSO opens nothing.
    ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) { d.reject(); });
    Wnd->Grid->setCurrentIndex(Wnd->GridModel()->index(4, 1));
    Wnd->GridDblClick();
    EXPECT_EQ(edit.Count, 0);
}

TEST_F(MainWndTest, LoadLogWithoutCallsignRunsSetupFirst) {
    Start();
    int asked = 0;
    const std::string log = WriteLog(CleanLog());
    Wnd->SetLogFileChooser([&](const QString&, const QString&) {
        ++asked;
        return FromPath(log);
    });
    {
        // Setup cancelled: no call sign, no loading.
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) { d.CancelBtn->click(); });
        Wnd->KFLClick();
        EXPECT_EQ(setup.Count, 1);
        EXPECT_EQ(asked, 0);
    }
    {
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) {
            d.EditCall->setText(u"ja1abc"_s);
            d.OKBtn->click();
        });
        Wnd->KFLClick();
        EXPECT_EQ(setup.Count, 1);
        EXPECT_EQ(SysSet.Call, "JA1ABC");
        EXPECT_EQ(asked, 1);
    }
    EXPECT_TRUE(WorkLog.IsOpen());
    EXPECT_EQ(WorkLog.GetCount(), 25);
}

// ---------------------------------------------------------------------------
// The warnings pane

TEST_F(MainWndTest, ClickingAWarningLineSelectsItsQso) {
    StartStation();
    Wnd->show();
    Load(WriteLog(LogWithUnknown()));
    QScrollBar* scroll = Wnd->Grid->verticalScrollBar();
    // The run made record 12 current and scrolled it to the top.
    ASSERT_EQ(CurrentGridRow(), 13);
    ASSERT_EQ(scroll->value(), 12);

    // Row 12 lies above the top row: it becomes the top row.
    ASSERT_TRUE(ClickWarningLine(u"12 "_s));
    EXPECT_TRUE(Wnd->IsWarningSelected());
    EXPECT_EQ(CurrentGridRow(), 12);
    EXPECT_EQ(scroll->value(), 11);

    // Row 14 is among the visible rows: no scrolling.
    ASSERT_TRUE(ClickWarningLine(u"14 "_s));
    EXPECT_EQ(CurrentGridRow(), 14);
    EXPECT_EQ(scroll->value(), 11);

    // The summary and total lines select nothing, and a double-click there opens nothing.
    ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) { d.reject(); });
    for (const QString& line : {u"Warning"_s, u"Total"_s}) {
        SCOPED_TRACE(line.toStdString());
        ASSERT_TRUE(ClickWarningLine(line));
        EXPECT_FALSE(Wnd->IsWarningSelected());
        EXPECT_EQ(CurrentGridRow(), 14);
        Wnd->MemoDblClick();
        EXPECT_EQ(edit.Count, 0);
    }
}

TEST_F(MainWndTest, WarningLineNumberBeyondTheWorkLogSelectsNothing) {
    StartStation();
    Load(WriteLog(CleanLog()));
    for (const char* text : {"0    bad\r\n", "26   beyond\r\n", "99999999999999999999 huge\r\n"}) {
        SCOPED_TRACE(text);
        Wnd->SetWarningsText(text);
        ASSERT_TRUE(ClickWarningLine(QString()));
        EXPECT_FALSE(Wnd->IsWarningSelected());
    }
}

// ---------------------------------------------------------------------------
// The multiplier edit

class MultiplierEditTest : public MainWndTest {
  protected:
    void SetUp() override {
        MainWndTest::SetUp();
        StartStation();
        Records = LogWithUnknown();
        LogPath = WriteLog(Records);
        Load(LogPath);
        Original = TempDir::ReadFile(LogPath);
        ASSERT_TRUE(ClickWarningLine(u"12 "_s));
        ASSERT_TRUE(Wnd->IsWarningSelected());
    }

    std::vector<QSOREC> Records;
    std::string LogPath;
    std::string Original;
};

TEST_F(MultiplierEditTest, EditIsWrittenIntoBothFilesAndEnablesRetotalize) {
    QSOREC before;
    WorkLog.ReadRecord(11, before);
    QString shown;
    ModalAnswer<TQSODlgBox> edit([&](TQSODlgBox& d) {
        shown = d.LOrg->text();
        d.EditDXCC->setText(u"5x"_s);
        d.EditCont->setCurrentText(u"af"_s);
        d.OKBtn->click();
    });
    Wnd->MemoDblClick();
    ASSERT_EQ(edit.Count, 1);
    EXPECT_TRUE(shown.startsWith(u"14  6/15 1211 5X1AA 59930"_s)) << shown.toStdString();

    // The work-log record: OPT1 and OPT2, nothing else.
    QSOREC expected = before;
    expected.setOPT1("5X");
    expected.setOPT2("AF");
    QSOREC after;
    WorkLog.ReadRecord(11, after);
    EXPECT_EQ(after.raw, expected.raw);
    EXPECT_EQ(Cell(7, 12), u"5X"_s);

    // The user's log: every QSO with 5X1AA (both bands and the CW one), not
    // the one written in lower case; all other bytes as they were.
    std::string wanted = Original;
    int changed = 0;
    for (size_t i = 0; i < Records.size(); ++i) {
        if (Records[i].call() != "5X1AA")
            continue;
        QSOREC r = Records[i];
        r.setOPT1("5X");
        r.setOPT2("AF");
        std::memcpy(&wanted[HeaderBlockSize + RecordSize * i], r.raw.data(), RecordSize);
        ++changed;
    }
    EXPECT_EQ(changed, 3);
    EXPECT_TRUE(TempDir::ReadFile(LogPath) == wanted);

    EXPECT_TRUE(Wnd->GetContest().RetotalizePending);
    Wnd->KFClick();
    EXPECT_TRUE(Wnd->KFR->isEnabled());

    // Re-totalizing keeps the correction: the 5X1AA QSOs are no longer unknown.
    Wnd->KFRClick();
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
    EXPECT_EQ(Wnd->GetContest().UnknownCount, 1u);
    EXPECT_EQ(Cell(7, 12), u"5X"_s);
    EXPECT_EQ(Cell(7, 13), u"5X"_s);
}

TEST_F(MultiplierEditTest, NoChangeWritesNothing) {
    struct Row {
        const char* Name;
        std::function<void(TQSODlgBox&)> Answer;
    } rows[] = {
        {"ok unchanged", [](TQSODlgBox& d) { d.OKBtn->click(); }},
        {"cancel after typing",
         [](TQSODlgBox& d) {
             d.EditDXCC->setText(u"5X"_s);
             d.CancelBtn->click();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        ModalAnswer<TQSODlgBox> edit(row.Answer);
        Wnd->MemoDblClick();
        EXPECT_EQ(edit.Count, 1);
        EXPECT_TRUE(TempDir::ReadFile(LogPath) == Original);
        EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
        EXPECT_EQ(Cell(7, 12), QString());
    }
}

TEST_F(MultiplierEditTest, ReadOnlyLogIsReportedAndNothingChanges) {
    SetReadOnly(LogPath, true);
    QSOREC before;
    WorkLog.ReadRecord(11, before);
    ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) {
        d.EditDXCC->setText(u"5X"_s);
        d.OKBtn->click();
    });
    Wnd->MemoDblClick();
    EXPECT_TRUE(HasBox(BoxKind::Error, "'" + LogPath + "' is read-only."));
    QSOREC after;
    WorkLog.ReadRecord(11, after);
    EXPECT_EQ(after.raw, before.raw);
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
    EXPECT_TRUE(TempDir::ReadFile(LogPath) == Original);
}

TEST_F(MultiplierEditTest, VanishedLogStillTakesTheEditInTheWorkLog) {
    std::remove(LogPath.c_str());
    ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) {
        d.EditDXCC->setText(u"5X"_s);
        d.OKBtn->click();
    });
    Wnd->MemoDblClick();
    QSOREC after;
    WorkLog.ReadRecord(11, after);
    EXPECT_EQ(after.OPT1(), "5X");
    EXPECT_TRUE(Wnd->GetContest().RetotalizePending);
    // The empty file that opening made is gone again.
    EXPECT_FALSE(Dir.Exists("station.nvr"));
}

TEST_F(MultiplierEditTest, FailedWriteBackLeavesTheGridAndTheWorkLog) {
    QSOREC before;
    WorkLog.ReadRecord(11, before);
    // The log takes the change but cannot be closed cleanly: the write-back
    // puts it back as it was and says so.
    int opened = 0;
    {
        ModalAnswer<TQSODlgBox> edit([&](TQSODlgBox& d) {
            ++opened;
            d.EditDXCC->setText(u"5X"_s);
            Files.FailClose = true;
            d.OKBtn->click();
        });
        Wnd->MemoDblClick();
    }
    Files.FailClose = false;
    ASSERT_EQ(opened, 1);
    EXPECT_TRUE(std::any_of(Boxes.Boxes.begin(), Boxes.Boxes.end(),
                            [](const ShownBox& b) { return b.Kind == BoxKind::Error; }));
    QSOREC after;
    WorkLog.ReadRecord(11, after);
    EXPECT_EQ(after.raw, before.raw);
    EXPECT_EQ(Cell(7, 12), QString());
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
    Wnd->KFClick();
    EXPECT_FALSE(Wnd->KFR->isEnabled());
    EXPECT_TRUE(TempDir::ReadFile(LogPath) == Original);
}

TEST_F(MultiplierEditTest, NoDialogForAnUnreadQsoOrOneWithoutCallSign) {
    struct Row {
        const char* Name;
        std::function<void()> Before; // makes the grid's QSO one not to edit
        std::function<void()> After;
        std::string Box;
    } rows[] = {
        // The work log, opened again, holds no record in memory: every read
        // goes to the disk, which fails.
        {"unread",
         [&] {
             ASSERT_TRUE(WorkLog.Open(WorkLogPath().c_str(), true, LogKind::Scratch));
             Files.Stopped = true;
         },
         [&] { Files.Stopped = false; }, "Could not read '" + Dir.File("BELKO.$$$") + "'"},
        {"no call sign",
         [&] {
             QSOREC r;
             WorkLog.ReadRecord(11, r);
             r.setCall("");
             WorkLog.WriteRecord(11, r);
         },
         [] {}, "This QSO has no call sign: its multiplier cannot be written into the log."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Boxes.Boxes.clear();
        row.Before();
        ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) {
            d.EditDXCC->setText(u"5X"_s);
            d.OKBtn->click();
        });
        Wnd->MemoDblClick();
        row.After();
        EXPECT_EQ(edit.Count, 0);
        EXPECT_TRUE(HasBox(BoxKind::Error, row.Box));
        EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
        EXPECT_TRUE(TempDir::ReadFile(LogPath) == Original);
    }
}

TEST_F(MainWndTest, MarkedQsoIsEditedAsItsStationAndNoMarkReachesTheLog) {
    StartStation();
    // 5X1AA twice on 14 MHz, its multiplier kept in the log (the prefix table
    // does not know it): work-log records 11 and 12, the second a duplicate.
    std::vector<QSOREC> records = CleanLog();
    for (int k : {11, 12}) {
        records[size_t(k)] = Qso("5X1AA", k);
        records[size_t(k)].setOPT1("5X");
        records[size_t(k)].setOPT2("AF");
    }
    const std::string log = WriteLog(records);
    Load(log);
    ASSERT_EQ(Cell(7, 13), u"*DUP*"_s);
    const uint32_t score = Wnd->GetContest().Score();
    const std::string original = TempDir::ReadFile(log);

    // OK on what the dialog proposed changes nothing.
    ASSERT_EQ(EditFromWarning(u"13 "_s, [](TQSODlgBox& d) { d.OKBtn->click(); }), 1);
    EXPECT_TRUE(TempDir::ReadFile(log) == original);
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);

    // The duplicate's dialog proposes the station's multiplier; only the
    // continent is changed.
    QString proposed, line;
    ASSERT_EQ(EditFromWarning(u"13 "_s,
                              [&](TQSODlgBox& d) {
                                  proposed = d.EditDXCC->text();
                                  line = d.LOrg->text();
                                  d.EditCont->setCurrentText(u"EU"_s);
                                  d.OKBtn->click();
                              }),
              1);
    EXPECT_EQ(proposed, u"5X"_s);
    EXPECT_TRUE(line.startsWith(u"14  6/15 1212 5X1AA 59930 *DUP* AF"_s)) << line.toStdString();
    const LogContents stored = ReadLog(log);
    for (int k : {11, 12}) {
        EXPECT_EQ(stored.Records[size_t(k)].OPT1(), "5X") << k;
        EXPECT_EQ(stored.Records[size_t(k)].OPT2(), "EU") << k;
    }
    // Until the next run the QSO is still the duplicate it was.
    EXPECT_EQ(Cell(7, 13), u"*DUP*"_s);
    QSOREC dup;
    WorkLog.ReadRecord(12, dup);
    EXPECT_EQ(dup.OPT2(), "EU");

    Wnd->KFRClick();
    const CContest& contest = Wnd->GetContest();
    EXPECT_EQ(contest.DupCount, 1u);
    EXPECT_EQ(Cell(7, 12), u"5X"_s);
    EXPECT_EQ(Cell(8, 12), u"3"_s);
    EXPECT_EQ(Cell(7, 13), u"*DUP*"_s);
    EXPECT_EQ(Cell(8, 13), u"0"_s);
    EXPECT_EQ(contest.Score(), score);
}

TEST_F(MainWndTest, EditAfterAFailedLoadGoesIntoTheLogTheGridShows) {
    StartStation();
    const std::string log = WriteLog(LogWithUnknown());
    Load(log);
    const std::string empty = Dir.File("empty.nvr");
    TempDir::WriteFile(empty, "");
    Load(empty);
    ASSERT_TRUE(HasBox(BoxKind::Error, "'" + empty + "' is not a correct format."));
    EXPECT_EQ(Wnd->GridLogPath(), log);
    EXPECT_EQ(Wnd->GetContest().LogPath, log);

    Boxes.Boxes.clear();
    ASSERT_EQ(EditFromWarning(u"12 "_s,
                              [](TQSODlgBox& d) {
                                  d.EditDXCC->setText(u"5X"_s);
                                  d.OKBtn->click();
                              }),
              1);
    EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    EXPECT_EQ(ReadLog(log).Records[11].OPT1(), "5X");
    EXPECT_TRUE(TempDir::ReadFile(empty).empty());
    // Re-totalize runs the log the correction went into.
    Wnd->KFRClick();
    EXPECT_EQ(Wnd->GetContest().UnknownCount, 1u);
}

// ---------------------------------------------------------------------------
// Setup and Re-totalize

TEST_F(MainWndTest, SetupWithOkAfterARunAsksToRetotalize) {
    StartStation();
    Load(WriteLog(CleanLog()));
    const std::string question = "Does totalize once again?";

    // Answered No: Re-totalize is offered and runs the last loaded log.
    Boxes.Boxes.clear();
    Boxes.Answer(BoxResult::No);
    {
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) { d.OKBtn->click(); });
        Wnd->KFSClick();
    }
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::YesNo);
    EXPECT_EQ(Boxes.Boxes[0].Text, question);
    EXPECT_TRUE(Wnd->GetContest().RetotalizePending);
    Wnd->KFClick();
    EXPECT_TRUE(Wnd->KFR->isEnabled());
    WorkLog.SetEmpty();
    Wnd->KFRClick();
    EXPECT_EQ(WorkLog.GetCount(), 25);
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
    Wnd->KFClick();
    EXPECT_FALSE(Wnd->KFR->isEnabled());

    // Answered Yes: the run follows at once.
    Boxes.Answer(BoxResult::Yes);
    WorkLog.SetEmpty();
    {
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) { d.OKBtn->click(); });
        Wnd->KFSClick();
    }
    EXPECT_EQ(WorkLog.GetCount(), 25);
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
}

TEST_F(MainWndTest, SetupAsksNothingBeforeARunOrAfterCancel) {
    StartStation();
    {
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) { d.OKBtn->click(); });
        Wnd->KFSClick();
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);

    Load(WriteLog(CleanLog()));
    Boxes.Boxes.clear();
    {
        // Cancel after choosing Japanese: no language change, no question.
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) {
            d.RGLItem[0]->click();
            d.CancelBtn->click();
        });
        Wnd->KFSClick();
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Language, 1);
    EXPECT_EQ(Wnd->KF->title(), u"&File"_s);
    EXPECT_FALSE(Wnd->GetContest().RetotalizePending);
}

TEST_F(MainWndTest, SetupSwitchesTheWindowLanguage) {
    StartStation();
    Load(WriteLog(CleanLog()));
    Boxes.Boxes.clear();
    Boxes.Answer(BoxResult::No);
    {
        ModalAnswer<TOptDlgBox> setup([](TOptDlgBox& d) {
            d.RGLItem[0]->click();
            d.OKBtn->click();
        });
        Wnd->KFSClick();
    }
    EXPECT_EQ(Language, 0);
    EXPECT_EQ(Wnd->KF->title(), u"ファイル(&F)"_s);
    EXPECT_EQ(Wnd->KHW->text(), u"BELKOのホームページ(&H)..."_s);
    EXPECT_EQ(Wnd->KHT->text(), u"&KORVANT.TXT"_s);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "集計しなおしますか ?");
}

// ---------------------------------------------------------------------------
// View and Help menus

TEST_F(MainWndTest, ARunWithoutUnknownsOpensTheReportsAndTheViewMenuOffersThem) {
    StartStation();
    Load(WriteLog(CleanLog()));
    const CContest& contest = Wnd->GetContest();
    ASSERT_NE(Wnd->ReportViewer(ReportSummary), nullptr);
    EXPECT_TRUE(Wnd->ReportViewer(ReportSummary)->isVisible());
    EXPECT_EQ(Wnd->ReportViewer(ReportSummary)->GetFilePath(), contest.ReportPath[ReportSummary]);
    EXPECT_NE(Wnd->ReportViewer(ReportLogSheet), nullptr);
    EXPECT_NE(Wnd->ReportViewer(ReportAnalysis), nullptr);
    // 25 QSOs: no band has the 200 QSOs a check list needs.
    EXPECT_EQ(Wnd->ReportViewer(ReportCheckList), nullptr);

    Wnd->KVClick();
    EXPECT_TRUE(Wnd->KVL->isEnabled());
    EXPECT_TRUE(Wnd->KVS->isEnabled());
    EXPECT_FALSE(Wnd->KVC->isEnabled());
    EXPECT_TRUE(Wnd->KVA->isEnabled());

    // Opening a report again replaces its viewer.
    QPointer<TFileEdit> old = Wnd->ReportViewer(ReportLogSheet);
    Wnd->KVLClick();
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(Wnd->ReportViewer(ReportLogSheet), nullptr);
    EXPECT_EQ(Wnd->ReportViewer(ReportLogSheet)->GetFilePath(), Dir.File("JA1ABC.txt"));
}

TEST_F(MainWndTest, ViewersShowWholeLinesAndLeaveTheWarningsPaneInView) {
    StartStation();
    Wnd->show();
    Load(WriteLog(CleanLog()));
    QApplication::processEvents();
    const QRect screen = Wnd->screen()->availableGeometry();
    // The pane and all below it, the Total line among them.
    const QRect pane(Wnd->Memo->mapToGlobal(QPoint(0, 0)), Wnd->frameGeometry().bottomRight());
    QRect previous;
    for (int kind : {ReportAnalysis, ReportLogSheet, ReportSummary}) {
        SCOPED_TRACE(kind);
        TFileEdit* viewer = Wnd->ReportViewer(kind);
        ASSERT_NE(viewer, nullptr);
        const QRect frame = viewer->frameGeometry();
        EXPECT_TRUE(screen.contains(frame));
        EXPECT_FALSE(frame.intersects(pane));
        // No line needs sideways scrolling.
        EXPECT_EQ(viewer->Editor()->horizontalScrollBar()->maximum(), 0);
        EXPECT_GE(viewer->width(), viewer->LineWidth());
        if (!previous.isNull()) {
            EXPECT_GT(frame.left(), previous.left());
            EXPECT_GT(frame.top(), previous.top());
        }
        previous = frame;
    }
}

TEST(ViewerPlacementTest, BesideTheMainWindowElseAboveItsWarningsPane) {
    const QSize viewer(648, 428);
    enum How { Beside, AbovePane, Narrower, Covering };
    struct Row {
        const char* Name;
        QRect Screen, Main;
        How Expected;
    } rows[] = {
        {"room beside", QRect(0, 0, 1920, 1040), QRect(400, 330, 640, 380), Beside},
        {"second screen, room beside", QRect(1920, 0, 1920, 1040), QRect(2320, 330, 640, 380),
         Beside},
        {"main centred on 1600 x 900", QRect(0, 0, 1600, 900), QRect(480, 260, 640, 380),
         AbovePane},
        {"main at the top, room for a narrower one", QRect(0, 0, 1920, 1040),
         QRect(640, 0, 640, 380), Narrower},
        {"main at the top of a small screen", QRect(0, 0, 1024, 768), QRect(0, 0, 640, 380),
         Covering},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QRect pane(row.Main.left(), row.Main.top() + 260, row.Main.width(), 120);
        QRect previous;
        for (int place = 0; place < 4; ++place) {
            const ViewerPlacement at =
                PlaceViewer(row.Screen, row.Main, pane, viewer, 24, place, 4);
            EXPECT_TRUE(row.Screen.contains(at.Frame)) << place;
            EXPECT_EQ(at.Covers, row.Expected == Covering) << place;
            switch (row.Expected) {
            case Beside:
                EXPECT_FALSE(at.Frame.intersects(row.Main)) << place;
                EXPECT_EQ(at.Frame.size(), viewer) << place;
                break;
            case AbovePane:
                EXPECT_TRUE(at.Frame.intersects(row.Main)) << place;
                EXPECT_FALSE(at.Frame.intersects(pane)) << place;
                EXPECT_EQ(at.Frame.width(), viewer.width()) << place;
                break;
            case Narrower:
                EXPECT_FALSE(at.Frame.intersects(row.Main)) << place;
                EXPECT_LT(at.Frame.width(), viewer.width()) << place;
                break;
            case Covering:
                EXPECT_EQ(at.Frame.size(), viewer) << place;
                break;
            }
            if (place > 0) {
                EXPECT_EQ(at.Frame.topLeft() - previous.topLeft(), QPoint(24, 24));
            }
            previous = at.Frame;
        }
    }
}

TEST_F(MainWndTest, ANewRunAsksAboutUnsavedViewerEditsFirst) {
    StartStation();
    const std::string log = WriteLog(CleanLog());
    Load(log);
    TFileEdit* summary = Wnd->ReportViewer(ReportSummary);
    ASSERT_NE(summary, nullptr);
    summary->Editor()->appendPlainText(u"edited"_s);
    WorkLog.SetEmpty(); // a run fills it again

    // Cancel: no run, the viewer keeps its edits.
    Boxes.Boxes.clear();
    Boxes.Answer(BoxResult::Cancel);
    Load(log);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::YesNoCancel);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Overwrite to the file (" + Dir.File("JA1ABC.sum") + ") ?");
    EXPECT_EQ(WorkLog.GetCount(), 0);
    EXPECT_EQ(Wnd->ReportViewer(ReportSummary), summary);
    EXPECT_TRUE(summary->IsModified());

    // No: the run goes ahead; the new summary sheet replaces the edited one.
    Boxes.Answer(BoxResult::No);
    Load(log);
    EXPECT_EQ(WorkLog.GetCount(), 25);
    TFileEdit* fresh = Wnd->ReportViewer(ReportSummary);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsModified());
    EXPECT_EQ(fresh->Editor()->toPlainText(), TextFromFile(Dir.Read("JA1ABC.sum")));
}

TEST_F(MainWndTest, ARunThatOpensNoViewerClosesTheViewersOfTheReportsItRewrote) {
    StartStation();
    const std::string log = WriteLog(CleanLog());
    Load(log);
    ASSERT_NE(Wnd->ReportViewer(ReportSummary), nullptr);
    ASSERT_NE(Wnd->ReportViewer(ReportLogSheet), nullptr);

    // The same log with unknown multipliers: the reports are written anew and
    // no viewer opens, so none of the old ones may stay.
    ASSERT_EQ(WriteLog(LogWithUnknown()), log);
    Load(log);
    ASSERT_GT(Wnd->GetContest().UnknownCount, 0u);
    for (int kind = ReportLogSheet; kind <= ReportAnalysis; ++kind)
        EXPECT_EQ(Wnd->ReportViewer(kind), nullptr) << kind;
}

TEST_F(MainWndTest, HelpTextOfTheLanguageIsLookedForInTheProgramFolder) {
    for (QLocale locale : {English, Japanese}) {
        Start(locale);
        Boxes.Boxes.clear();
        Wnd->KHTClick();
        const std::string name = Language != 0 ? "EKORVANT.TXT" : "KORVANT.TXT";
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_NE(Boxes.Boxes[0].Text.find("'" + Dir.File(name) + "'"), std::string::npos)
            << Boxes.Boxes[0].Text;
        Wnd->close();
    }
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(MainWndTest, ClosingAsksAboutUnsavedViewerEditsAndCancelKeepsTheProgram) {
    StartStation();
    Load(WriteLog(CleanLog()));
    TFileEdit* sheet = Wnd->ReportViewer(ReportLogSheet);
    ASSERT_NE(sheet, nullptr);
    sheet->Editor()->appendPlainText(u"checked"_s);

    Boxes.Boxes.clear();
    Boxes.Answer(BoxResult::Cancel);
    EXPECT_FALSE(Wnd->close());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Overwrite to the file (" + Dir.File("JA1ABC.txt") + ") ?");
    EXPECT_TRUE(WorkLog.IsOpen());
    EXPECT_TRUE(Dir.Exists("BELKO.$$$"));
    EXPECT_EQ(Wnd->ReportViewer(ReportLogSheet), sheet);

    // Yes: the edit is saved, then the program closes.
    Boxes.Answer(BoxResult::Yes);
    EXPECT_TRUE(Wnd->close());
    EXPECT_NE(Dir.Read("JA1ABC.txt").find("\r\nchecked"), std::string::npos);
    EXPECT_FALSE(Dir.Exists("BELKO.$$$"));
}

TEST_F(MainWndTest, ClosingDeletesTheWorkLogAndWritesTheSettings) {
    StartStation();
    Load(WriteLog(CleanLog()));
    ASSERT_TRUE(Dir.Exists("BELKO.$$$"));
    QPointer<TFileEdit> viewer = Wnd->ReportViewer(ReportSummary);
    ASSERT_FALSE(viewer.isNull());
    // The window holds the program folder from its first run until it closes.
    CFileLock other;
    EXPECT_EQ(other.Lock(Dir.File("KORVANT.lock"), true, false, 0), LockResult::Busy);

    EXPECT_TRUE(Wnd->close());
    EXPECT_EQ(other.Lock(Dir.File("KORVANT.lock"), true, false, 0), LockResult::Locked);
    EXPECT_FALSE(WorkLog.IsOpen());
    EXPECT_FALSE(Dir.Exists("BELKO.$$$"));
    EXPECT_TRUE(viewer.isNull());
    const std::string ini = Dir.Read("KORVANT.ini");
    EXPECT_NE(ini.find("Call=JA1ABC"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Log=" + Dir.path()), std::string::npos) << ini;
}

// The work log is only removed at close: what the run left buffered in
// memory is not written out first.
TEST_F(MainWndTest, ClosingRemovesTheWorkLogWithoutWritingItOut) {
    StartStation();
    Load(WriteLog(CleanLog()));
    ASSERT_TRUE(Dir.Exists("BELKO.$$$"));
    const int writes = Files.Writes;
    EXPECT_TRUE(Wnd->close());
    EXPECT_EQ(Files.Writes, writes);
    EXPECT_FALSE(WorkLog.IsOpen());
    EXPECT_FALSE(Dir.Exists("BELKO.$$$"));
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// ---------------------------------------------------------------------------
// The window as a user walks it with the keyboard, in either language

TEST_F(MainWndTest, EveryMenuItemHasItsOwnMnemonicAndTheMenusTheBarsFont) {
    for (const QLocale& locale : {English, Japanese}) {
        SCOPED_TRACE(locale.name().toStdString());
        StartStation(locale);
        for (QMenu* menu : {Wnd->KF, Wnd->KV, Wnd->KH}) {
            SCOPED_TRACE(menu->objectName().toStdString());
            QList<QChar> keys;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                const QString text = action->text();
                const qsizetype at = text.indexOf(u'&');
                ASSERT_GE(at, 0) << text.toStdString();
                ASSERT_LT(at + 1, text.size()) << text.toStdString();
                const QChar key = text[at + 1].toUpper();
                EXPECT_FALSE(keys.contains(key)) << text.toStdString();
                keys.append(key);
            }
            // Drop-down menus are windows of their own: they are given the bar's font.
            EXPECT_EQ(menu->font(), Wnd->menuBar()->font());
            EXPECT_FALSE(QFontInfo(menu->font()).fixedPitch());
        }
        Wnd->close();
        Wnd.reset();
    }
}

TEST_F(MainWndTest, EnterAndF2OnAGridRowOpenTheMultiplierEdit) {
    StartStation();
    Load(WriteLog(LogWithUnknown()));
    Wnd->SelectQso(11); // 5X1AA
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        SCOPED_TRACE(key);
        QString shown;
        ModalAnswer<TQSODlgBox> edit([&](TQSODlgBox& d) {
            shown = d.LOrg->text();
            d.reject();
        });
        QTest::keyClick(Wnd->Grid, key);
        EXPECT_EQ(edit.Count, 1);
        EXPECT_TRUE(shown.contains(u"5X1AA"_s)) << shown.toStdString();
    }
}

TEST_F(MainWndTest, WarningsPaneShowsWholeLinesAndTheTotalLineAfterARun) {
    for (const QLocale& locale : {English, Japanese}) {
        SCOPED_TRACE(locale.name().toStdString());
        StartStation(locale);
        Wnd->show();
        // More warning lines than the pane shows.
        std::vector<QSOREC> log = LogWithUnknown();
        for (int k = 0; k < 8; ++k)
            log.push_back(Qso("5X1B" + std::string(1, char('A' + k)), 41 + k));
        Load(WriteLog(log));
        QApplication::processEvents();
        QPlainTextEdit* pane = Wnd->Memo;
        ASSERT_GT(pane->document()->blockCount(), 8);
        const QTextBlock first = pane->document()->firstBlock();
        const qreal line = pane->document()->documentLayout()->blockBoundingRect(first).height();
        const qreal margins = 2 * pane->document()->documentMargin();
        // The window holds the whole pane: six whole lines, none cut.
        EXPECT_LE(pane->mapTo(Wnd.get(), QPoint(0, pane->height())).y(), Wnd->height());
        EXPECT_EQ(Wnd->height(), Wnd->menuBar()->height() + pane->geometry().bottom() + 1);
        EXPECT_NEAR((pane->viewport()->height() - margins) / line, 6.0, 0.1);
        // The Total line is in view, whole.
        const QTextBlock last = pane->document()->lastBlock();
        EXPECT_TRUE(last.text().startsWith(u"Total"_s)) << last.text().toStdString();
        const QRect at = pane->cursorRect(QTextCursor(last));
        EXPECT_GE(at.top(), 0);
        EXPECT_LE(at.bottom(), pane->viewport()->height());
        // And the line at the top is a whole one.
        const QTextBlock top = pane->cursorForPosition(QPoint(4, 1)).block();
        EXPECT_GE(pane->cursorRect(QTextCursor(top)).top(), 0);
        Wnd->close();
        Wnd.reset();
        WorkLog.Close();
    }
}

TEST_F(MainWndTest, HelpOffersOnlyTheWebPagesTheBuildHasAnAddressFor) {
    StartStation();
    const struct {
        QAction* Item;
        const char* Address;
    } pages[] = {{Wnd->KHM, DownloadPage}, {Wnd->KHR, ReflectorPage}, {Wnd->KHW, ContestHomePage}};
    bool any = false;
    for (const auto& page : pages) {
        EXPECT_EQ(page.Item->isVisible(), *page.Address != 0)
            << page.Item->objectName().toStdString();
        any |= *page.Address != 0;
    }
    QAction* separator = Wnd->findChild<QAction*>(u"N1"_s);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->isVisible(), any);
    // An item without an address opens nothing and says nothing.
    for (const auto& page : pages)
        if (*page.Address == 0)
            page.Item->trigger();
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainWndTest, WindowsShowTheInstalledIcon) {
    StartStation();
    Load(WriteLog(CleanLog()));
    const QIcon icon = Wnd->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Drawn, not empty: some pixel of the picture is not transparent.
    const QImage picture = icon.pixmap(32, 32).toImage();
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x)
            drawn = qAlpha(picture.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
    ASSERT_NE(Wnd->ReportViewer(ReportSummary), nullptr);
    EXPECT_EQ(Wnd->ReportViewer(ReportSummary)->windowIcon().cacheKey(),
              QApplication::windowIcon().cacheKey());
}

TEST_F(MainWndTest, QtsOwnDatesAndTypeNamesFollowALanguageSwitchAtOnce) {
    StartStation();
    EXPECT_EQ(QLocale().language(), QLocale::English);
    for (int item : {0, 1}) {
        SCOPED_TRACE(item);
        ModalAnswer<TOptDlgBox> setup([item](TOptDlgBox& d) {
            d.RGLItem[item]->click();
            d.OKBtn->click();
        });
        Wnd->KFSClick();
        EXPECT_EQ(QLocale().language(), item == 0 ? QLocale::Japanese : QLocale::English);
        // The system's own forms where it speaks the language (Windows has
        // forms of its own), else the language's.
        const QDate date(2024, 6, 15);
        const QLocale::Language wanted = item == 0 ? QLocale::Japanese : QLocale::English;
        const QLocale expected =
            QLocale::system().language() == wanted ? QLocale::system() : QLocale(wanted);
        EXPECT_EQ(QLocale().toString(date, QLocale::ShortFormat),
                  expected.toString(date, QLocale::ShortFormat));
        // A Qt button in a dialog made after the switch.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().contains(u"キャンセル"_s),
                  item == 0);
    }
}

TEST_F(MainWndTest, AMultiplierThePrefixTableGivesIsShownAsTheRunWillGiveIt) {
    StartStation();
    // W8ABC: the table knows W, the run makes it W8 from the call; a Japanese
    // station's call area comes from the call, its continent from the log.
    std::vector<QSOREC> log = CleanLog();
    log[0] = Qso("W8ABC", 0);
    log[1] = Qso("JA3XYZ", 1);
    log[11] = Qso("5X1AA", 11);
    Load(WriteLog(log));
    struct Row {
        const char* Name;
        int Index;
        bool MultiFixed, ContinentFixed, OkEnabled;
    } rows[] = {
        {"W8ABC", 0, true, true, false},
        {"JA3XYZ", 1, true, false, true},
        {"5X1AA", 11, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Wnd->SelectQso(row.Index);
        ModalAnswer<TQSODlgBox> edit([&](TQSODlgBox& d) {
            EXPECT_EQ(d.EditDXCC->isReadOnly(), row.MultiFixed);
            EXPECT_EQ(!d.EditCont->isEnabled(), row.ContinentFixed);
            EXPECT_EQ(d.OKBtn->isEnabled(), row.OkEnabled);
            EXPECT_EQ(d.Note->isVisible(), row.MultiFixed || row.ContinentFixed);
            if (row.MultiFixed && row.ContinentFixed) {
                EXPECT_EQ(d.EditDXCC->text(), u"W8"_s);
                EXPECT_TRUE(d.Note->text().contains(u"W8"_s)) << d.Note->text().toStdString();
            }
            // Whatever is typed into a field the run gives afresh is not taken.
            if (row.OkEnabled) {
                if (!row.MultiFixed)
                    d.EditDXCC->setText(u"5X"_s);
                d.EditCont->setCurrentText(u"AF"_s);
                d.OKBtn->click();
            } else {
                d.reject();
            }
            EXPECT_FALSE(d.isVisible());
        });
        Wnd->GridDblClick();
        EXPECT_EQ(edit.Count, 1);
    }
    // The continent of JA3XYZ and the multiplier of 5X1AA went into the log;
    // W8ABC stays as it was.
    const LogContents contents = ReadLog(Dir.File("station.nvr"));
    for (const QSOREC& r : contents.Records) {
        if (r.call() == "W8ABC") {
            EXPECT_EQ(r.OPT1(), "");
        }
        if (r.call() == "JA3XYZ") {
            EXPECT_EQ(r.OPT2(), "AF");
        }
        if (r.call() == "5X1AA") {
            EXPECT_EQ(r.OPT1(), "5X");
        }
    }
}

} // namespace
