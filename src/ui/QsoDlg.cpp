// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QsoDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "common/MsgBox.h"
#include "common/TextUtil.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Lets the user correct the multiplier and continent of one QSO. Execute fills the fields from the
// record, locks those that RunMultiplierOf says the next run will set, has ShowNote explain the
// lock, and runs the dialog. OKBtnClick stands between the OK button and acceptance and holds back
// the program's marks; only after acceptance do the field texts pass through MultiplierText into
// the record. Record texts are Shift-JIS and widget texts Unicode, so each crossing goes through
// FromSjis or ToSjis.
constexpr int DialogFontHeight = 17;
// Counted in bytes, not characters: four double-byte characters fill it.
constexpr size_t MultiplierBytes = 8;
constexpr int DialogWidth = 391;
constexpr int DialogHeight = 137;
// The buttons' place when there is no note. ShowNote moves them down and keeps the DialogHeight -
// ButtonTop = 40 pixels from their top to the dialog's lower edge.
constexpr int ButtonTop = 97;
} // namespace

// The date is month * 100 + day, and the time counts 30 units to the minute: 1103 and 22530 give
// "11/03 1231", as 22530 / 1800 = 12 and 22530 / 30 = 751, 751 % 60 = 31. The string copies give
// %s zero-terminated text. A line longer than the buffer is cut by snprintf.
std::string QsoLine(const QSOREC& record) {
    char line[160];
    const std::string call(record.call()), rcvd(record.rcvd());
    const std::string opt1(record.OPT1()), opt2(record.OPT2());
    std::snprintf(line, sizeof line, "%s %2u/%02u %02u%02u %s %s %s %s\n", BandName(record.band()),
                  unsigned(record.date() / 100), unsigned(record.date() % 100),
                  unsigned(record.time() / 1800), unsigned((record.time() / 30) % 60), call.c_str(),
                  rcvd.c_str(), opt1.c_str(), opt2.c_str());
    return line;
}

// Walks whole characters, so the cut never splits one: after seven single-byte letters a
// double-byte character would need 7 + 2 = 9 bytes and is dropped, leaving 7. A lead byte with
// nothing behind it takes keep one past the end, which substr clamps to the text's length.
std::string MultiplierText(const std::string& typed) {
    size_t keep = 0;
    while (keep < typed.size()) {
        size_t len = IsLeadByte(static_cast<unsigned char>(typed[keep])) ? 2 : 1;
        if (keep + len > MultiplierBytes)
            break;
        keep += len;
    }
    std::string text = typed.substr(0, keep);
    UpperCaseSjis(text);
    return text;
}

