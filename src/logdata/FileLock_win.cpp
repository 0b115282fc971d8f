// SPDX-License-Identifier: GPL-3.0-or-later
// CFileLock on Windows: LockFileEx on the whole file. The lock is mandatory
// on Windows: other programs that read the locked range are refused, so the
// range locked lies far beyond the end of any log (the logging program reads
// and writes the file's own bytes undisturbed).
#include "logdata/FileLock.h"

#include <chrono>
#include <thread>

#include <io.h>

#include "common/Platform_win.h"

namespace {

// Between two tries while another holder keeps the lock.
constexpr int RetryMilliseconds = 10;

// The locked range: one byte at the top of the offsets, where no file reaches.
constexpr DWORD LockOffsetLow = 0xFFFFFFFEu;
constexpr DWORD LockOffsetHigh = 0x7FFFFFFFu;

} // namespace

LockResult CFileLock::Lock(const std::string& path, bool exclusive, bool create,
                           int waitMilliseconds, bool followLink) {
    Release();
    // Read access is enough for the lock (a log with the read-only attribute
    // is still locked against a replay). A lock file of our own is never
    // reached through a link.
    // A missing lock file is made as a new file (CREATE_NEW); a name taken
    // is opened as it is, and one that vanished in between is made again.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const std::wstring wide = WidePath(path.c_str());
    HANDLE h = INVALID_HANDLE_VALUE;
    bool made = false;
    for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
        if (create) {
            h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, flags, nullptr);
            made = h != INVALID_HANDLE_VALUE;
            if (made || GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        h = CreateFileW(wide.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, flags, nullptr);
        if (h == INVALID_HANDLE_VALUE && !(create && GetLastError() == ERROR_FILE_NOT_FOUND))
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return LockResult::Failed;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
        GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return LockResult::Failed;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        OVERLAPPED at{};
        at.Offset = LockOffsetLow;
        at.OffsetHigh = LockOffsetHigh;
        const DWORD mode = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(h, mode, 0, 1, 0, &at))
            break;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
        if (!busy || std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(h);
            return busy ? LockResult::Busy : LockResult::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryMilliseconds));
    }
    Handle = DescriptorOf(h, !made);
    if (Handle < 0)
        return LockResult::Failed;
    LockedPath = path;
    return LockResult::Locked;
}

void CFileLock::Release() {
    if (Handle >= 0)
        _close(Handle); // closing the handle lets the lock go
    Handle = -1;
    LockedPath.clear();
}
