// SPDX-License-Identifier: GPL-3.0-or-later
// Proportional layout: controls keep their design place, size and font height
// in proportion to the parent's client size.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "ui/AlignList.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the proportional layout on real widgets that are not shown. A test gives a control its
// design place and font in a parent of the reference size, records it with Add, resizes the parent
// and calls Align, which works from the recorded values and not from the control's present ones.
// Place and font must therefore be set before Add. The controls made with new belong to their
// parent, which deletes them at the end of the test.
const QRect Reference(QPoint(0, 0), QPoint(791, 571)); // 792 x 572

// One parent size with the result expected from it. Each axis has its own scale and fractions are
// cut off: at half width the left edge is 101 x 396 / 792 = 50.5, so 50, while the top stays 51.
// The font follows the smaller scale, so halving either side gives 9.
struct Scaled {
    const char* Name;
    int ParentWidth, ParentHeight;
    QRect Expected;        // of a control designed at 101,51 300x31
    int ExpectedPixelSize; // of a font designed -18
};

TEST(AlignList, ScalesPlaceSizeAndFontFromTheDesign) {
    const Scaled rows[] = {
        {"reference size", 792, 572, QRect(101, 51, 300, 31), 18},
        {"half width", 396, 572, QRect(50, 51, 150, 31), 9},
        {"half height", 792, 286, QRect(101, 25, 300, 15), 9},
        {"double", 1584, 1144, QRect(202, 102, 600, 62), 36},
        // -18 x 1.25 = -22.5 truncates toward zero: -22.
        {"one and a quarter", 990, 715, QRect(126, 63, 375, 38), 22},
    };
    for (const Scaled& row : rows) {
        SCOPED_TRACE(row.Name);
        QWidget parent;
        parent.resize(792, 572);
        auto* button = new QPushButton(u"OK"_s, &parent);
        button->setGeometry(101, 51, 300, 31);
        QFont font = button->font();
        font.setPixelSize(18);
        button->setFont(font);

        CAlignList list;
        list.Add(button, Reference, &button->font());
        parent.resize(row.ParentWidth, row.ParentHeight);
        list.Align(&parent);

        EXPECT_EQ(button->geometry(), row.Expected);
        EXPECT_EQ(button->font().pixelSize(), row.ExpectedPixelSize);
        // Heights are negative in the design's terms, so a font of 18 pixels has the height -18.
        EXPECT_EQ(FontHeightOf(button->font()), -row.ExpectedPixelSize);
    }
}

TEST(AlignList, FontHeightAlwaysComesFromTheRecordedHeight) {
    QWidget parent;
    parent.resize(792, 572);
    auto* edit = new QLineEdit(&parent);
    edit->setGeometry(0, 0, 100, 20);
    QFont font = edit->font();
    font.setPixelSize(18);
    edit->setFont(font);
    CAlignList list;
    list.Add(edit, Reference, &edit->font());

    // Shrinking and growing back must not compound the rounding.
    for (int width : {500, 333, 792}) {
        // From the recorded 18 the heights are 11, 7 and 18 again. Scaled from the height of the
        // step before, they would be 11, 7 and 16.
        parent.resize(width, 572);
        list.Align(&parent);
    }
    EXPECT_EQ(edit->font().pixelSize(), 18);

    // A font chosen meanwhile keeps its family but takes the design height again.
    QFont chosen(u"Serif"_s);
    chosen.setPixelSize(40);
    edit->setFont(chosen);
    // The parent has not changed its size since the loop, yet Align must put the height back from
    // 40 to 18.
    list.Align(&parent);
    EXPECT_EQ(edit->font().family(), u"Serif"_s);
    EXPECT_EQ(edit->font().pixelSize(), 18);
}

TEST(AlignList, ControlWithoutFontKeepsItsFont) {
    QWidget parent;
    parent.resize(792, 572);
    auto* button = new QPushButton(&parent);
    button->setGeometry(10, 10, 100, 30);
    QFont font = button->font();
    font.setPixelSize(13);
    button->setFont(font);
    CAlignList list;
    // A null font records the place and size only, so Align halves the geometry but leaves the 13
    // pixels.
    list.Add(button, Reference, nullptr);
    parent.resize(396, 286);
    list.Align(&parent);
    EXPECT_EQ(button->geometry(), QRect(5, 5, 50, 15));
    EXPECT_EQ(button->font().pixelSize(), 13);
}

