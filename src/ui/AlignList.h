// SPDX-License-Identifier: GPL-3.0-or-later
// Proportional layout for resizable windows: each registered control keeps its
// design position, size and font height relative to the design size of its
// parent's client area, and is laid out again for the current size.
//
// Font heights follow the Windows convention the designs are written in: a
// negative height is the character height (the em size without internal
// leading), a positive one the cell height. Qt's pixel size is the em size, so
// a height h maps to pixel size |h| (a cell height is taken as the em size).
#pragma once

#include <QRect>
#include <cstdint>
#include <memory>

class QFont;
class QWidget;

// The design height of a font: minus its pixel size.
int32_t FontHeightOf(const QFont& font);
// Gives the font the height (see above); a height that rounds to 0 becomes 1 pixel.
void SetFontHeight(QFont& font, int32_t height);

// One registered control.
class CAlign {
  public:
    // reference: the parent's design client area, right and bottom inclusive
    // (QRect's own convention). font: the control's font to scale, or nullptr.
    void Init(QWidget* control, const QRect& reference, const QFont* font);
    // Lays the control out for the parent's current client size.
    void Align(QWidget* parent);

    int32_t RefWidth = 0;
    int32_t RefHeight = 0;
    int32_t Top = 0, Left = 0, Width = 0, Height = 0;
    int32_t FontHeight = 0;
    QWidget* Control = nullptr; // not owned
    bool HasFont = false;
};

class CAlignList {
  public:
    CAlignList() = default;
    CAlignList(const CAlignList&) = delete;
    CAlignList& operator=(const CAlignList&) = delete;

    // Registers the control; font may be nullptr (then the font is left alone).
    void Add(QWidget* control, const QRect& reference, const QFont* font);
    // Lays out every registered control, in the order of registration, for the
    // parent's current client width and height.
    void Align(QWidget* parent);

    int32_t GetCount() const { return Count; }
    int32_t GetCapacity() const { return Capacity; }
    const CAlign& Item(int32_t i) const { return Items[size_t(i)]; }

  private:
    int32_t Capacity = 0;
    int32_t Count = 0;
    std::unique_ptr<CAlign[]> Items;
};

// Puts the control in the middle of an area of width x height: left and top
// are half the room left over, at least 0.
void CenterControl(QWidget* control, int width, int height);
