// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/FileLock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Between two tries while another holder keeps the lock.
constexpr int RetryMilliseconds = 10;
// How often a lock file is looked for again when it came and went in between.
constexpr int CreateAttempts = 16;

} // namespace

LockResult CFileLock::Lock(const std::string& path, bool exclusive, bool create,
                           int waitMilliseconds, bool followLink) {
    Release();
    // Read-only is enough for the lock (a log without write permission is
    // still locked against a replay); O_NONBLOCK so that a FIFO put at the
    // name does not hang the open; O_NOFOLLOW so that the lock of our own
    // folder never lands on a file elsewhere. A missing lock file of ours is
    // made exclusively, where nothing stands; when the name is taken it is
    // opened as it is, and when it vanished in between it is made again.
    const int noFollow = followLink ? 0 : O_NOFOLLOW;
    int fd = -1;
    for (int attempt = 0; attempt < CreateAttempts && fd < 0; ++attempt) {
        if (create) {
            do
                fd = ::open(path.c_str(),
                            O_CLOEXEC | O_NONBLOCK | O_RDWR | O_CREAT | O_EXCL | noFollow, 0644);
            while (fd < 0 && errno == EINTR);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
        do
            fd = ::open(path.c_str(), O_CLOEXEC | O_NONBLOCK | O_RDONLY | noFollow);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && !(create && errno == ENOENT))
            break;
    }
    if (fd < 0)
        return LockResult::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LockResult::Failed;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? LockResult::Busy : LockResult::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryMilliseconds));
    }
    Handle = fd;
    LockedPath = path;
    return LockResult::Locked;
}

void CFileLock::Release() {
    if (Handle >= 0)
        ::close(Handle); // closing the only open of it lets the lock go
    Handle = -1;
    LockedPath.clear();
}
