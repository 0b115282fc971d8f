// SPDX-License-Identifier: GPL-3.0-or-later
// The file access of a log data file on Windows. A log is opened shared for
// reading, writing and deleting, so that the logging program (or a backup, or
// a virus scanner) that has it open at the same time neither stops the run
// nor is stopped by it; every transfer names its offset.
#include "common/FileOps.h"

#include <algorithm>
#include <cerrno>

#include <io.h>

#include "common/Platform_win.h"

// <windows.h> names DeleteFileA so; the member of IFileOps is meant here.
#undef DeleteFile

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most one ReadFile or WriteFile call is given.
constexpr size_t MaxPiece = size_t(1) << 30;

OVERLAPPED At(int64_t offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(uint64_t(offset));
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    return at;
}

} // namespace

FileHandle CSystemFileOps::OpenFile(const char* path, FileAccess access) {
    const bool readOnly = access == FileAccess::ReadOnly || access == FileAccess::ReadOnlyNoFollow;
    // A file of our own is opened as the name itself: a reparse point (a
    // symbolic link or a junction) at the name is opened as it is, and then
    // refused, never followed.
    const bool noFollow = access == FileAccess::CreateNew ||
                          access == FileAccess::ReadOnlyNoFollow ||
                          access == FileAccess::ReadWriteNoFollow;
    const std::wstring wide = WidePath(path);
    const DWORD disposition = access == FileAccess::CreateNew         ? CREATE_NEW
                              : access == FileAccess::ReadWriteCreate ? OPEN_ALWAYS
                                                                      : OPEN_EXISTING;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE h = CreateFileW(wide.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                           ShareAll, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
        else
            SetErrnoFromWin32(error);
        return NoFile;
    }
    // Only a file on a disk: a device or a pipe at the name is refused.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = EINVAL;
        return NoFile;
    }
    if (noFollow) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            errno = ELOOP;
            return NoFile;
        }
    }
    return DescriptorOf(h, readOnly);
}

int64_t CSystemFileOps::ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) {
    if (offset < 0)
        return -1;
    HANDLE h = HandleOf(handle);
    size_t done = 0;
    while (done < length) {
        OVERLAPPED at = At(offset + int64_t(done));
        DWORD n = 0;
        if (!ReadFile(h, static_cast<char*>(buffer) + done,
                      DWORD(std::min(length - done, MaxPiece)), &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return done ? int64_t(done) : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return int64_t(done);
}

int64_t CSystemFileOps::WriteAt(FileHandle handle, const void* buffer, size_t length,
                                int64_t offset) {
    if (offset < 0)
        return -1;
    HANDLE h = HandleOf(handle);
    size_t done = 0;
    while (done < length) {
        OVERLAPPED at = At(offset + int64_t(done));
        DWORD n = 0;
        if (!WriteFile(h, static_cast<const char*>(buffer) + done,
                       DWORD(std::min(length - done, MaxPiece)), &n, &at)) {
            SetErrnoFromWin32(GetLastError());
            return done ? int64_t(done) : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return int64_t(done);
}

bool CSystemFileOps::Truncate(FileHandle handle, int64_t length) {
    if (length < 0)
        return false;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(HandleOf(handle), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool CSystemFileOps::Flush(FileHandle handle) {
    return FlushFileBuffers(HandleOf(handle)) != 0;
}

// The file system keeps its folder entries safe by itself: a made or removed
// name needs no flush of the folder.
bool CSystemFileOps::FlushFolder(const char*) {
    return true;
}

bool CSystemFileOps::CloseFile(FileHandle handle) {
    return _close(handle) == 0;
}

bool CSystemFileOps::DeleteFile(const char* path) {
    return DeleteFileW(WidePath(path).c_str()) != 0;
}

bool CSystemFileOps::RenameFile(const char* from, const char* to) {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing name.
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    SetErrnoFromWin32(GetLastError());
    return false;
}

bool CSystemFileOps::FileSize(FileHandle handle, int64_t& size) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(HandleOf(handle), &n))
        return false;
    size = n.QuadPart;
    return true;
}

namespace {

// What a file's attributes and size tell, as the status holds it.
void FillFromAttributes(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, FileStatus& status) {
    status.IsFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.IsRegular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    // Windows has the read-only attribute where POSIX has write bits.
    status.Writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    status.Size = int64_t((uint64_t(sizeHigh) << 32) | sizeLow);
}

} // namespace

bool CSystemFileOps::StatFile(const char* path, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
        SetErrnoFromWin32(GetLastError());
        return false;
    }
    FillFromAttributes(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, status);
    return true;
}

bool CSystemFileOps::HandleStatus(FileHandle handle, FileStatus& status) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(HandleOf(handle), &info)) {
        SetErrnoFromWin32(GetLastError());
        return false;
    }
    FillFromAttributes(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, status);
    status.Device = info.dwVolumeSerialNumber;
    status.Id = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.Links = info.nNumberOfLinks;
    // Who may write is the folder's access list, not bits of the file.
    status.OwnedByUser = true;
    status.Owner = 0;
    status.OthersMayWrite = false;
    return true;
}

bool CSystemFileOps::Reserve(FileHandle handle, int64_t length) {
    if (length <= 0)
        return true;
    // The room is taken as the file's allocation; its length stays. A file
    // as long already has its room (a smaller allocation would cut it).
    LARGE_INTEGER size;
    if (GetFileSizeEx(HandleOf(handle), &size) && size.QuadPart >= length)
        return true;
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = length;
    if (SetFileInformationByHandle(HandleOf(handle), FileAllocationInfo, &room, sizeof room))
        return true;
    SetErrnoFromWin32(GetLastError());
    return false;
}

void CSystemFileOps::Pause(int milliseconds) {
    Sleep(DWORD(milliseconds < 0 ? 0 : milliseconds));
}
