// SPDX-License-Identifier: GPL-3.0-or-later
// The file access under CLogFile and its rollback journal: positioned
// transfers on a handle.
//
// Every read and write of a log data file goes through the installed IFileOps,
// at an explicit offset (there is no file position). The program runs on the
// real implementation of the system; a test installs another one (a disk that fails
// the nth write, a process that stops at a chosen call, a clock that does not
// wait) for the time of one test with ScopedFileOps.
#pragma once

#include <cstddef>
#include <cstdint>

// A descriptor of the C run-time (on Windows one that wraps the system's
// file handle).
using FileHandle = int;
constexpr FileHandle NoFile = -1;

enum class FileAccess {
    ReadOnly,          // an existing file, for reading
    ReadWriteCreate,   // for reading and writing; created (read and write permission) when missing
    CreateNew,         // a new file for reading and writing; fails (errno EEXIST) when anything
                       // stands at the name (a link there is never followed)
    ReadOnlyNoFollow,  // an existing file of our own, for reading; a link at the name fails
    ReadWriteNoFollow, // an existing file of our own, for reading and writing; a link at the
                       // name fails (never created)
};

struct FileStatus {
    bool IsFolder = false;
    bool IsRegular = false; // a regular file (not a folder, FIFO, device or socket)
    bool Writable = false;  // at least one write permission bit is set
    int64_t Size = 0;
    // Which file it is: the device (on Windows the volume) and the file's
    // number on it. Two names of one file give the same pair.
    uint64_t Device = 0, Id = 0;
    uint32_t Links = 1;          // names the file has (hard links)
    bool OwnedByUser = true;     // owned by the user who runs (always on Windows)
    uint32_t Owner = 0;          // the owner's number (0 on Windows)
    bool OthersMayWrite = false; // group or others have write permission
};

class IFileOps {
  public:
    virtual ~IFileOps() = default;
    // NoFile when the file cannot be opened. Only a regular file opens: a
    // folder, a FIFO or a device is refused (errno EISDIR or EINVAL), and the
    // open never waits for a writer or a device.
    virtual FileHandle OpenFile(const char* path, FileAccess access) = 0;
    // Bytes transferred (fewer at the end of the file), or -1 on an error or a
    // negative offset.
    virtual int64_t ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) = 0;
    virtual int64_t WriteAt(FileHandle handle, const void* buffer, size_t length,
                            int64_t offset) = 0;
    virtual bool Truncate(FileHandle handle, int64_t length) = 0;
    // Puts the written bytes on the disk.
    virtual bool Flush(FileHandle handle) = 0;
    // Puts the names of the folder holding path (a file made or removed in it)
    // on the disk.
    virtual bool FlushFolder(const char* path) = 0;
    virtual bool CloseFile(FileHandle handle) = 0;
    virtual bool DeleteFile(const char* path) = 0;
    // Renames from to to; false (and nothing renamed) when to exists already.
    virtual bool RenameFile(const char* from, const char* to) = 0;
    virtual bool FileSize(FileHandle handle, int64_t& size) = 0;
    virtual bool StatFile(const char* path, FileStatus& status) = 0;
    // The status of the open file itself (no name looked up again).
    virtual bool HandleStatus(FileHandle handle, FileStatus& status) = 0;
    // Makes sure the file can grow to length bytes without running out of
    // disk (the room is taken now); its content and length stay as they are.
    // False (errno ENOSPC on a full disk) when the room cannot be had.
    virtual bool Reserve(FileHandle handle, int64_t length) = 0;
    // Waits before opening a file that is not there yet (it may be being made).
    virtual void Pause(int milliseconds) = 0;
};

// The real file system (FileOps_posix.cpp or FileOps_win.cpp, by platform).
// Public so that a test double can override a few calls and pass the rest
// through.
class CSystemFileOps : public IFileOps {
  public:
    FileHandle OpenFile(const char* path, FileAccess access) override;
    int64_t ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) override;
    int64_t WriteAt(FileHandle handle, const void* buffer, size_t length, int64_t offset) override;
    bool Truncate(FileHandle handle, int64_t length) override;
    bool Flush(FileHandle handle) override;
    bool FlushFolder(const char* path) override;
    bool CloseFile(FileHandle handle) override;
    bool DeleteFile(const char* path) override;
    bool RenameFile(const char* from, const char* to) override;
    bool FileSize(FileHandle handle, int64_t& size) override;
    bool StatFile(const char* path, FileStatus& status) override;
    bool HandleStatus(FileHandle handle, FileStatus& status) override;
    bool Reserve(FileHandle handle, int64_t length) override;
    void Pause(int milliseconds) override;
};

using CPosixFileOps = CSystemFileOps;

// The installed file access (the real one unless a test installed another).
IFileOps& FileOps();
// True when the real file access is installed: its transfers on one handle
// may then run on several threads at once (an installed test double counts
// its calls and is used from one thread).
bool RealFileOpsInstalled();
// Installs ops (not owned); nullptr puts the real one back. Returns the previous one.
IFileOps* SetFileOps(IFileOps* ops);

class ScopedFileOps {
  public:
    explicit ScopedFileOps(IFileOps* ops) : Previous(SetFileOps(ops)) {}
    ~ScopedFileOps() { SetFileOps(Previous); }
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

  private:
    IFileOps* Previous;
};
