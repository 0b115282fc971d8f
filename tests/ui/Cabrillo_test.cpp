// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the Cabrillo log and the contest period: the File menu
// entry and its save dialog, and the period's fields in the setup dialog.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

#include "MainWindowTest.h"
#include "WindowTest.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "ui/Main.h"
#include "ui/OptDlg.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the main window and the setup dialog through their own handlers and buttons, with file
// choosers and message boxes answered by the tests. A window test calls Start before it uses Wnd;
// Load then writes a log and runs it, which fills the global WorkLog that the Cabrillo entry
// saves. The contest period travels through the global SysSet: the setup dialog reads and stores
// it there, and a run leaves out the QSOs outside it.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Japanese(QLocale::Japanese, QLocale::Japan);

// A contest QSO at 21:mm Japan time on 15 June of the year byte (12:mm UTC).
QSOREC Qso(const std::string& call, int minute, uint8_t year = 24) {
    QSOREC r = MakeQso(call, year, 615, TimeOf(21, minute), ModeRtty, 6);
    // Report and number are stored as one text; the Cabrillo line splits them again into 599 and
    // 45.
    r.setSent("59945");
    r.setRcvd("59930");
    r.setOPT1("DL");
    r.setOPT2("EU");
    return r;
}

class CabrilloWindowTest : public MainWindowTest {
  protected:
    // The country table gives DL its multiplier and continent, and the settings give the own call,
    // from which the names JA1ABC.log and JA1ABC.sum come.
    void SetUp() override {
        Dir.Write("ARRL.DX", "DL;DA-DR;;EU;\r\n$\r\n");
        Dir.Write("KORVANT.ini", "[Define]\r\nCall=JA1ABC\r\n");
    }

    // Writes the records as station.nvr and runs that log as the File menu would. The chooser
    // returns the path at once, so no dialog opens.
    void Load(const std::vector<QSOREC>& records) {
        LogBuilder builder;
        for (const QSOREC& r : records)
            builder.Add(r);
        const std::string path = builder.WriteTo(Dir.File("station.nvr"));
        // The path is copied into the chooser, as the window keeps the chooser after this function
        // has returned.
        Wnd->SetLogFileChooser([path](const QString&, const QString&) { return FromPath(path); });
        Wnd->KFLClick();
    }

    CFaultyFileOps Files;
    ScopedFileOps FilesInstalled{&Files};
};

} // namespace

TEST_F(CabrilloWindowTest, MenuEntryIsOfferedOnceARunHasMadeAWorkLog) {
    Start();
    EXPECT_EQ(Wnd->KFC->text(), u"Save &Cabrillo log..."_s);
    EXPECT_TRUE(Wnd->KF->actions().contains(Wnd->KFC));
    // Each look at isEnabled follows a KFClick, which brings the entry's state into line with the
    // work log.
    Wnd->KFClick();
    EXPECT_FALSE(Wnd->KFC->isEnabled());

    Load({Qso("DL1AAA", 0), Qso("DL1BBB", 1)});
    Wnd->KFClick();
    EXPECT_TRUE(Wnd->KFC->isEnabled());

    // The work log ends with the program: nothing to save any more.
    WorkLog.Close();
    Wnd->KFClick();
    EXPECT_FALSE(Wnd->KFC->isEnabled());
}

TEST_F(CabrilloWindowTest, JapaneseCaption) {
    Start(Japanese);
    EXPECT_EQ(Wnd->KFC->text(), u"Cabrilloログの保存(&C)..."_s);
}

