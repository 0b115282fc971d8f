// SPDX-License-Identifier: GPL-3.0-or-later
// The file access of a log data file on a POSIX system.
#include "common/FileOps.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileHandle CSystemFileOps::OpenFile(const char* path, FileAccess access) {
    // O_NONBLOCK so that a FIFO or a device at the path cannot hold the open
    // (a FIFO waits for a writer otherwise); it is cleared again once the
    // file is known to be a regular file.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (access) {
    case FileAccess::ReadOnly:
        flags |= O_RDONLY;
        break;
    case FileAccess::ReadWriteCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    case FileAccess::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case FileAccess::ReadOnlyNoFollow:
        flags |= O_RDONLY | O_NOFOLLOW;
        break;
    case FileAccess::ReadWriteNoFollow:
        flags |= O_RDWR | O_NOFOLLOW;
        break;
    }
    // A new file of our own (a journal, a sort copy, the work log) is for
    // its owner alone: nobody else can change what a later run trusts.
    const mode_t mode = access == FileAccess::CreateNew ? 0600 : 0666;
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return NoFile;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        errno = folder ? EISDIR : EINVAL;
        return NoFile;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return NoFile;
    }
    return fd;
}

namespace {

// One whole positioned transfer through pread or pwrite: a regular file gives
// fewer bytes only at its end, so the transfer carries on after a signal or a
// partial transfer and the caller sees it whole. Bytes transferred, or -1 on
// an error before any byte or a negative offset.
template <class Byte, class Call>
int64_t TransferAt(Call call, FileHandle handle, Byte* buffer, size_t length, int64_t offset) {
    if (offset < 0)
        return -1;
    size_t done = 0;
    while (done < length) {
        ssize_t n = call(handle, buffer + done, length - done, off_t(offset + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? int64_t(done) : -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

} // namespace

int64_t CSystemFileOps::ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) {
    return TransferAt(::pread, handle, static_cast<char*>(buffer), length, offset);
}

int64_t CSystemFileOps::WriteAt(FileHandle handle, const void* buffer, size_t length,
                                int64_t offset) {
    return TransferAt(::pwrite, handle, static_cast<const char*>(buffer), length, offset);
}

bool CSystemFileOps::Truncate(FileHandle handle, int64_t length) {
    if (length < 0)
        return false;
    int r;
    do
        r = ::ftruncate(handle, off_t(length));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// A failed flush is final: once the disk has refused the bytes, a second
// flush that succeeds says nothing about them.
bool CSystemFileOps::Flush(FileHandle handle) {
    return ::fsync(handle) == 0;
}

bool CSystemFileOps::FlushFolder(const char* path) {
    std::string folder(path);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int r = ::fsync(fd);
    // Some file systems cannot flush a folder; their names are safe as they are.
    bool flushed = r == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return flushed;
}

bool CSystemFileOps::CloseFile(FileHandle handle) {
    // A close interrupted by a signal has released the descriptor on Linux:
    // do not close it again.
    return ::close(handle) == 0 || errno == EINTR;
}

bool CSystemFileOps::DeleteFile(const char* path) {
    return ::unlink(path) == 0;
}

bool CSystemFileOps::RenameFile(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without a renaming that refuses to replace: look first.
    // The callers hold the log's lock, so no other KORVANT makes the name
    // in between.
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from, to) == 0;
}

bool CSystemFileOps::FileSize(FileHandle handle, int64_t& size) {
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return false;
    size = int64_t(st.st_size);
    return true;
}

namespace {

void FillStatus(const struct stat& st, FileStatus& status) {
    status.IsFolder = S_ISDIR(st.st_mode);
    status.IsRegular = S_ISREG(st.st_mode);
    status.Writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    status.Size = int64_t(st.st_size);
    status.Device = uint64_t(st.st_dev);
    status.Id = uint64_t(st.st_ino);
    status.Links = uint32_t(st.st_nlink);
    status.Owner = uint32_t(st.st_uid);
    status.OwnedByUser = st.st_uid == ::geteuid();
    status.OthersMayWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

bool CSystemFileOps::StatFile(const char* path, FileStatus& status) {
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    FillStatus(st, status);
    return true;
}

bool CSystemFileOps::HandleStatus(FileHandle handle, FileStatus& status) {
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return false;
    FillStatus(st, status);
    return true;
}

bool CSystemFileOps::Reserve(FileHandle handle, int64_t length) {
    if (length <= 0)
        return true;
        // The room is taken without changing the length (FALLOC_FL_KEEP_SIZE):
        // the file reads as before until it is written.
#ifdef FALLOC_FL_KEEP_SIZE
    int r;
    do
        r = ::fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, off_t(length));
    while (r != 0 && errno == EINTR);
    if (r == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
#endif
    // A file system that cannot take room ahead: nothing more to be had
    // than the length the file already has.
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return false;
    if (int64_t(st.st_size) >= length)
        return true;
    errno = ENOSPC;
    return false;
}

void CSystemFileOps::Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
