// SPDX-License-Identifier: GPL-3.0-or-later
// The setup dialog, the multiplier edit dialog and the Qt front end of the
// message boxes and the wait cursor, driven offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "WindowTest.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "ui/OptDlg.h"
#include "ui/QsoDlg.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for driving the setup dialog against known global state. A test puts its values into
// SysSet or Language after SetUp, because the dialog takes them over when it opens. It then passes
// Run a function that works the controls and presses OK or Cancel, and finally checks what arrived
// in the globals.
class SetupDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each row gives an entity, its prefixes as a range or a list, and a continent: DL1XYZ
        // falls into DA-DR and yields EU, W1AW matches W and yields NA. The file has to be written
        // before LoadTable reads it.
        Dir.Write("ARRL.DX", "DL;DA-DR;;EU;\r\nW;K,W,N;;NA;\r\nJA;JA-JS;;AS;\r\n");
        DxccTable.LoadTable(Dir.File("ARRL.DX").c_str());
        ResetSettings();
        Language = 1;
    }
    // The table is global and outlives the fixture, so it is emptied here to keep these rows away
    // from other tests.
    void TearDown() override { DxccTable.ClearTable(); }
    ScopedGlobals Globals;

    // Runs the dialog with answer; the result of Execute.
    int Run(std::function<void(TOptDlgBox&)> answer) {
        TOptDlgBox dialog(nullptr);
        // Must exist before Execute is called, because Execute returns only once the answer has
        // closed the dialog.
        ModalAnswer<TOptDlgBox> modal(std::move(answer));
        int result = dialog.Execute();
        // The expectations inside an answer count only if it ran. A count of one also shows that
        // the first OK or Cancel closed the dialog.
        EXPECT_EQ(modal.Count, 1);
        return result;
    }

    TempDir Dir;
    FakePresenter Boxes;
    // Holds the address of Boxes, so it is declared after it: members are destroyed in reverse
    // order, and the presenter is gone before the object it points to.
    ScopedPresenter Presenter{&Boxes};
};

TEST_F(SetupDialogTest, OpensWithTheStoredValues) {
    SysSet.Call = "DL1ABC";
    SysSet.Continent = "AS";
    SysSet.Class = "Multi-Op.";
    SysSet.Equipments = "FT-1000\r\nDipole";
    SysSet.CheckOver200 = 0;
    Run([](TOptDlgBox& d) {
        EXPECT_EQ(d.EditCall->text(), u"DL1ABC"_s);
        // The stored continent, not the one the call sign would propose.
        EXPECT_EQ(d.EditCont->currentText(), u"AS"_s);
        EXPECT_EQ(d.EditCategory->currentText(), u"Multi-Op."_s);
        // Settings keep line breaks as CR LF, while the text control hands back a bare LF.
        // OkStoresTheControls checks the way back.
        EXPECT_EQ(d.MemoEquipments->toPlainText(), u"FT-1000\nDipole"_s);
        EXPECT_FALSE(d.CBChk->isChecked());
        // The index of a radio button is the value of Language it stands for: 1 is English, 0 is
        // Japanese.
        EXPECT_TRUE(d.RGLItem[1]->isChecked());
        EXPECT_EQ(d.size(), QSize(429, 418));
        d.CancelBtn->click();
    });
}

