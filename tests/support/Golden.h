// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing an output with its expected file in tests/data/.
#pragma once

#include <string>

// A readable account of where two texts part: the first differing line of each.
std::string FirstDifference(const std::string& expected, const std::string& actual);

// KORVANT_UPDATE_GOLDEN=1 (set and not "0") asks the golden tests to write
// the actual output over the expected files, for review.
bool UpdateGoldenRequested();
