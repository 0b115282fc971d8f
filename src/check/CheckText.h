// SPDX-License-Identifier: GPL-3.0-or-later
// The check's texts come in English and Japanese; the language is the
// check's own (CCheckOptions::Language), so that a window and a command line
// can check at once in their own languages.
#pragma once

#include <string>

// ja for language 0, en for every other.
inline std::string CheckText(int language, const char* en, const char* ja) {
    return language == 0 ? ja : en;
}
