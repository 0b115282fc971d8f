// SPDX-License-Identifier: GPL-3.0-or-later
// Load log with an ADIF or Cabrillo log: converted into a log data file beside
// it, that file totalized and corrected; Save ADIF log.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <memory>

#include "MainWindowTest.h"
#include "WindowTest.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "ui/Main.h"
#include "ui/QsoDlg.h"
#include "ui/QsoGrid.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale English(QLocale::English, QLocale::UnitedStates);

// One ADIF field with its length in bytes: F("CALL", "DL1AAA") gives "<CALL:6>DL1AAA". The length
// is taken from the data, so the two cannot disagree.
std::string F(const std::string& name, const std::string& data) {
    return "<" + name + ":" + std::to_string(data.size()) + ">" + data;
}

// A contest QSO at 12:mm UTC on 15 June 2024.
std::string AdifQso(const std::string& call, int minute, const std::string& band = "20m") {
    // Holds four digits and the terminating zero: minute 3 gives "1203". The minute has to stay
    // within two digits.
    char time[8];
    std::snprintf(time, sizeof time, "12%02d", minute);
    return F("CALL", call) + F("QSO_DATE", "20240615") + F("TIME_ON", time) + F("BAND", band) +
           F("MODE", "RTTY") + F("RST_SENT", "599") + F("STX_STRING", "45") + F("RST_RCVD", "599") +
           F("SRX_STRING", "30") + "<EOR>\n";
}

// DL stations and 5X1AA, whom the prefix table does not know (the third QSO).
const std::string StationAdif = "<EOH>\n" + AdifQso("DL1AAA", 0) + AdifQso("DL1BBB", 1) +
                                AdifQso("5X1AA", 2) + AdifQso("DL1CCC", 3, "40m");

// The same four contacts as in StationAdif, with 14000 and 7000 in place of 20m and 40m, so one
// set of checks serves both formats.
const std::string StationCabrillo = "START-OF-LOG: 3.0\r\n"
                                    "QSO: 14000 RY 2024-06-15 1200 JA1ABC 599 45 DL1AAA 599 30\r\n"
                                    "QSO: 14000 RY 2024-06-15 1201 JA1ABC 599 45 DL1BBB 599 30\r\n"
                                    "QSO: 14000 RY 2024-06-15 1202 JA1ABC 599 45 5X1AA 599 30\r\n"
                                    "QSO:  7000 RY 2024-06-15 1203 JA1ABC 599 45 DL1CCC 599 30\r\n"
                                    "END-OF-LOG:\r\n";

// Two folders are in play: Dir holds the program's own files and Logs the user's logs, so a test
// can tell what is written beside a log from what goes to the program folder. Each test calls
// Start first and then Load, which runs the menu handler with a ready file name.
class ImportWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        // The table knows only DL, in EU. DL1AAA therefore gets a continent, while 5X1AA matches
        // nothing and becomes the unknown station of these tests.
        Dir.Write("ARRL.DX", "DL;DA-DR;;EU;\r\n$\r\n");
        // This callsign names the files in Dir: JA1ABC.txt for the log sheet and JA1ABC.adi as the
        // proposal for Save ADIF log.
        Dir.Write("KORVANT.ini", "[Define]\r\nCall=JA1ABC\r\n");
    }
    void Load(const std::string& path) {
        // The path is captured by copy, as the window may keep the chooser after Load has
        // returned.
        Wnd->SetLogFileChooser([path](const QString&, const QString&) { return FromPath(path); });
        Wnd->KFLClick();
    }
    // The column comes first. The first QSO is in row 1, so the third is in row 3.
    QString Cell(int column, int row) const { return Wnd->GridModel()->CellText(column, row); }

    TempDir Logs;
    CFaultyFileOps Files;
    // Takes the address of Files, so it must be declared after it and is destroyed before it.
    ScopedFileOps FilesInstalled{&Files};
};

} // namespace

