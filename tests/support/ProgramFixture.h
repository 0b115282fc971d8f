// SPDX-License-Identifier: GPL-3.0-or-later
// The program's globals in tests: the program folder, the log folder, the
// language, the installed layout's folders and the settings record live for
// the whole process, and a test that changes them must leave them as it found
// them for the next test.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

// Saves the globals at its construction and puts them back at its end.
class ScopedGlobals {
  public:
    ScopedGlobals()
        : Language_(Language), SettingsFolder_(SettingsFolder), SharedFolder_(SharedFolder),
          SysSet_(SysSet) {
        std::memcpy(ProgramFolder_, ProgramFolder, sizeof ProgramFolder_);
        std::memcpy(LogFolder_, LogFolder, sizeof LogFolder_);
    }
    ~ScopedGlobals() {
        std::memcpy(ProgramFolder, ProgramFolder_, sizeof ProgramFolder_);
        std::memcpy(LogFolder, LogFolder_, sizeof LogFolder_);
        Language = Language_;
        SettingsFolder = SettingsFolder_;
        SharedFolder = SharedFolder_;
        SysSet = SysSet_;
    }
    ScopedGlobals(const ScopedGlobals&) = delete;
    ScopedGlobals& operator=(const ScopedGlobals&) = delete;

  private:
    char ProgramFolder_[PathBufferSize];
    char LogFolder_[PathBufferSize];
    int32_t Language_;
    std::string SettingsFolder_, SharedFolder_;
    SYSSET SysSet_;
};

// A test of its own program: a temp folder as the program folder (every file
// in it, as a portable copy has them), the settings at their start values,
// English messages, and recording fakes for the boxes and the cursor. The
// globals are put back after the test.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SetProgramFolder(Dir.path().c_str()));
        UsePortableLayout();
        ResetSettings();
        Language = 1;
    }

    ScopedGlobals Globals; // first made, last put back
    TempDir Dir;
    FakePresenter Presenter;
    ScopedPresenter InstalledPresenter{&Presenter};
    FakeCursor Cursor;
    ScopedCursorDisplay InstalledCursor{&Cursor};
};
