// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees in the dialogs, checked in both languages: every caption
// and every field text fits its control, nothing is cut off at the dialog's
// edge or scrolled out of its field.
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "WindowTest.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/ProgramFixture.h"
#include "ui/OptDlg.h"
#include "ui/QsoDlg.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Readable QString values in failure messages (this file only).
[[maybe_unused]] void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The caption is drawn whole: it lies inside the dialog and inside its label.
void ExpectCaptionFits(const QLabel* label) {
    SCOPED_TRACE(label->text().toStdString());
    const QWidget* dialog = label->window();
    EXPECT_GE(label->x(), 0);
    EXPECT_LE(label->geometry().right(), dialog->width() - 1);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
}

// The width an edit shows text in: the distance the caret travels over a text
// far wider than the field, between its two ends, once each end is painted.
int TextRoom(QLineEdit* edit) {
    const QString saved = edit->text();
    edit->setText(QString(200, u'W'));
    edit->home(false);
    edit->grab();
    const int left = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->end(false);
    edit->grab();
    const int right = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setText(saved);
    return right - left;
}

// Both the stored period and the format hint of an empty field are shown whole.
void ExpectPeriodFieldFits(QLineEdit* edit) {
    const int room = TextRoom(edit);
    const QFontMetrics metrics = edit->fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(u"2024-11-23 00:00"_s), room);
    EXPECT_LE(metrics.horizontalAdvance(edit->placeholderText()), room);
    EXPECT_LE(edit->geometry().right(), edit->window()->width() - 1);
}

class DialogCaptionsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetSettings(); }

    ScopedGlobals Globals;
    FakePresenter Boxes;
    ScopedPresenter Presenter{&Boxes};
};

TEST_F(DialogCaptionsTest, SetupCaptionsAndPeriodFieldsFitInBothLanguages) {
    SysSet.PeriodStart = PeriodTime(2024, 11, 23, 0, 0);
    SysSet.PeriodEnd = PeriodTime(2024, 11, 24, 23, 59);
    Language = 1;
    TOptDlgBox dialog(nullptr);
    ModalAnswer<TOptDlgBox> answer([](TOptDlgBox& d) {
        for (int item : {1, 0}) {
            SCOPED_TRACE(item == 0 ? "Japanese" : "English");
            d.RGLItem[item]->click();
            for (const QLabel* label : {d.L1, d.L2, d.L3, d.L4, d.L5, d.L6, d.L7})
                ExpectCaptionFits(label);
            ExpectPeriodFieldFits(d.EditPeriodStart);
            ExpectPeriodFieldFits(d.EditPeriodEnd);
            // The period's row keeps the line of the fields above it.
            EXPECT_EQ(d.EditPeriodStart->x(), d.EditMail->x());
            EXPECT_EQ(d.EditPeriodEnd->geometry().right(), d.EditMail->geometry().right());
            EXPECT_EQ(d.L7->geometry().right(), d.L1->geometry().right());
        }
        d.CancelBtn->click();
    });
    EXPECT_EQ(dialog.Execute(), 0);
    EXPECT_EQ(answer.Count, 1);
}

TEST_F(DialogCaptionsTest, MultiplierEditCaptionsFitInBothLanguages) {
    QSOREC record;
    record.setCall("JA1ABC");
    for (int32_t language : {1, 0}) {
        SCOPED_TRACE(language == 0 ? "Japanese" : "English");
        Language = language;
        TQSODlgBox dialog(nullptr);
        ModalAnswer<TQSODlgBox> answer([](TQSODlgBox& d) {
            ExpectCaptionFits(d.L1);
            ExpectCaptionFits(d.L2);
            // "Multi" keeps its place left of the multiplier's field.
            EXPECT_EQ(d.L1->pos(), QPoint(16, 48));
            EXPECT_LT(d.L1->geometry().right(), d.EditDXCC->x());
            d.CancelBtn->click();
        });
        EXPECT_EQ(dialog.Execute(record), 0);
        EXPECT_EQ(answer.Count, 1);
    }
}

} // namespace