TEST_F(CabrilloWindowTest, SaveProposesTheBaseNameInTheProgramFolder) {
    Start();
    Load({Qso("DL1AAA", 0), Qso("DL1BBB", 1)});
    QString filter, proposed;
    // An empty name stands for a cancelled dialog. The chooser notes what was proposed to it, and
    // nothing may be written.
    Wnd->SetCabrilloFileChooser([&](const QString& f, const QString& p) {
        filter = f;
        proposed = p;
        return QString();
    });
    Wnd->KFCClick();
    EXPECT_EQ(filter, u"Cabrillo log (*.log)"_s);
    EXPECT_EQ(proposed, FromPath(Dir.File("JA1ABC.log")));
    EXPECT_FALSE(Dir.Exists("JA1ABC.log")); // cancelled

    Wnd->SetCabrilloFileChooser(
        [&](const QString&, const QString&) { return FromPath(Dir.File("entry.log")); });
    Wnd->KFCClick();
    const std::string cabrillo = Dir.Read("entry.log");
    // The search may match at position 0 only, so this asks whether the file begins with the
    // header line.
    EXPECT_EQ(cabrillo.rfind("START-OF-LOG: 3.0\r\n", 0), 0u) << cabrillo;
    // The second QSO was made at 21:01 Japan time, which is 12:01 UTC on the same day.
    EXPECT_NE(
        cabrillo.find(
            "QSO: 14000 RY 2024-06-15 1201 JA1ABC        599 45     DL1BBB        599 30\r\n"),
        std::string::npos)
        << cabrillo;
}

TEST_F(CabrilloWindowTest, SaveNeverReplacesTheLogOrTheWorkLog) {
    Start();
    Load({Qso("DL1AAA", 0)});
    // Both contents are read before the loop, so that a write in any of its rounds shows in the
    // comparisons at the end.
    const std::string log = Dir.Read("station.nvr");
    const std::string summary = Dir.Read("JA1ABC.sum");
    // The log, the work log and the program's own files, a check list that
    // is not due this time included.
    for (const char* name :
         {"station.nvr", "BELKO.$$$", "KORVANT.ini", "JA1ABC.sum", "JA1ABC.chk", "ARRL.DX"}) {
        SCOPED_TRACE(name);
        Boxes.Boxes.clear();
        Wnd->SetCabrilloFileChooser(
            [&](const QString&, const QString&) { return FromPath(Dir.File(name)); });
        Wnd->KFCClick();
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    }
    EXPECT_EQ(Dir.Read("station.nvr"), log);
    EXPECT_EQ(Dir.Read("JA1ABC.sum"), summary);
    // This file did not exist at all, so it was refused by its name and not because something
    // would be replaced.
    EXPECT_FALSE(Dir.Exists("JA1ABC.chk"));
    EXPECT_EQ(WorkLog.GetCount(), 1);
}

TEST_F(CabrilloWindowTest, PeriodOfTheSetupKeepsOtherYearsOut) {
    Start();
    // Both ends belong to the period. Of the minutes 12:00 to 12:03 those at 12:01 and 12:02 stay;
    // the fifth QSO is at 12:01 too but a year earlier, which makes three left out. The period
    // must be set before Load, whose run applies it.
    SysSet.PeriodStart = PeriodTime(2024, 6, 15, 12, 1);
    SysSet.PeriodEnd = PeriodTime(2024, 6, 15, 12, 2);
    Load({Qso("DL1AAA", 0), Qso("DL1BBB", 1), Qso("DL1CCC", 2), Qso("DL1DDD", 3),
          Qso("DL1EEE", 1, 23)});
    EXPECT_EQ(WorkLog.GetCount(), 2);
    EXPECT_TRUE(Wnd->Memo->toPlainText().startsWith(u"Warning\tOut of period(3)\t\n"_s))
        << Wnd->Memo->toPlainText().toStdString();
}

// ---------------------------------------------------------------------------
// The setup dialog's period fields

namespace {

class PeriodFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings are global. The tests count on starting without a period, and on English
        // captions.
        ResetSettings();
        Language = 1;
    }
    ScopedGlobals Globals;

    // Shows the setup dialog modally and lets answer act on it while it is up. The answer must be
    // in place before Execute, which returns only when the dialog is closed: 1 after OK, 0 after
    // Cancel. The number of answers is checked as well, so a dialog that stays open or closes too
    // early is noticed.
    int Run(std::function<void(TOptDlgBox&)> answer, int answers = 1) {
        TOptDlgBox dialog(nullptr);
        ModalAnswer<TOptDlgBox> modal(std::move(answer));
        int result = dialog.Execute();
        EXPECT_EQ(modal.Count, answers);
        return result;
    }

    FakePresenter Boxes;
    ScopedPresenter Presenter{&Boxes};
};

} // namespace

