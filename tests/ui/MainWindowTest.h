// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for the window tests that drive the main window: a program folder
// of its own, every box answered by a recording fake, and the window closed,
// the work log let go and the program's globals put back after each test.
#pragma once

#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"
#include "ui/Main.h"
#include "ui/Sjis.h"

class MainWindowTest : public ::testing::Test {
  protected:
    static inline const QLocale EnglishLocale{QLocale::English, QLocale::UnitedStates};

    void TearDown() override {
        if (Wnd)
            Wnd->close();
        Wnd.reset();
        WorkLog.Close();
    }

    // The main window on the program folder Dir.
    TMainWnd& Start(const QLocale& locale = EnglishLocale) {
        Wnd = std::make_unique<TMainWnd>(FromPath(Dir.path()), locale);
        return *Wnd;
    }

    ScopedGlobals Globals;
    TempDir Dir;
    FakePresenter Boxes;
    ScopedPresenter Presenter{&Boxes};
    std::unique_ptr<TMainWnd> Wnd;
};
