// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StreamPresenter.h"

// Prints message boxes as text and answers them at once. Show passes each text through LfLineEnds,
// which drops a CR only when an LF follows; a lone CR stays.
std::string LfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

BoxResult StreamPresenter::Show(BoxKind kind, const std::string& caption, const std::string& text) {
    Err << caption << ": " << LfLineEnds(text) << '\n';
    // Flushed so the message is out before the caller goes on.
    Err.flush();
    switch (kind) {
    case BoxKind::YesNo:
        return BoxResult::No;
    case BoxKind::YesNoCancel:
        return BoxResult::Cancel;
    default:
        return BoxResult::Ok;
    }
}