TQSODlgBox::TQSODlgBox(QWidget* owner) : QDialog(owner) {
    setObjectName(u"QSODlgBox"_s);
    setFixedSize(DialogWidth, DialogHeight);
    setModal(true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const bool english = Language != 0;
    // Set before the labels are made, because the caption widths below are measured in this font.
    setFont(ProportionalFont(english ? 1 : 0, DialogFontHeight));
    setWindowTitle(u"Edit multi"_s);

    LOrg = new QLabel(this);
    LOrg->move(16, 16);
    LOrg->setTextFormat(Qt::PlainText);
    L1 = new QLabel(u"Multi"_s, this);
    L1->setGeometry(16, 48, 36, 17);
    // The caption sizes itself to its text in the dialog's font, from its left edge.
    L1->resize(qMax(L1->width(), L1->fontMetrics().horizontalAdvance(L1->text()) + 2),
               L1->height());
    EditDXCC = new QLineEdit(this);
    EditDXCC->setGeometry(64, 45, 84, 25);
    L2 = new QLabel(english ? u"Continent"_s : u"大陸"_s, this);
    L2->setGeometry(240, 49, 34, 17);
    L2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps the caption's right edge at 240 + 34 = 274, just left of the box at 280, and lets a
    // wider text grow to the left.
    FitToCaption(L2);
    EditCont = new QComboBox(this);
    EditCont->setGeometry(280, 45, 79, 25);
    // The list only offers the usual values; any other text can be typed, and NoInsert keeps it
    // out of the list.
    EditCont->setEditable(true);
    EditCont->setInsertPolicy(QComboBox::NoInsert);
    EditCont->addItems({u"AS"_s, u"OC"_s, u"NA"_s, u"SA"_s, u"EU"_s, u"AF"_s, u"AN"_s});
    OKBtn = new QPushButton(u"OK"_s, this);
    OKBtn->setGeometry(99, ButtonTop, 94, 31);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    CancelBtn = new QPushButton(english ? u"Cancel"_s : u"ｷｬﾝｾﾙ"_s, this);
    CancelBtn->setGeometry(199, ButtonTop, 94, 31);
    // Without this, Cancel would become the default button on receiving the focus, and Enter would
    // no longer mean OK.
    CancelBtn->setAutoDefault(false);
    L1->setBuddy(EditDXCC);
    L2->setBuddy(EditCont);
    // Why a field cannot be corrected here; shown only then.
    Note = new QLabel(this);
    Note->setObjectName(u"Note"_s);
    Note->setTextFormat(Qt::PlainText);
    Note->setWordWrap(true);
    Note->hide();

    connect(OKBtn, &QPushButton::clicked, this, &TQSODlgBox::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The record is written only after acceptance, so views into its texts stay good while the fields
// are filled. The locks, the note and the moved buttons are not undone here, so one dialog serves
// one record.
int TQSODlgBox::Execute(QSOREC& record, std::string_view stationMultiplier) {
    LOrg->setText(FromSjis(QsoLine(record)));
    LOrg->adjustSize();
    // A mark says what the run made of the QSO, not what its station is.
    std::string_view multiplier = record.OPT1();
    // The station's multiplier may itself be a mark; the field then opens empty.
    if (multiplier.starts_with("*"))
        multiplier = stationMultiplier.starts_with("*") ? std::string_view() : stationMultiplier;
    EditDXCC->setText(FromSjis(multiplier));
    EditCont->setCurrentText(FromSjis(record.OPT2()));
    // A field the next run gives afresh from the call and the prefix table
    // is not offered: a correction there would be written into the log and
    // undone by Re-totalize.
    const RUNMULTIPLIER run = RunMultiplierOf(record);
    // Replaces the record's text set above, so a locked field shows what the next run will give,
    // not what the log holds now.
    if (run.Multiplier) {
        EditDXCC->setText(FromSjis(run.OPT1));
        EditDXCC->setReadOnly(true);
    }
    if (run.Continent) {
        EditCont->setCurrentText(FromSjis(run.OPT2));
        EditCont->setEnabled(false);
    }
    ShowNote(run);

    // Comes after ShowNote, which may make the dialog taller; centred earlier, it would sit too
    // low.
    CenterOnScreen(this);
    if (exec() != QDialog::Accepted)
        return 0;
    // Both fields are stored, also a locked one: when just one is locked, its value from the run
    // goes into the record along with the user's correction of the other.
    record.setOPT1(MultiplierText(ToSjis(EditDXCC->text())));
    record.setOPT2(MultiplierText(ToSjis(EditCont->currentText())));
    return 1;
}

// Picks the text by which fields are locked, then makes room for it. With neither locked it
// returns at once and the constructor's layout stands.
void TQSODlgBox::ShowNote(const RUNMULTIPLIER& run) {
    if (!run.Multiplier && !run.Continent)
        return;
    const bool english = Language != 0;
    const QString multi = FromSjis(run.OPT1), continent = FromSjis(run.OPT2);
    QString text;
    // The two-argument arg fills both places in one pass, so a "%" followed by a digit in the
    // first value is not taken for a place marker.
    if (run.Multiplier && run.Continent)
        text = english
                   ? u"The prefix table resolves this call: every run gives it %1 and %2 "
                     u"afresh. A correction lasts only for a call the table cannot resolve."_s.arg(
                         multi, continent)
                   : u"このコールはプリフィックステーブルで判定できるため, 集計のたびに %1, "
                     u"%2 になります. 修正が残るのはテーブルで判定できないコールだけです."_s.arg(
                         multi, continent);
    else if (run.Multiplier)
        text = english ? u"Every run gives this call the multiplier %1 afresh, from the call "
                         u"itself: only the continent can be corrected."_s.arg(multi)
                       : u"このコールのマルチは集計のたびにコールから %1 になります. "
                         u"修正できるのは大陸だけです."_s.arg(multi);
    else
        text = english ? u"The prefix table gives this call the continent %1 at every run: "
                         u"only the multiplier can be corrected."_s.arg(continent)
                       : u"このコールの大陸は集計のたびにプリフィックステーブルから %1 "
                         u"になります. 修正できるのはマルチだけです."_s.arg(continent);
    Note->setText(text);
    // The height follows from the wrapped text at 391 - 32 = 359 pixels width. A note 34 pixels
    // high starts at 97 - 18 = 79, puts the buttons at 79 + 34 + 12 = 125 and makes the dialog 125
    // + 40 = 165 high.
    const int top = ButtonTop - 18;
    const int width = DialogWidth - 32;
    const int height = Note->heightForWidth(width);
    Note->setGeometry(16, top, width, height);
    Note->show();
    const int buttonTop = top + height + 12;
    OKBtn->move(OKBtn->x(), buttonTop);
    CancelBtn->move(CancelBtn->x(), buttonTop);
    setFixedSize(DialogWidth, buttonTop + (DialogHeight - ButtonTop));
    // Nothing is left to correct: only Cancel closes it.
    if (run.Multiplier && run.Continent) {
        OKBtn->setEnabled(false);
        OKBtn->setDefault(false);
        CancelBtn->setDefault(true);
        CancelBtn->setFocus();
    }
}

// Tests the multiplier in the form Execute would store. On a refusal the dialog stays open with
// the text selected, ready to be typed over. The continent is not tested.
void TQSODlgBox::OKBtnClick() {
    // Marks are the program's own: written into the user's log, one would be
    // read back by the next run as a duplicate or invalid QSO.
    if (MultiplierText(ToSjis(EditDXCC->text())).starts_with("*")) {
        ErrorBox("%s", Language != 0
                           ? "A multiplier cannot begin with \"*\" (\"*DUP*\" and \"*INV*\" are "
                             "marks of this program)."
                           : "マルチを \"*\" で始めることはできません (\"*DUP*\" と \"*INV*\" "
                             "はこのプログラムの印です).");
        EditDXCC->setFocus();
        EditDXCC->selectAll();
        return;
    }
    accept();
}