TEST_F(SetupDialogTest, TypingACallSignProposesItsContinent) {
    struct Row {
        const char* Typed;
        const char* Continent;
    } rows[] = {
        {"dl1xyz", "EU"},                    // lower case is looked up upper-cased
        {"DL/K1ABC", "EU"},                  // the part that carries the prefix
        {"W1AW", "NA"},     {"5X1AA", "SA"}, // unknown to the table: unchanged
        {"", "SA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Typed);
        // No row of the table gives SA, so a continent that was proposed can be told from one that
        // was left alone. It is set afresh for each row because the dialog opens with it.
        SysSet.Continent = "SA";
        Run([&](TOptDlgBox& d) {
            d.EditCall->setText(QString::fromLatin1(row.Typed));
            EXPECT_EQ(d.EditCont->currentText(), QString::fromLatin1(row.Continent));
            d.CancelBtn->click();
        });
        // The proposal changes only the control; after Cancel the stored continent is still the
        // old one.
        EXPECT_EQ(SysSet.Continent, "SA");
    }
}

TEST_F(SetupDialogTest, WithoutAPrefixTableTheContinentNeverChanges) {
    DxccTable.ClearTable();
    Run([](TOptDlgBox& d) {
        d.EditCall->setText(u"DL1XYZ"_s);
        EXPECT_EQ(d.EditCont->currentText(), u"AS"_s);
        d.CancelBtn->click();
    });
}

TEST_F(SetupDialogTest, OkStoresTheControls) {
    int result = Run([](TOptDlgBox& d) {
        d.EditCall->setText(u"ja1abc/p"_s);
        // Set after the call sign, since entering a call sign can itself change the continent and
        // would override this choice.
        d.EditCont->setCurrentText(u"eu"_s);
        d.EditCategory->setCurrentText(u"SWL"_s);
        d.EditMail->setText(u"ja1abc@example.org"_s);
        d.EditName->setText(u"taro 山田"_s);
        d.MemoEquipments->setPlainText(u"IC-7300\n山田"_s);
        d.CBChk->setChecked(false);
        d.RGLItem[0]->click();
        d.OKBtn->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SysSet.Call, "JA1ABC/P");
    EXPECT_EQ(SysSet.Continent, "EU");
    EXPECT_EQ(SysSet.Class, "SWL");
    EXPECT_EQ(SysSet.Mail, "ja1abc@example.org");
    // The controls hold Unicode and the settings hold Shift-JIS: the two characters 山田 become the
    // four bytes 8E 52 93 63. Unlike the call sign and the continent, the name is not upper-cased.
    EXPECT_EQ(SysSet.Name, "taro \x8e\x52\x93\x63");
    EXPECT_EQ(SysSet.Equipments, "IC-7300\r\n\x8e\x52\x93\x63");
    EXPECT_EQ(SysSet.CheckOver200, 0);
    EXPECT_EQ(Language, 0);
}

// An empty call sign passes the check that refuses overlong ones and ones with a blank, and it
// replaces the stored one.
TEST_F(SetupDialogTest, OkWithAnEmptyCallSignIsTaken) {
    SysSet.Call = "JA1ABC";
    EXPECT_EQ(Run([](TOptDlgBox& d) {
                  d.EditCall->clear();
                  d.OKBtn->click();
              }),
              1);
    EXPECT_EQ(SysSet.Call, "");
}

TEST_F(SetupDialogTest, ACallsignNoLogCanHoldIsRefusedInTheDialog) {
    SysSet.Call = "JA1ABC";
    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        // Emptied for each language so that the count of two below covers this round alone.
        Boxes.Boxes.clear();
        int tries = 0;
        // 17 characters, then a blank inside: refused, the dialog stays; then a good one.
        const QString typed[] = {u"JA1ABCDEFGHIJKLMN"_s, u"JA1 ABC"_s, u"ja1xyz/3"_s};
        TOptDlgBox dialog(nullptr);
        // A refused OK leaves the dialog open and the answer is called again, so one Execute walks
        // through all three entries.
        ModalAnswer<TOptDlgBox> modal([&](TOptDlgBox& d) {
            // The index stops at 2, so an unexpected fourth call would enter the good call sign
            // again instead of reading past the array; the check of tries would then report it.
            d.EditCall->setText(typed[std::min(tries++, 2)]);
            d.OKBtn->click();
        });
        EXPECT_EQ(dialog.Execute(), 1);
        EXPECT_EQ(tries, 3);
        EXPECT_EQ(SysSet.Call, "JA1XYZ/3");
        ASSERT_EQ(Boxes.Boxes.size(), 2u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Warning);
        // The warning quotes the refused entry and names the limit of 16 that its 17 characters
        // exceed.
        EXPECT_NE(Boxes.Boxes[0].Text.find("JA1ABCDEFGHIJKLMN"), std::string::npos);
        EXPECT_NE(Boxes.Boxes[0].Text.find("16"), std::string::npos);
        EXPECT_NE(Boxes.Boxes[0].Text.find(language != 0 ? "cannot be used" : "使えません"),
                  std::string::npos)
            << Boxes.Boxes[0].Text;
    }
}

TEST_F(SetupDialogTest, LanguageAboveOneOpensEnglishAndOkStoresOne) {
    Language = 5;
    Run([](TOptDlgBox& d) {
        EXPECT_TRUE(d.RGLItem[1]->isChecked());
        EXPECT_EQ(d.windowTitle(), u"Setup"_s);
        d.OKBtn->click();
    });
    // OK stores the value of the checked radio button, so the 5 the dialog was opened with does
    // not survive.
    EXPECT_EQ(Language, 1);
}

TEST_F(SetupDialogTest, LanguageClickSwitchesCaptionsAtOnceAndCancelKeepsTheLanguage) {
    SysSet.Continent = "AS";
    int result = Run([](TOptDlgBox& d) {
        EXPECT_EQ(d.L1->text(), u"Callsign"_s);
        EXPECT_EQ(d.CBChk->text(), u"Make it with working more than 200 QSOs"_s);
        d.RGLItem[0]->click();
        EXPECT_EQ(d.windowTitle(), u"セットアップ"_s);
        EXPECT_EQ(d.L1->text(), u"ｺｰﾙｻｲﾝ"_s);
        EXPECT_EQ(d.L4->text(), u"E-Mail"_s);
        EXPECT_EQ(d.GB1->title(), u"デュープチェックファイル"_s);
        EXPECT_EQ(d.RGL->title(), u"言語(Language)"_s);
        EXPECT_EQ(d.CancelBtn->text(), u"ｷｬﾝｾﾙ"_s);
        // With the table loaded this call sign proposes EU, so the checks after Cancel show that
        // neither the call sign nor the proposed continent is stored.
        d.EditCall->setText(u"DL1XYZ"_s);
        d.CancelBtn->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Language, 1);
    EXPECT_EQ(SysSet.Continent, "AS");
    EXPECT_EQ(SysSet.Call, "");
}

// ---------------------------------------------------------------------------
// Multiplier edit dialog

QSOREC EditedQso() {
    QSOREC r = MakeQso("DL1ABC", 24, 615, TimeOf(12, 5), ModeRtty, 6);
    r.setRcvd("59930");
    r.setOPT1("DL");
    r.setOPT2("EU");
    return r;
}

TEST(QsoDialogTest, ShowsTheQsoLine) {
    // The date 615 is printed as 6/15 and TimeOf(12, 5) as 1205, followed by the call sign, the
    // received text, OPT1 and OPT2. The line break at the end belongs to the text, and the
    // dialog's label carries it too.
    EXPECT_EQ(QsoLine(EditedQso()), "14  6/15 1205 DL1ABC 59930 DL EU\n");
}

TEST(QsoDialogTest, OkStoresUpperCasedTextsOfAtMostEightBytes) {
    // These tests run without the fixture, so each one that depends on the language sets it
    // itself.
    Language = 1;
    QSOREC record = EditedQso();
    TQSODlgBox dialog(nullptr);
    ModalAnswer<TQSODlgBox> modal([](TQSODlgBox& d) {
        EXPECT_EQ(d.LOrg->text(), u"14  6/15 1205 DL1ABC 59930 DL EU\n"_s);
        EXPECT_EQ(d.EditDXCC->text(), u"DL"_s);
        EXPECT_EQ(d.EditCont->currentText(), u"EU"_s);
        EXPECT_EQ(d.L2->text(), u"Continent"_s);
        d.EditDXCC->setText(u"longentityname"_s);
        d.EditCont->setCurrentText(u"an"_s);
        d.OKBtn->click();
    });
    // Execute works on the caller's record: after OK the new texts stand in it. The 14 letters
    // typed are cut to the first eight, LONGENTI.
    EXPECT_EQ(dialog.Execute(record), 1);
    EXPECT_EQ(record.OPT1(), "LONGENTI");
    EXPECT_EQ(record.OPT2(), "AN");
}

TEST(QsoDialogTest, CancelLeavesTheRecord) {
    Language = 0;
    QSOREC record = EditedQso();
    // Comparing the raw contents with this copy covers the whole record, not just the two texts
    // the dialog edits.
    const QSOREC before = record;
    TQSODlgBox dialog(nullptr);
    ModalAnswer<TQSODlgBox> modal([](TQSODlgBox& d) {
        EXPECT_EQ(d.windowTitle(), u"Edit multi"_s);
        EXPECT_EQ(d.L2->text(), u"大陸"_s);
        EXPECT_EQ(d.CancelBtn->text(), u"ｷｬﾝｾﾙ"_s);
        d.EditDXCC->setText(u"XX"_s);
        d.CancelBtn->click();
    });
    EXPECT_EQ(dialog.Execute(record), 0);
    EXPECT_EQ(record.raw, before.raw);
}

TEST(QsoDialogTest, AMarkIsNeitherProposedNorTaken) {
    FakePresenter boxes;
    ScopedPresenter presenter(&boxes);
    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        Language = language;
        QSOREC record = EditedQso();
        record.setOPT1("*DUP*");
        TQSODlgBox dialog(nullptr);
        // Typed marks are refused and the dialog stays; a multiplier is taken.
        std::vector<QString> proposed;
        const QString typed[] = {u"*inv*"_s, u"*DUP*"_s, u"5x"_s};
        ModalAnswer<TQSODlgBox> modal([&](TQSODlgBox& d) {
            // Noted before anything is typed. The first entry is therefore what the dialog
            // proposed on opening, which must be empty when OPT1 holds a mark and Execute was
            // given no multiplier.
            proposed.push_back(d.EditDXCC->text());
            // The entry was just added, so the size is 1 on the first call and picks typed[0].
            // From the third call on the index stays at 2, the text that is accepted.
            d.EditDXCC->setText(typed[std::min<size_t>(proposed.size() - 1, 2)]);
            d.OKBtn->click();
        });
        EXPECT_EQ(dialog.Execute(record), 1);
        ASSERT_EQ(proposed.size(), 3u);
        EXPECT_EQ(proposed[0], QString());
        EXPECT_EQ(record.OPT1(), "5X");
        // One box for each refused mark. The first was typed as *inv*, so lower case does not get
        // a mark past the check.
        ASSERT_EQ(boxes.Boxes.size(), 2u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_EQ(boxes.Boxes[0].Text,
                  language != 0 ? "A multiplier cannot begin with \"*\" (\"*DUP*\" and \"*INV*\" "
                                  "are marks of this program)."
                                : "マルチを \"*\" で始めることはできません (\"*DUP*\" と "
                                  "\"*INV*\" はこのプログラムの印です).");
        boxes.Boxes.clear();
    }

    // Given the station's multiplier, the field proposes it; the QSO line
    // still tells what the run made of the QSO.
    QSOREC record = EditedQso();
    record.setOPT1("*INV*");
    TQSODlgBox dialog(nullptr);
    ModalAnswer<TQSODlgBox> modal([](TQSODlgBox& d) {
        EXPECT_EQ(d.EditDXCC->text(), u"5X"_s);
        EXPECT_TRUE(d.LOrg->text().contains(u" *INV* "_s)) << d.LOrg->text().toStdString();
        d.CancelBtn->click();
    });
    EXPECT_EQ(dialog.Execute(record, "5X"), 0);
    EXPECT_EQ(modal.Count, 1);
}

// The limit counts bytes, not characters. Seven letters and a double-byte character make nine
// bytes, so the whole character is dropped and seven remain. In the last row 2 + 2 + 2 bytes leave
// room for XY. There the second bytes 61 and 62 equal the ASCII codes of a and b, and upper-casing
// them would turn them into different characters.
TEST(QsoDialogTest, MultiplierTextIsCutAtEightBytesWithoutSplittingACharacter) {
    struct Row {
        const char* Typed;
        const char* Stored;
    } rows[] = {
        {"ve3", "VE3"},
        {"abcdefghij", "ABCDEFGH"},
        {"abcdefg\x8e\x52", "ABCDEFG"}, // the double-byte character would not fit
        {"ab\x83\x61\x83\x62xyz", "AB\x83\x61\x83\x62XY"}, // its second byte is no letter
    };
    for (const Row& row : rows)
        EXPECT_EQ(MultiplierText(row.Typed), row.Stored) << row.Typed;
}

// ---------------------------------------------------------------------------
// Front end

TEST(QtFrontEndTest, MessageTextTakesUtf8OrElseShiftJis) {
    EXPECT_EQ(MessageText("集計しなおしますか ?"), u"集計しなおしますか ?"_s);
    // The byte 8E cannot begin a character in UTF-8, so the text as a whole is read as Shift-JIS,
    // where 8E 52 is 山.
    EXPECT_EQ(MessageText("'/tmp/\x8e\x52.nvr'"), u"'/tmp/山.nvr'"_s);
}

TEST(QtFrontEndTest, BoxesReturnTheButtonPressed) {
    TQtMessagePresenter presenter;
    struct Row {
        BoxKind Kind;
        QMessageBox::StandardButton Press;
        BoxResult Result;
    } rows[] = {
        {BoxKind::YesNo, QMessageBox::Yes, BoxResult::Yes},
        {BoxKind::YesNo, QMessageBox::No, BoxResult::No},
        {BoxKind::YesNoCancel, QMessageBox::Cancel, BoxResult::Cancel},
        {BoxKind::Error, QMessageBox::Ok, BoxResult::Ok},
    };
    for (const Row& row : rows) {
        QString caption, text;
        ModalAnswer<QMessageBox> modal([&](QMessageBox& box) {
            // Caption and text are copied while the box is open, so that they can be compared
            // after Show has returned.
            caption = box.windowTitle();
            text = box.text();
            // button() finds only buttons the box really has, so Press in each row must be one
            // that its Kind offers.
            box.button(row.Press)->click();
        });
        EXPECT_EQ(presenter.Show(row.Kind, "ｴﾗｰ", "Cannot open '/tmp/x.nvr'."), row.Result);
        EXPECT_EQ(modal.Count, 1);
        EXPECT_EQ(caption, u"ｴﾗｰ"_s);
        EXPECT_EQ(text, u"Cannot open '/tmp/x.nvr'."_s);
    }
}

TEST(QtFrontEndTest, WaitCursorIsTheOverrideCursor) {
    TQtCursorDisplay display;
    // Declared after display, so it is removed before the display it points to is destroyed.
    ScopedCursorDisplay installed(&display);
    // Without a clean start the check for no override cursor at the end would say nothing about
    // CWaitCursor.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        // Stops the test here on null, because the next line dereferences the cursor.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(display.GetCursor(), crHourGlass);
        }
        // The end of the inner wait must not bring back the normal cursor while the outer one
        // still runs. Only the end of the outer one does, and by then no override may be left on
        // the application's stack.
        EXPECT_EQ(display.GetCursor(), crHourGlass);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(display.GetCursor(), crDefault);
}

TEST(QtFrontEndTest, FixedPitchFontsStayFixedPitch) {
    for (int32_t language : {0, 1}) {
        QFont font = FixedPitchFont(language, 15);
        EXPECT_TRUE(font.fixedPitch());
        EXPECT_EQ(font.pixelSize(), 15);
    }
    // families() returns the names asked for, not the font the system finds, so this holds on
    // machines without these fonts as well.
    EXPECT_EQ(FixedPitchFont(0, 15).families().constFirst(), u"ＭＳ ゴシック"_s);
    EXPECT_EQ(ProportionalFont(1, 15).families().constFirst(), u"Arial"_s);
}

} // namespace