TEST_F(PeriodFieldsTest, DialogGrowsByTheRowAndTheOtherControlsStay) {
    Run([](TOptDlgBox& d) {
        EXPECT_EQ(d.size(), QSize(429, 418));
        EXPECT_EQ(d.MemoEquipments->geometry(), QRect(108, 139, 307, 81));
        EXPECT_EQ(d.RGL->geometry(), QRect(13, 280, 404, 58));
        // The period's row lies between the language group and the buttons.
        EXPECT_GT(d.EditPeriodStart->y(), d.RGL->geometry().bottom());
        EXPECT_GT(d.OKBtn->y(), d.EditPeriodStart->geometry().bottom());
        EXPECT_LE(d.CancelBtn->geometry().bottom(), d.height());
        EXPECT_EQ(d.L7->text(), u"Period (UTC)"_s);
        // The first item is Japanese. The caption changes at the click, before OK has stored
        // anything.
        d.RGLItem[0]->click();
        EXPECT_EQ(d.L7->text(), u"期間(UTC)"_s);
        d.CancelBtn->click();
    });
}

TEST_F(PeriodFieldsTest, OpensWithTheStoredPeriodAndOkStoresTheFields) {
    SysSet.PeriodStart = PeriodTime(2023, 11, 25, 0, 0);
    int result = Run([](TOptDlgBox& d) {
        EXPECT_EQ(d.EditPeriodStart->text(), u"2023-11-25 00:00"_s);
        EXPECT_EQ(d.EditPeriodEnd->text(), QString());
        // The blanks around the time are dropped when it is read, as the stored value below shows.
        d.EditPeriodStart->setText(u" 2024-11-23 00:00 "_s);
        d.EditPeriodEnd->setText(u"2024-11-24 23:59"_s);
        d.OKBtn->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SysSet.PeriodStart, PeriodTime(2024, 11, 23, 0, 0));
    EXPECT_EQ(SysSet.PeriodEnd, PeriodTime(2024, 11, 24, 23, 59));
    EXPECT_TRUE(Boxes.Boxes.empty());

    // Emptied fields clear the period.
    result = Run([](TOptDlgBox& d) {
        d.EditPeriodStart->clear();
        d.EditPeriodEnd->clear();
        d.OKBtn->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SysSet.PeriodStart, NoPeriodTime);
    EXPECT_EQ(SysSet.PeriodEnd, NoPeriodTime);
}

TEST_F(PeriodFieldsTest, UnreadableOrReversedPeriodKeepsTheDialogOpen) {
    struct Row {
        const char* Start;
        const char* End;
        const char* Message;
    };
    // The first start lacks its time of day, 2023 has no 29 February, and the last period ends one
    // minute before it starts.
    const Row rows[] = {
        {"2023-11-25", "",
         "Enter the contest period as yyyy-mm-dd hh:mm (UTC), or leave it empty."},
        {"", "2023-02-29 12:00",
         "Enter the contest period as yyyy-mm-dd hh:mm (UTC), or leave it empty."},
        {"2023-11-26 00:00", "2023-11-25 23:59", "The contest period ends before it starts."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Message);
        Boxes.Boxes.clear();
        // Set anew for each row, to show later that a refused OK stores nothing, not even the
        // valid call typed beside the bad period.
        SysSet.Call = "JA1ABC";
        int tries = 0;
        int result = Run(
            [&](TOptDlgBox& d) {
                // The first turn types the row and presses OK. As that is refused, the dialog asks
                // for a second turn, which cancels it; hence the two answers expected.
                if (++tries == 1) {
                    d.EditCall->setText(u"JA1XYZ"_s);
                    d.EditPeriodStart->setText(QString::fromLatin1(row.Start));
                    d.EditPeriodEnd->setText(QString::fromLatin1(row.End));
                    d.OKBtn->click(); // refused: the dialog is still up at the next turn
                } else {
                    d.CancelBtn->click();
                }
            },
            2);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_EQ(Boxes.Boxes[0].Text, row.Message);
        EXPECT_EQ(SysSet.Call, "JA1ABC");
        EXPECT_EQ(SysSet.PeriodStart, NoPeriodTime);
    }
}
