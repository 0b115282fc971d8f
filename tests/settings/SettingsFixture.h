// SPDX-License-Identifier: GPL-3.0-or-later
// The settings tests' fixture: each test runs with its own program folder and
// fresh settings, English messages, and recording fakes for the boxes and the cursor.
#pragma once

#include <string>

#include "support/ProgramFixture.h"

class SettingsFixture : public ProgramTest {
  protected:
    std::string Ini() const { return Dir.Read("KORVANT.ini"); }
};
