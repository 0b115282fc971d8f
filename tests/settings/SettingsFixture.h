// The settings tests' fixture: each test runs with its own program folder and
// fresh settings, English messages, and recording fakes for the boxes and the cursor.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

class SettingsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::strcpy(SavedFolder, ProgramFolder);
        SavedLanguage = Language;
        SetProgramFolder(Dir.path().c_str());
        ResetSettings();
        Language = 1;
    }
    void TearDown() override {
        std::strcpy(ProgramFolder, SavedFolder);
        Language = SavedLanguage;
        ResetSettings();
    }

    std::string Ini() const { return Dir.Read("KORVANT.ini"); }

    TempDir Dir;
    FakePresenter Presenter;
    ScopedPresenter Installed{&Presenter};
    FakeCursor Cursor;
    ScopedCursorDisplay InstalledCursor{&Cursor};
    char SavedFolder[PathBufferSize] = {};
    int32_t SavedLanguage = 0;
};