TEST_F(ImportWindowTest, AdifAndCabrilloLogsAreConvertedBesideThemAndTotalized) {
    struct Case {
        const char* Name;
        const std::string& Text;
        const char* Converted;
    } cases[] = {
        {"station.adi", StationAdif, "station.nvr"},
        {"contest.cbr", StationCabrillo, "contest.nvr"},
    };
    // One window for both cases: the second load has to replace the path, the grid and the
    // warnings of the first.
    Start();
    for (const Case& c : cases) {
        Logs.Write(c.Name, c.Text);
        Load(Logs.File(c.Name));
        EXPECT_EQ(Wnd->GetContest().LogPath, Logs.File(c.Converted));
        // Read back from disk, so the checks see what was stored and not what the window holds in
        // memory.
        const LogContents converted = ReadLog(Logs.File(c.Converted));
        ASSERT_EQ(converted.Records.size(), 4u);
        // The files give no continent: the prefix table's is stored, as the
        // logging program stores one (none for a station the table does not know).
        EXPECT_EQ(converted.Records[0].OPT2(), "EU");
        EXPECT_EQ(converted.Records[2].OPT2(), "");
        // The conversion must leave the user's own log as it was.
        EXPECT_EQ(Logs.Read(c.Name), c.Text);
        EXPECT_EQ(std::string(LogFolder), Logs.path());
        // The grid in UTC, the unknown station in the warnings pane.
        EXPECT_EQ(Wnd->GridModel()->GridRowCount(), 9);
        EXPECT_EQ(Cell(4, 1), u"DL1AAA"_s);
        EXPECT_EQ(Cell(2, 3), u"1202"_s);
        EXPECT_EQ(Cell(4, 3), u"5X1AA"_s);
        EXPECT_EQ(Cell(3, 4), u"7"_s);
        // The line starts with the number of the QSO. 5X1AA is the third, and as the two before it
        // are known, its line is the first in the pane.
        EXPECT_TRUE(Wnd->Memo->toPlainText().startsWith(u"3     6/15 1202Z    14 5X1AA"_s))
            << Wnd->Memo->toPlainText().toStdString();
    }
}

// A Cabrillo log kept in the program folder under the log sheet's name would
// be replaced by the run's log sheet: it is not taken.
TEST_F(ImportWindowTest, LogUnderAReportsNameIsNotTaken) {
    Start();
    Dir.Write("JA1ABC.txt", StationCabrillo);
    Load(Dir.File("JA1ABC.txt"));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_EQ(Boxes.Boxes[0].Text, "'" + Dir.File("JA1ABC.txt") +
                                       "' is the log being totalized: a report of that name would "
                                       "replace it. Rename the log or keep it in another folder.");
    EXPECT_EQ(Dir.Read("JA1ABC.txt"), StationCabrillo);
    // The refusal comes before the conversion, so no log data file is left beside the log.
    EXPECT_FALSE(Dir.Exists("JA1ABC.nvr"));
}

