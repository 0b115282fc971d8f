// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the program's own captions and messages: 0 = Japanese,
// otherwise English. It lives with the message boxes, which choose their
// captions and wordings by it at the moment of use; the settings read it from
// and write it to KORVANT.ini, and the setup dialog changes it.
#pragma once

#include <cstdint>

extern int32_t Language;
