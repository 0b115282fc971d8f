// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakePresenter.h"

BoxResult FakePresenter::Show(BoxKind kind, const std::string& caption, const std::string& text) {
    // Recorded before the hook runs, so a box the hook opens comes later in Boxes but takes its
    // answer first.
    Boxes.push_back({kind, caption, text});
    if (WhileShowing) {
        // A copy runs, so the hook may replace or clear itself.
        std::function<void()> hook = WhileShowing;
        hook();
    }
    if (!Answers.empty()) {
        BoxResult result = Answers.front();
        Answers.pop_front();
        return result;
    }
    return (kind == BoxKind::YesNo || kind == BoxKind::YesNoCancel) ? BoxResult::Yes
                                                                    : BoxResult::Ok;
}
