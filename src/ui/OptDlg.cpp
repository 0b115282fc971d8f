// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OptDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "common/MsgBox.h"
#include "common/StationCheck.h"
#include "common/TextUtil.h"
#include "logdata/Country.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The font height, passed to ProportionalFont, that the whole dialog gets each time SetCaptions
// runs.
constexpr int DialogFontHeight = 17;
// The contest period's row, between the language group and the buttons.
constexpr int PeriodRowTop = 344;
// Added to the dialog's height and to the top of both buttons, so the three move together. With
// 34, the buttons stand at 347 + 34 = 381, below the period fields that end at 344 + 25 = 369.
constexpr int PeriodRowHeight = 34;
// The period's row is set a little smaller than the dialog, so that its
// caption and both dates, "yyyy-mm-dd hh:mm" each, fit the width of the
// fields above it in either language.
constexpr int PeriodFontHeight = 15;

// A station text from the settings (Shift-JIS, CR LF between lines) for an edit.
QString ToControl(const std::string& text) {
    // The carriage returns go while the text is still Shift-JIS bytes, so that the edit gets plain
    // LF line ends; FromControl puts them back.
    return FromSjis(DropCarriageReturns(text.c_str()));
}

// An edit's text back into the settings' form.
std::string FromControl(const QString& text) {
    // Works on a copy, and the order of the two replacements matters. CR LF is first reduced to
    // LF, so that "a\r\nb" and "a\nb" both end as "a\r\nb"; with the second step alone the former
    // would become "a\r\r\nb".
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    lines.replace(u'\n', u"\r\n"_s);
    return ToSjis(lines);
}

// Upper-cases the Shift-JIS bytes, not the QString. OKBtnClick checks the callsign in this form
// and Execute stores it in the same form, so what was checked is what gets saved.
std::string UpperCased(const QString& text) {
    std::string bytes = ToSjis(text);
    UpperCaseSjis(bytes);
    return bytes;
}

