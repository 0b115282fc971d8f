// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line programs' front end for the message boxes: nobody sits at
// a box, so every message becomes one line on standard error.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/MsgBox.h"

// A text with its CR LF line ends made LF, as a terminal shows them.
std::string LfLineEnds(std::string_view text);

// Every box goes to err as one "CAPTION: TEXT" line; nobody is there to
// answer a question, so questions are declined (No, Cancel).
class StreamPresenter : public IMessagePresenter {
  public:
    explicit StreamPresenter(std::ostream& err) : Err(err) {}
    BoxResult Show(BoxKind kind, const std::string& caption, const std::string& text) override;

  private:
    std::ostream& Err;
};

// Installs a presenter for its life and puts the one before back at its end.
class PresenterGuard {
  public:
    explicit PresenterGuard(IMessagePresenter* presenter)
        : Previous(SetMessagePresenter(presenter)) {}
    ~PresenterGuard() { SetMessagePresenter(Previous); }
    PresenterGuard(const PresenterGuard&) = delete;
    PresenterGuard& operator=(const PresenterGuard&) = delete;

  private:
    IMessagePresenter* Previous;
};