TEST_F(ImportWindowTest, AnExistingLogDataFileIsReplacedOnlyWhenTheUserSaysSo) {
    Start();
    Logs.Write("station.adi", StationAdif);
    // Not a log at all, just text that is easy to recognise: any write to the file would show.
    Logs.Write("station.nvr", "the user's own file");
    int chooserCalls = 0;
    QString proposed;
    Wnd->SetConvertFileChooser([&](const QString&, const QString& p) {
        ++chooserCalls;
        proposed = p;
        return FromPath(Logs.File("other.nvr"));
    });

    // Cancel: nothing is converted, nothing is run.
    Boxes.Answer(BoxResult::Cancel);
    Load(Logs.File("station.adi"));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::YesNoCancel);
    EXPECT_NE(Boxes.Boxes[0].Text.find(Logs.File("station.nvr") + "' already exists"),
              std::string::npos);
    EXPECT_EQ(Logs.Read("station.nvr"), "the user's own file");
    // After Cancel no log is open and no path is set, just as before the load.
    EXPECT_FALSE(WorkLog.IsOpen());
    EXPECT_TRUE(Wnd->GetContest().LogPath.empty());

    // No: the save dialog names another file.
    Boxes.Answer(BoxResult::No);
    Load(Logs.File("station.adi"));
    EXPECT_EQ(chooserCalls, 1);
    // The dialog starts from the name that was taken, so the user only has to change it.
    EXPECT_EQ(proposed, FromPath(Logs.File("station.nvr")));
    EXPECT_EQ(Logs.Read("station.nvr"), "the user's own file");
    EXPECT_EQ(Wnd->GetContest().LogPath, Logs.File("other.nvr"));
    EXPECT_EQ(ReadLog(Logs.File("other.nvr")).Records.size(), 4u);

    // Yes: replaced.
    Boxes.Answer(BoxResult::Yes);
    Load(Logs.File("station.adi"));
    // Still one call: Yes replaces the file without asking for a name.
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(ReadLog(Logs.File("station.nvr")).Records.size(), 4u);
    EXPECT_EQ(Wnd->GetContest().LogPath, Logs.File("station.nvr"));

    // A log whose own name ends in .nvr is never replaced by its conversion.
    Logs.Write("odd.nvr", StationAdif);
    // Here the name of the conversion would be that of the log itself. The window asks for another
    // name, which brings the count to 2; the chooser gives the same file back, and that ends in an
    // error with the log unchanged.
    Wnd->SetConvertFileChooser([&](const QString&, const QString&) {
        ++chooserCalls;
        return FromPath(Logs.File("odd.nvr"));
    });
    Boxes.Boxes.clear();
    Load(Logs.File("odd.nvr"));
    EXPECT_EQ(chooserCalls, 2);
    EXPECT_EQ(Logs.Read("odd.nvr"), StationAdif);
    // Checked as fatal because back() on an empty list is undefined.
    ASSERT_FALSE(Boxes.Boxes.empty());
    EXPECT_EQ(Boxes.Boxes.back().Kind, BoxKind::Error);
}

TEST_F(ImportWindowTest, MultiplierCorrectionLandsInTheConvertedFile) {
    Start();
    Logs.Write("station.adi", StationAdif);
    Load(Logs.File("station.adi"));
    ASSERT_EQ(Wnd->GetContest().UnknownCount, 1u);

    // The warning line of 5X1AA, then the edit dialog.
    QTextCursor cursor(Wnd->Memo->document()->begin());
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 1);
    Wnd->Memo->setTextCursor(cursor);
    // The click comes first: it makes the line under the caret the selected warning, which the
    // double click then opens.
    Wnd->MemoClick();
    ASSERT_TRUE(Wnd->IsWarningSelected());
    // Set up before MemoDblClick, which does not return until the dialog is closed. The values are
    // typed in lower case and expected in upper case in the file.
    ModalAnswer<TQSODlgBox> edit([](TQSODlgBox& d) {
        d.EditDXCC->setText(u"5x"_s);
        d.EditCont->setCurrentText(u"af"_s);
        d.OKBtn->click();
    });
    Wnd->MemoDblClick();
    ASSERT_EQ(edit.Count, 1);

    LogContents log = ReadLog(Logs.File("station.nvr"));
    ASSERT_EQ(log.Records.size(), 4u);
    // Counts the matches, so that the checks in the loop cannot pass merely because 5X1AA is
    // missing from the file.
    int corrected = 0;
    for (const QSOREC& r : log.Records)
        if (r.call() == "5X1AA") {
            EXPECT_EQ(r.OPT1(), "5X");
            EXPECT_EQ(r.OPT2(), "AF");
            ++corrected;
        }
    EXPECT_EQ(corrected, 1);
    EXPECT_EQ(Logs.Read("station.adi"), StationAdif);

    // Totalizes again: with its stored country and continent 5X1AA is no longer unknown, and the
    // count goes from 1 to 0.
    Wnd->KFRClick();
    EXPECT_EQ(Wnd->GetContest().UnknownCount, 0u);
}

