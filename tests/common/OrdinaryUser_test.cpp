// SPDX-License-Identifier: GPL-3.0-or-later
// The test support that runs a test's body as an ordinary user under root:
// the tests of read-only folders stand on it.
#include "support/OrdinaryUser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

TEST(OrdinaryUserTest, BodyCannotWriteIntoAReadOnlyFolderOfItsOwn) {
    if (OnWindows)
        GTEST_SKIP() << "a folder's permission bits do not stop writing on Windows";
    TempDir dir;
    bool ran = false;
    AsOrdinaryUser({dir.path()}, [&] {
        ran = true;
        EXPECT_TRUE(geteuid() != 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
        EXPECT_LT(open(dir.File("x").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    });
    // Under root the body ran in another process.
    EXPECT_EQ(ran, geteuid() != 0);
    EXPECT_FALSE(dir.Exists("x"));
}

TEST(OrdinaryUserTest, FailuresOfTheBodyAreTheTestsFailures) {
    TempDir dir;
    EXPECT_NONFATAL_FAILURE(AsOrdinaryUser({dir.path()}, [] { EXPECT_EQ(1, 2) << "in the body"; }),
                            "in the body");
    EXPECT_FATAL_FAILURE(AsOrdinaryUser({}, [] { FAIL() << "fatal in the body"; }),
                         "fatal in the body");
}

} // namespace
