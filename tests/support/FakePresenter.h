// SPDX-License-Identifier: GPL-3.0-or-later
// Recording fakes for the front-end interfaces of the core: message boxes and
// the wait cursor. Install them with the Scoped* guards for one test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/MsgBox.h"
#include "common/WaitCursor.h"

struct ShownBox {
    BoxKind Kind;
    std::string Caption;
    std::string Text;
};

// Records every box and answers from a queue of scripted results; when the
// queue is empty a YesNo/YesNoCancel box is answered Yes and Error/Warning Ok.
class FakePresenter : public IMessagePresenter {
  public:
    BoxResult Show(BoxKind kind, const std::string& caption, const std::string& text) override;

    void Answer(BoxResult result) { Answers.push_back(result); }

    std::vector<ShownBox> Boxes;
    std::deque<BoxResult> Answers;
    // Runs while a box is "up" (before it is answered): a test can ask for a
    // second box here, as a timer or paint handler could during a modal box.
    std::function<void()> WhileShowing;
};

// Installs a presenter for the lifetime of the guard, then puts the previous one back.
class ScopedPresenter {
  public:
    explicit ScopedPresenter(IMessagePresenter* presenter)
        : Previous(SetMessagePresenter(presenter)) {}
    ~ScopedPresenter() { SetMessagePresenter(Previous); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

  private:
    IMessagePresenter* Previous;
};

// A screen cursor that records every cursor set on it.
class FakeCursor : public ICursorDisplay {
  public:
    int16_t GetCursor() override { return Current; }
    void SetCursor(int16_t cursor) override {
        Current = cursor;
        History.push_back(cursor);
    }

    int16_t Current = crDefault;
    std::vector<int16_t> History;
};

class ScopedCursorDisplay {
  public:
    explicit ScopedCursorDisplay(ICursorDisplay* display) : Previous(SetCursorDisplay(display)) {}
    ~ScopedCursorDisplay() { SetCursorDisplay(Previous); }
    ScopedCursorDisplay(const ScopedCursorDisplay&) = delete;
    ScopedCursorDisplay& operator=(const ScopedCursorDisplay&) = delete;

  private:
    ICursorDisplay* Previous;
};
