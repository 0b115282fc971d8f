// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AlignList.h"

#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

// Scales a form's controls and fonts in step with their parent's size. CAlignList::Add has
// CAlign::Init record each control's present geometry and font height, so controls must be
// registered while they still have their design layout. CAlignList::Align then works out each
// layout from those records, not from the last result, so rounding does not build up over repeated
// resizes.
int32_t FontHeightOf(const QFont& font) {
    int px = font.pixelSize();
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the pixels it resolves to.
    if (px <= 0)
        px = QFontInfo(font).pixelSize();
    return -px;
}

void SetFontHeight(QFont& font, int32_t height) {
    font.setPixelSize(std::max(1, std::abs(height)));
}

void CAlign::Init(QWidget* control, const QRect& reference, const QFont* font) {
    // An inclusive right edge needs the + 1: 0 to 639 is 640 wide.
    RefWidth = reference.right() - reference.left() + 1;
    RefHeight = reference.bottom() - reference.top() + 1;
    const QRect g = control->geometry();
    Top = g.top();
    Left = g.left();
    Width = g.width();
    Height = g.height();
    Control = control;
    HasFont = font != nullptr;
    FontHeight = font ? FontHeightOf(*font) : 0;
}

void CAlign::Align(QWidget* parent) {
    // Also keeps the divisions below from a zero design size.
    if (!Control || RefWidth <= 0 || RefHeight <= 0)
        return;
    const double sx = double(parent->width()) / double(RefWidth);
    const double sy = double(parent->height()) / double(RefHeight);
    // Conversions to int truncate toward zero, for negative font heights too.
    Control->setGeometry(int(Left * sx), int(Top * sy), int(Width * sx), int(Height * sy));

    if (HasFont) {
        // The smaller factor keeps text within both directions: at 1.5 by 1.25, height -12 becomes
        // -15.
        const double f = sx > sy ? sy : sx;
        QFont font = Control->font();
        SetFontHeight(font, int32_t(FontHeight * f));
        Control->setFont(font);
    }

    // Only the exact classes: a derived control manages itself.
    const QMetaObject* kind = Control->metaObject();
    if (kind == &QComboBox::staticMetaObject) {
        // The new size would otherwise leave the edit part's text selected.
        if (QLineEdit* edit = static_cast<QComboBox*>(Control)->lineEdit()) {
            const int start =
                edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            edit->setCursorPosition(start);
        }
    } else if (kind == &QLabel::staticMetaObject) {
        QLabel* label = static_cast<QLabel*>(Control);
        if (label->alignment() & Qt::AlignRight) {
            // Fit the label to its text in the new font, keeping its right edge.
            const QRect before = label->geometry();
            label->adjustSize();
            const QSize fitted = label->size();
            // With right edge 199 and a fitted width of 60, left becomes 140, and the right edge
            // is 199 again.
            label->setGeometry(before.right() - fitted.width() + 1, before.top(), fitted.width(),
                               fitted.height());
        }
    }
}

void CAlignList::Add(QWidget* control, const QRect& reference, const QFont* font) {
    if (Count == Capacity) {
        const int32_t grown = Capacity == 0 ? 16 : Capacity * 2;
        // Growing replaces the array, so a reference got from Item() does not outlive an Add that
        // grows.
        auto items = std::make_unique<CAlign[]>(size_t(grown));
        std::copy(Items.get(), Items.get() + Count, items.get());
        Items = std::move(items);
        Capacity = grown;
    }
    Items[size_t(Count)].Init(control, reference, font);
    ++Count;
}

void CAlignList::Align(QWidget* parent) {
    for (int32_t i = 0; i < Count; ++i)
        Items[size_t(i)].Align(parent);
}

void CenterControl(QWidget* control, int width, int height) {
    const int top = std::max(0, (height - control->height()) / 2);
    const int left = std::max(0, (width - control->width()) / 2);
    control->move(left, top);
}
