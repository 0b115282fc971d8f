// SPDX-License-Identifier: GPL-3.0-or-later
// An advisory lock held on a file by one open of it, for as long as the object
// lives (or until Release). Two KORVANTs (two processes, or two opens in one
// process) never both hold an exclusive lock on one file, nor one a shared and
// the other an exclusive lock.
//
// The lock guards KORVANT against KORVANT: the user's log while a change or a
// journal replay runs on it, and the program folder (its work log, reports and
// temporary files) for the whole of a run. Other programs (the logging program)
// know nothing of it.
//
// A lock file is opened without following a symbolic link and must be a
// regular file; it is never removed (removing a lock file would let a third
// run lock a new file of the same name while the second still holds the old).
#pragma once

#include <string>

enum class LockResult {
    Locked, // the lock is held
    Busy,   // another open holds a lock that excludes this one, still after the wait
    Failed, // the file cannot be opened for locking (missing, a folder, a link, ...)
};

class CFileLock {
  public:
    // How long Lock waits at most for another holder by default.
    static constexpr int DefaultWaitMilliseconds = 2000;

    CFileLock() = default;
    ~CFileLock() { Release(); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Locks the file at path: exclusive (a change) or shared (a read that must
    // not meet a change half way). create makes a missing file (read and write
    // permission), as for a lock file of our own; otherwise a missing file
    // fails. Waits up to waitMilliseconds for another holder to let go,
    // trying again every few milliseconds. A lock held already by this object
    // is released first. A symbolic link at path is followed only with
    // followLink (a user's log may be reached through one; a lock file of our
    // own never is).
    LockResult Lock(const std::string& path, bool exclusive, bool create,
                    int waitMilliseconds = DefaultWaitMilliseconds, bool followLink = false);
    void Release();
    bool Held() const { return Handle >= 0; }
    const std::string& Path() const { return LockedPath; }

  private:
    int Handle = -1;
    std::string LockedPath;
};