QLabel* RightLabel(QWidget* parent, int left, int top, int width, int height) {
    auto* label = new QLabel(parent);
    label->setGeometry(left, top, width, height);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Builds the controls at fixed positions and connects them. Captions that depend on the language
// stay empty here, and neither radio button is checked; Execute selects the language and calls
// SetCaptions before the dialog is shown.
TOptDlgBox::TOptDlgBox(QWidget* owner) : QDialog(owner) {
    setObjectName(u"OptDlgBox"_s);
    // The designed 429 x 384 and one row more for the contest period.
    setFixedSize(429, 384 + PeriodRowHeight);
    setModal(true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    L1 = RightLabel(this, 40, 11, 61, 17);
    EditCall = new QLineEdit(this);
    EditCall->setGeometry(109, 7, 129, 25);
    L2 = RightLabel(this, 293, 11, 34, 17);
    EditCont = new QComboBox(this);
    EditCont->setGeometry(336, 6, 81, 25);
    EditCont->setEditable(true);
    // Text typed into the editable box is kept as its current text but not added to the list.
    // Execute can therefore also show a stored value that is not one of the items; the same holds
    // for EditCategory below.
    EditCont->setInsertPolicy(QComboBox::NoInsert);
    EditCont->addItems({u"AS"_s, u"OC"_s, u"NA"_s, u"SA"_s, u"EU"_s, u"AF"_s});
    L3 = RightLabel(this, 33, 42, 68, 17);
    EditCategory = new QComboBox(this);
    EditCategory->setGeometry(109, 38, 207, 25);
    EditCategory->setEditable(true);
    EditCategory->setInsertPolicy(QComboBox::NoInsert);
    EditCategory->addItems({u"Single-Op."_s, u"Multi-Op."_s, u"SWL"_s});
    L4 = RightLabel(this, 53, 72, 48, 17);
    L4->setText(u"E-Mail"_s);
    EditMail = new QLineEdit(this);
    EditMail->setGeometry(108, 71, 308, 25);
    L5 = RightLabel(this, 67, 106, 34, 17);
    EditName = new QLineEdit(this);
    EditName->setGeometry(108, 104, 228, 25);
    L6 = RightLabel(this, 32, 143, 68, 17);
    // The field beside it is several lines high, so the caption is aligned with its top rather
    // than with its middle.
    L6->setAlignment(Qt::AlignRight | Qt::AlignTop);
    MemoEquipments = new QPlainTextEdit(this);
    MemoEquipments->setGeometry(108, 139, 307, 81);
    // Tab moves on to the next control instead of putting a tab character into the station
    // description.
    MemoEquipments->setTabChangesFocus(true);
    GB1 = new QGroupBox(this);
    GB1->setGeometry(13, 224, 404, 54);
    CBChk = new QCheckBox(GB1);
    CBChk->setGeometry(16, 23, 369, 19);
    RGL = new QGroupBox(this);
    RGL->setGeometry(13, 280, 404, 58);
    RGLGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        RGLItem[i] = new QRadioButton(RGL);
        RGLItem[i]->setGeometry(12 + i * 196, 24, 186, 22);
        // The button's id equals its index in RGLItem, which RGLIndex relies on when it compares
        // the checked id with 0.
        RGLGroup->addButton(RGLItem[i], i);
    }
    L7 = RightLabel(this, 8, PeriodRowTop + 4, 93, 17);
    EditPeriodStart = new QLineEdit(this);
    // The two dates and the dash fill the width of the fields above: 108 + 148 = 256 for the dash,
    // 256 + 12 = 268 for the end date, 268 + 148 = 416, where EditMail ends too.
    EditPeriodStart->setGeometry(108, PeriodRowTop, 148, 25);
    EditPeriodStart->setPlaceholderText(u"yyyy-mm-dd hh:mm"_s);
    L8 = new QLabel(u"-"_s, this);
    L8->setGeometry(256, PeriodRowTop + 4, 12, 17);
    L8->setAlignment(Qt::AlignCenter);
    EditPeriodEnd = new QLineEdit(this);
    EditPeriodEnd->setGeometry(268, PeriodRowTop, 148, 25);
    EditPeriodEnd->setPlaceholderText(u"yyyy-mm-dd hh:mm"_s);
    L7->setBuddy(EditPeriodStart);

    // The buttons stay at the bottom, below the period's row.
    OKBtn = new QPushButton(u"OK"_s, this);
    OKBtn->setGeometry(222, 347 + PeriodRowHeight, 94, 31);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setGeometry(322, 347 + PeriodRowHeight, 94, 31);
    // Without this the button would become the default one whenever it has the focus, and take the
    // Enter key from OK.
    CancelBtn->setAutoDefault(false);

    L1->setBuddy(EditCall);
    L2->setBuddy(EditCont);
    L3->setBuddy(EditCategory);
    L4->setBuddy(EditMail);
    L5->setBuddy(EditName);
    L6->setBuddy(MemoEquipments);

    // OK goes through the checks in OKBtnClick, which calls accept itself; Cancel rejects at once,
    // with nothing checked.
    connect(OKBtn, &QPushButton::clicked, this, &TOptDlgBox::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked comes from a user's click, not from setChecked, so Execute has to call SetCaptions
    // itself after SetRGLIndex.
    connect(RGLGroup, &QButtonGroup::idClicked, this, [this](int) { RGLClick(); });
    connect(EditCall, &QLineEdit::textChanged, this, [this](const QString&) { EditCallChange(); });
}

int TOptDlgBox::RGLIndex() const {
    // With no button checked the group's id is -1, which counts as 1, English.
    return RGLGroup->checkedId() == 0 ? 0 : 1;
}

void TOptDlgBox::SetRGLIndex(int index) {
    // 0 selects Japanese and any other number English, so an unexpected value cannot index past
    // the two items.
    RGLItem[index == 0 ? 0 : 1]->setChecked(true);
}

void TOptDlgBox::SetCaptions() {
    const bool english = RGLIndex() != 0;
    // The dialog's font passes down to its controls, except those given their own. The period row
    // is such a case, so its font has to be set anew on every language change.
    setFont(ProportionalFont(english ? 1 : 0, DialogFontHeight));
    const QFont periodFont = ProportionalFont(english ? 1 : 0, PeriodFontHeight);
    for (QWidget* control : std::initializer_list<QWidget*>{L7, L8, EditPeriodStart, EditPeriodEnd})
        control->setFont(periodFont);
    if (english) {
        setWindowTitle(u"Setup"_s);
        RGL->setTitle(u"Language"_s);
        RGLItem[0]->setText(u"Japanese"_s);
        RGLItem[1]->setText(u"English"_s);
        L1->setText(u"Callsign"_s);
        L2->setText(u"Continent"_s);
        L3->setText(u"Entry Class"_s);
        L5->setText(u"Name"_s);
        L6->setText(u"Equipments"_s);
        GB1->setTitle(u"Duplicate check file"_s);
        CBChk->setText(u"Make it with working more than 200 QSOs"_s);
        CancelBtn->setText(u"Cancel"_s);
        L7->setText(u"Period (UTC)"_s);
    } else {
        setWindowTitle(u"セットアップ"_s);
        RGL->setTitle(u"言語(Language)"_s);
        RGLItem[0]->setText(u"日本語(Japanese)"_s);
        RGLItem[1]->setText(u"英語(English)"_s);
        L1->setText(u"ｺｰﾙｻｲﾝ"_s);
        L2->setText(u"大陸"_s);
        L3->setText(u"参加部門"_s);
        L5->setText(u"氏名"_s);
        L6->setText(u"使用機器"_s);
        GB1->setTitle(u"デュープチェックファイル"_s);
        CBChk->setText(u"200 QSO以上のときに作成"_s);
        CancelBtn->setText(u"ｷｬﾝｾﾙ"_s);
        L7->setText(u"期間(UTC)"_s);
    }
    // Runs after both fonts and captions are set, as both decide the room a caption needs. L4 has
    // the same text in both languages but takes part because its font changes; L8 is just the
    // dash.
    for (QLabel* label : {L1, L2, L3, L4, L5, L6, L7})
        FitToCaption(label);
    // The check box sits in the middle of its frame, below the frame's title
    // in the font just set.
    const QRect inside = GB1->contentsRect();
    // At least the designed 19 pixels, more if the font is taller. In a frame with 30 pixels
    // inside, a 19 pixel box starts (30 - 19) / 2 = 5 below the inner top; the lower bound of 0
    // keeps a taller box from moving up into the title.
    const int boxHeight = std::max(19, CBChk->fontMetrics().height());
    CBChk->setGeometry(16, inside.top() + std::max(0, (inside.height() - boxHeight) / 2), 369,
                       boxHeight);
}

void TOptDlgBox::RGLClick() {
    SetCaptions();
}

void TOptDlgBox::EditCallChange() {
    // The signal also fires for text set by the program, and during the first filling nothing is
    // to be proposed.
    if (Updating == 1)
        return;
    // A local copy for the country lookup; the text in the edit stays as typed.
    std::string call = BaseCall(ToSjis(EditCall->text()));
    if (call.size() > 16) {
        // Keep at most 16 bytes, never half of a double-byte character.
        size_t keep = 0;
        // Steps over whole characters, one or two bytes each. After 15 single-byte characters a
        // double-byte one would end at 17, so the loop stops and 15 bytes are kept.
        while (keep < call.size()) {
            size_t len = IsLeadByte(static_cast<unsigned char>(call[keep])) ? 2 : 1;
            if (keep + len > 16)
                break;
            keep += len;
        }
        call.resize(keep);
    }
    UpperCaseSjis(call);
    std::string continent = DxccTable.ContinentOf(call.c_str());
    // An empty result or one with a question mark gives no usable continent, and the present
    // choice stays, as it does while a call is half typed.
    if (continent.empty() || continent.find('?') != std::string::npos)
        return;
    if (continent != ToSjis(EditCont->currentText()))
        EditCont->setCurrentText(FromSjis(continent));
}

void TOptDlgBox::OKBtnClick() {
    // The warnings speak the language chosen in the dialog, as its captions
    // do, caption of the box included; the setting itself changes only when
    // the dialog is closed with OK.
    struct ChosenLanguage {
        // The setting as it was, put back by the destructor on every way out of OKBtnClick, accept
        // included. Execute assigns the new language after exec has returned, hence after this
        // restoration.
        int32_t Saved;
        explicit ChosenLanguage(int32_t chosen) : Saved(Language) { Language = chosen; }
        ~ChosenLanguage() { Language = Saved; }
    } chosen(RGLIndex());
    // The callsign names the reports and must fit a QSO record's call field,
    // as korvant-cli --call asks; an empty one is taken (no station yet).
    const std::string call = UpperCased(EditCall->text());
    if (!call.empty() && !IsStationCallsign(call)) {
        if (Language != 0)
            WarningBox("The callsign '%s' cannot be used: it takes letters, digits, '-' and '/' "
                       "between parts, at most %u characters (JA1ABC, JA1ABC/3, KH0/JA1ABC/P).",
                       call.c_str(), unsigned(MaxStationCallLength));
        else
            WarningBox("コールサイン'%s'は使えません: 英字, 数字, '-' と部分の間の '/' で, "
                       "%u文字までです (JA1ABC, JA1ABC/3, KH0/JA1ABC/P).",
                       call.c_str(), unsigned(MaxStationCallLength));
        EditCall->setFocus();
        EditCall->selectAll();
        return;
    }
    // NoPeriodTime alone does not tell a blank field from an unreadable one, so the text is looked
    // at as well: blanks count as no limit, anything else that does not parse is refused. If both
    // fields are bad, the start is reported first.
    const int64_t start = ParsePeriodTime(ToSjis(EditPeriodStart->text()));
    const int64_t end = ParsePeriodTime(ToSjis(EditPeriodEnd->text()));
    QLineEdit* bad = nullptr;
    if (start == NoPeriodTime && !EditPeriodStart->text().trimmed().isEmpty())
        bad = EditPeriodStart;
    else if (end == NoPeriodTime && !EditPeriodEnd->text().trimmed().isEmpty())
        bad = EditPeriodEnd;
    if (bad) {
        WarningBox(
            "%s",
            Language != 0
                ? "Enter the contest period as yyyy-mm-dd hh:mm (UTC), or leave it empty."
                : "コンテスト期間は yyyy-mm-dd hh:mm (UTC) の形で入力するか, 空欄にして下さい.");
        bad->setFocus();
        return;
    }
    // Compared only when both limits are given; an equal start and end is accepted.
    if (start != NoPeriodTime && end != NoPeriodTime && start > end) {
        WarningBox("%s", Language != 0 ? "The contest period ends before it starts."
                                       : "コンテスト期間の終わりが始まりより前です.");
        EditPeriodEnd->setFocus();
        return;
    }
    accept();
}

int TOptDlgBox::Execute() {
    // The language comes first, since SetCaptions reads it from the radio buttons.
    SetRGLIndex(Language == 0 ? 0 : 1);
    SetCaptions();
    EditCall->setText(FromSjis(SysSet.Call));
    // Has to follow the callsign: once Updating is 0, a later Execute on the same dialog lets
    // EditCallChange propose a continent when the call is set, and this line puts the stored one
    // back.
    EditCont->setCurrentText(FromSjis(SysSet.Continent));
    EditCategory->setCurrentText(FromSjis(SysSet.Class));
    EditMail->setText(FromSjis(SysSet.Mail));
    EditName->setText(FromSjis(SysSet.Name));
    MemoEquipments->setPlainText(ToControl(SysSet.Equipments));
    CBChk->setChecked(SysSet.CheckOver200 != 0);
    EditPeriodStart->setText(QString::fromLatin1(FormatPeriodTime(SysSet.PeriodStart)));
    EditPeriodEnd->setText(QString::fromLatin1(FormatPeriodTime(SysSet.PeriodEnd)));
    // From here on, a change of the callsign by the user proposes a continent.
    Updating = 0;

    CenterOnScreen(this);
    // Cancelling returns before any setting is written, which leaves SysSet and Language as they
    // were.
    if (exec() != QDialog::Accepted)
        return 0;

    SysSet.Call = UpperCased(EditCall->text());
    SysSet.Continent = UpperCased(EditCont->currentText());
    SysSet.Class = ToSjis(EditCategory->currentText());
    SysSet.Mail = ToSjis(EditMail->text());
    SysSet.Name = ToSjis(EditName->text());
    SysSet.Equipments = FromControl(MemoEquipments->toPlainText());
    SysSet.CheckOver200 = CBChk->isChecked() ? 1 : 0;
    // OKBtnClick has already refused unreadable text, so NoPeriodTime here stands for a field left
    // blank.
    SysSet.PeriodStart = ParsePeriodTime(ToSjis(EditPeriodStart->text()));
    SysSet.PeriodEnd = ParsePeriodTime(ToSjis(EditPeriodEnd->text()));
    Language = RGLIndex();
    return 1;
}
