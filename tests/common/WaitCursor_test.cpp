// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WaitCursor.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakePresenter.h"

// A CWaitCursor shows the hourglass while it lives and then puts back the cursor it found. The
// tests watch this through a fake cursor display, installed before the guard so that it is still
// there when the guard ends.
TEST(WaitCursor, ShowsHourglassAndPutsBackThePreviousCursor) {
    FakeCursor cursor;
    // Starting from 7 shows that the cursor found is restored, not a fixed one.
    cursor.Current = 7;
    ScopedCursorDisplay installed(&cursor);
    {
        CWaitCursor wait;
        EXPECT_EQ(cursor.Current, crHourGlass);
    }
    EXPECT_EQ(cursor.Current, 7);
    EXPECT_EQ(cursor.History, (std::vector<int16_t>{crHourGlass, 7}));
}

TEST(WaitCursor, NestedGuardsRestoreInReverseOrder) {
    FakeCursor cursor;
    ScopedCursorDisplay installed(&cursor);
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            EXPECT_EQ(cursor.Current, crHourGlass);
        }
        // The inner guard found the hourglass, so that is what it puts back.
        EXPECT_EQ(cursor.Current, crHourGlass);
    }
    EXPECT_EQ(cursor.Current, crDefault);
}

TEST(WaitCursor, RestoreBeforeAModalWindowAndAgainAtTheEnd) {
    FakeCursor cursor;
    ScopedCursorDisplay installed(&cursor);
    {
        CWaitCursor wait;
        wait.Restore();
        EXPECT_EQ(cursor.Current, crDefault);
    }
    // The destructor restores again even after Restore, hence the second crDefault.
    EXPECT_EQ(cursor.History, (std::vector<int16_t>{crHourGlass, crDefault, crDefault}));
}

TEST(WaitCursor, AnOperationEndingByAnErrorStillRestores) {
    FakeCursor cursor;
    ScopedCursorDisplay installed(&cursor);
    try {
        CWaitCursor wait;
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(cursor.Current, crDefault);
}

TEST(WaitCursor, WithoutDisplayNothingHappens) {
    // With no display installed, the test passes if nothing crashes.
    ScopedCursorDisplay none(nullptr);
    CWaitCursor wait;
    wait.Restore();
}