TEST(AlignList, SeventeenthControlGrowsTheListKeepingTheFirstSixteen) {
    QWidget parent;
    parent.resize(792, 572);
    std::vector<QWidget*> controls;
    CAlignList list;
    EXPECT_EQ(list.GetCapacity(), 0);
    for (int i = 0; i < 17; ++i) {
        auto* w = new QWidget(&parent);
        w->setGeometry(i * 10, i * 5, 20 + i, 10 + i);
        controls.push_back(w);
        list.Add(w, Reference, nullptr);
        // The first Add makes room for 16 controls and the seventeenth for 32. The loop below then
        // checks that the move to the larger room lost nothing.
        EXPECT_EQ(list.GetCapacity(), i < 16 ? 16 : 32);
    }
    ASSERT_EQ(list.GetCount(), 17);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Item(i).Control, controls[size_t(i)]);
        EXPECT_EQ(list.Item(i).Left, i * 10);
        EXPECT_EQ(list.Item(i).Width, 20 + i);
    }
    parent.resize(1584, 1144);
    list.Align(&parent);
    EXPECT_EQ(controls[0]->geometry(), QRect(0, 0, 40, 20));
    // The last control was designed at 160,80 with 36 x 26, all doubled here.
    EXPECT_EQ(controls[16]->geometry(), QRect(320, 160, 72, 52));
}

TEST(AlignList, ComboBoxEditLosesItsSelection) {
    QWidget parent;
    parent.resize(792, 572);
    auto* combo = new QComboBox(&parent);
    combo->setEditable(true);
    combo->setGeometry(10, 10, 200, 24);
    combo->lineEdit()->setText(u"JA1XYZ"_s);
    combo->lineEdit()->setSelection(2, 3);
    CAlignList list;
    list.Add(combo, Reference, nullptr);
    parent.resize(600, 572);
    list.Align(&parent);
    EXPECT_FALSE(combo->lineEdit()->hasSelectedText());
    // The selection of three characters from 2 had left the cursor at its end, 5. Align drops the
    // selection and puts the cursor at its start.
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 2);
}

TEST(AlignList, RightAlignedLabelFitsItsTextKeepingItsRightEdge) {
    QWidget parent;
    parent.resize(792, 572);
    auto* label = new QLabel(u"Callsign"_s, &parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(100, 40, 300, 20);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    auto* left = new QLabel(u"Name"_s, &parent);
    left->setGeometry(100, 80, 300, 20);

    CAlignList list;
    list.Add(label, Reference, &label->font());
    list.Add(left, Reference, nullptr);
    // The parent still has the reference size, so the label's new width comes from fitting the
    // text and not from scaling.
    list.Align(&parent);

    // QRect::right is the last pixel inside: 100 + 300 - 1 = 399.
    EXPECT_EQ(label->geometry().right(), 399);
    EXPECT_EQ(label->width(), label->sizeHint().width());
    EXPECT_LT(label->width(), 300);
    // A left-aligned label keeps the size it was given.
    EXPECT_EQ(left->geometry(), QRect(100, 80, 300, 20));
}

TEST(CenterControl, CentresInTheAreaButNeverAboveOrLeftOfIt) {
    QWidget small;
    small.resize(100, 50);
    CenterControl(&small, 301, 150);
    // Half of the room left over on each axis, cut to whole pixels: (301 - 100) / 2 = 100 and (150
    // - 50) / 2 = 50.
    EXPECT_EQ(small.pos(), QPoint(100, 50));

    QWidget large;
    large.resize(800, 600);
    CenterControl(&large, 640, 480);
    // Centring alone would give -80,-60; both are raised to 0 so that the top left corner stays in
    // view.
    EXPECT_EQ(large.pos(), QPoint(0, 0));
}

} // namespace
