// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WaitCursor.h"

namespace {
ICursorDisplay* Display = nullptr;
}

ICursorDisplay* SetCursorDisplay(ICursorDisplay* display) {
    ICursorDisplay* previous = Display;
    Display = display;
    return previous;
}

// The cursor is read before the body sets the hourglass; otherwise Restore would put the hourglass
// back.
CWaitCursor::CWaitCursor() : SavedCursor(Display ? Display->GetCursor() : int16_t(crDefault)) {
    if (Display)
        Display->SetCursor(crHourGlass);
}

CWaitCursor::~CWaitCursor() {
    Restore();
}

void CWaitCursor::Restore() {
    // Display is read anew here: one installed since construction gets the cursor saved then.
    if (Display)
        Display->SetCursor(SavedCursor);
}