TEST_F(ImportWindowTest, ProblemsAreShownAndALogWithoutQsosIsNotRun) {
    Start();
    // A fifth record with a band that does not exist. It alone is skipped; the four before it are
    // run, so the grid has as many rows as for StationAdif by itself.
    Logs.Write("bad.adi", StationAdif + AdifQso("DL1DDD", 4, "99m"));
    Load(Logs.File("bad.adi"));
    // Looks through the whole list, so the test does not depend on which other boxes appear or in
    // what order.
    bool listed = false;
    for (const ShownBox& box : Boxes.Boxes)
        listed = listed || (box.Kind == BoxKind::Warning &&
                            box.Text.find("Record 5: unknown band '99m'") != std::string::npos);
    EXPECT_TRUE(listed);
    EXPECT_EQ(Wnd->GridModel()->GridRowCount(), 9);
    // The pane names the skipped piece too, on a line that selects no QSO.
    EXPECT_TRUE(Wnd->Memo->toPlainText().startsWith(u"Skipped\tRecord 5: unknown band '99m'\n"_s))
        << Wnd->Memo->toPlainText().toStdString();
    // The summary line counts it: no "No Warning" after a skipped piece.
    EXPECT_TRUE(Wnd->Memo->toPlainText().contains(u"\tSkipped(1)\t"_s))
        << Wnd->Memo->toPlainText().toStdString();

    Boxes.Boxes.clear();
    // Kept to show that a log without QSOs leaves the earlier run alone: the pane and the log path
    // must still be those of bad.adi.
    const QString pane = Wnd->Memo->toPlainText();
    Logs.Write("empty.cbr", "START-OF-LOG: 3.0\r\nEND-OF-LOG:\r\n");
    Load(Logs.File("empty.cbr"));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    EXPECT_NE(Boxes.Boxes[0].Text.find("holds no QSO"), std::string::npos);
    EXPECT_FALSE(Logs.Exists("empty.nvr"));
    EXPECT_EQ(Wnd->Memo->toPlainText(), pane);
    EXPECT_EQ(Wnd->GetContest().LogPath, Logs.File("bad.nvr"));
}

TEST_F(ImportWindowTest, SaveAdifLogWritesTheWorkLog) {
    Start();
    EXPECT_EQ(Wnd->KFA->text(), u"Save A&DIF log..."_s);
    // KFClick brings the File menu's states up to date; the item is offered only once a log has
    // been loaded.
    Wnd->KFClick();
    EXPECT_FALSE(Wnd->KFA->isEnabled());
    Logs.Write("station.adi", StationAdif);
    Load(Logs.File("station.adi"));
    Wnd->KFClick();
    EXPECT_TRUE(Wnd->KFA->isEnabled());

    QString proposed;
    Wnd->SetAdifFileChooser([&](const QString&, const QString& p) {
        proposed = p;
        return FromPath(Logs.File("out.adi"));
    });
    Wnd->KFAClick();
    // The name comes from the callsign and the program folder, not from the log that was loaded.
    EXPECT_EQ(proposed, FromPath(Dir.File("JA1ABC.adi")));
    const std::string adif = Logs.Read("out.adi");
    EXPECT_NE(adif.find("<ADIF_VER:5>3.1.0"), std::string::npos);
    // The time is written with seconds, so 1202 from the source becomes 120200 with length 6.
    EXPECT_NE(adif.find("<CALL:5>5X1AA <QSO_DATE:8>20240615 <TIME_ON:6>120200 <BAND:3>20m"),
              std::string::npos)
        << adif;

    // Never over the log the run read.
    Wnd->SetAdifFileChooser(
        [&](const QString&, const QString&) { return FromPath(Logs.File("station.nvr")); });
    // Cleared so that the one box counted below is the refusal.
    Boxes.Boxes.clear();
    Wnd->KFAClick();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    // All four records are still there, so the refusal came before anything was written.
    EXPECT_EQ(ReadLog(Logs.File("station.nvr")).Records.size(), 4u);

    Language = 0;
    // This window is already built, so setting Language is not enough; the captions change with
    // this call.
    Wnd->ApplyLanguage();
    EXPECT_EQ(Wnd->KFA->text(), u"ADIFログの保存(&D)..."_s);
}
