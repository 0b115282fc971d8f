// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/FileLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace {

// Two CFileLock objects exclude each other even inside one process, so each attempt goes through
// an object of its own.
TEST(FileLockTest, ExclusiveExcludesEveryOtherOpenSharedOnlyExclusive) {
    TempDir dir;
    const std::string path = dir.File("KORVANT.lock");
    CFileLock first, second;
    ASSERT_EQ(first.Lock(path, true, true, 0), LockResult::Locked);
    // The holder is in this same thread and can't let go meanwhile, so the wait has to run out and
    // end in Busy.
    EXPECT_EQ(second.Lock(path, true, true, 50), LockResult::Busy);
    EXPECT_EQ(second.Lock(path, false, true, 0), LockResult::Busy);
    // Release leaves the file in place and the object usable: the next calls pass false as third
    // argument, which fails where the file is missing.
    first.Release();
    ASSERT_EQ(first.Lock(path, false, false, 0), LockResult::Locked);
    EXPECT_EQ(second.Lock(path, false, false, 0), LockResult::Locked);
    CFileLock third;
    EXPECT_EQ(third.Lock(path, true, false, 0), LockResult::Busy);
}

TEST(FileLockTest, WaitsForTheHolderToLetGo) {
    TempDir dir;
    const std::string path = dir.File("KORVANT.lock");
    // On the heap so that the thread can end the lock by destroying its object, which tests the
    // destructor rather than Release.
    auto holder = std::make_unique<CFileLock>();
    ASSERT_EQ(holder->Lock(path, true, true, 0), LockResult::Locked);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.reset();
    });
    CFileLock waiter;
    // The 5000 is an upper bound: the holder goes after about 100 ms.
    EXPECT_EQ(waiter.Lock(path, true, true, 5000), LockResult::Locked);
    letGo.join();
}

TEST(FileLockTest, AnotherProcessIsExcludedUntilItEnds) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no fork: the other process is this one's copy";
    TempDir dir;
    const std::string path = dir.File("KORVANT.lock");
    int ready[2];
    // The child reports through the pipe once it has tried the lock, so the parent's first attempt
    // can't come too early.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFileLock lock;
        char c = lock.Lock(path, true, true, 0) == LockResult::Locked ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        usleep(300 * 1000);
        // _exit runs no destructors, so it is the end of the process that frees the lock.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    CFileLock lock;
    EXPECT_EQ(lock.Lock(path, false, true, 0), LockResult::Busy);
    // The child's end lets the lock go, whatever way it ends.
    EXPECT_EQ(lock.Lock(path, true, true, 5000), LockResult::Locked);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(FileLockTest, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    CFileLock lock;
    EXPECT_EQ(lock.Lock(dir.File("missing"), true, false, 0), LockResult::Failed);
    EXPECT_EQ(lock.Lock(dir.File(""), true, false, 0), LockResult::Failed);
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // Opening a FIFO can block until its other end is opened, so this call has to return as well
    // as fail.
    EXPECT_EQ(lock.Lock(dir.File("fifo"), true, false, 0), LockResult::Failed);
    // The link leads to a regular file, so the refusal can only be due to the link itself.
    std::ofstream(dir.File("elsewhere")) << "x";
    ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(lock.Lock(dir.File("link"), true, true, 0), LockResult::Failed);
    EXPECT_FALSE(lock.Held());
}

} // namespace
