// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Golden.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

// Walks two texts in step to describe the first line where they part, and reads the environment
// switch by which golden tests are asked to rewrite their expected files.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        bool he = bool(std::getline(e, le)), ha = bool(std::getline(a, la));
        // Both texts ran out with every pair of lines equal, so "a\n" against "a" ends here, as do
        // identical texts.
        if (!he && !ha)
            return "texts differ only in their last line end";
        if (!he || !ha || le != la) {
            std::ostringstream msg;
            msg << "first difference at line " << line
                << "\n  expected: " << (he ? "[" + le + "]" : "(end of text)")
                << "\n  actual:   " << (ha ? "[" + la + "]" : "(end of text)");
            return msg.str();
        }
    }
}

bool UpdateGoldenRequested() {
    const char* update = std::getenv("KORVANT_UPDATE_GOLDEN");
    return update && *update && std::strcmp(update, "0") != 0;
}
