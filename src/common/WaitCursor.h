// SPDX-License-Identifier: GPL-3.0-or-later
// The hourglass while a slow operation runs. The front end installs an
// ICursorDisplay (the windows: the application's override cursor); without
// one the guard does nothing visible.
#pragma once

#include <cstdint>

enum : int16_t { crDefault = 0, crHourGlass = -11 };

class ICursorDisplay {
  public:
    virtual ~ICursorDisplay() = default;
    virtual int16_t GetCursor() = 0;
    virtual void SetCursor(int16_t cursor) = 0;
};

// Installs the display (not owned); returns the previous one.
ICursorDisplay* SetCursorDisplay(ICursorDisplay* display);

class CWaitCursor {
  public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Puts the saved cursor back at once (before a modal window opens); the
    // guard stays alive and puts it back again at its end.
    void Restore();

  private:
    int16_t SavedCursor;
};
