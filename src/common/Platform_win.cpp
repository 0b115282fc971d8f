// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of the platform functions (Platform.h) and of the file
// tests that MsgBox.h and TextUtil.h declare. The core holds a path as the
// UTF-8 form of its wide (UTF-16) name, so that every name a Windows folder
// may have can be held whatever the system's code page; paths reach the
// system through the ...W functions only (see WidePath), so that long paths
// work as well as short ones.
#include "common/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include "common/MsgBox.h"
#include "common/Platform_win.h"
#include "common/TextUtil.h"

#include <shellapi.h> // after <windows.h>

namespace {

// Other programs may read, write, rename or delete a file while a handle opened with this is held.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Room for the longest path the system takes.
constexpr DWORD LongPathRoom = 32768;

bool IsUtf8(std::string_view text) {
    return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               int(text.size()), nullptr, 0) > 0;
}

// The wide form of a path: its UTF-8 bytes; bytes that are no UTF-8 are read
// in the system's code page, as a settings file of an older version stored
// its paths.
std::wstring ToWide(std::string_view text) {
    if (text.empty())
        return std::wstring();
    const UINT codePage = IsUtf8(text) ? CP_UTF8 : CP_ACP;
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

} // namespace

std::string WideToUtf8(std::wstring_view text, bool* exact) {
    if (exact)
        *exact = true;
    if (text.empty())
        return std::string();
    // A name with a lone half of a surrogate pair has no UTF-8 form: it is
    // told, never changed into another name silently.
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), int(text.size()),
                                nullptr, 0, nullptr, nullptr);
    DWORD flags = WC_ERR_INVALID_CHARS;
    if (n <= 0) {
        if (exact)
            *exact = false;
        flags = 0;
        n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
        if (n <= 0)
            return std::string();
    }
    std::string narrow(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text.data(), int(text.size()), narrow.data(), n, nullptr,
                        nullptr);
    return narrow;
}

std::wstring Utf8ToWide(std::string_view text) {
    return ToWide(text);
}

namespace {

std::string ToNarrow(const wchar_t* text) {
    return WideToUtf8(text);
}

// The position of the last path separator ('\', '/' or a drive's ':') of
// path, npos when there is none. UTF-8 has no '\' inside a character; a path
// in the system's code page (an older settings file) may have it as the
// second byte of a double-byte character, where it is no separator.
size_t LastSeparator(std::string_view path) {
    const bool doubleBytes = !IsUtf8(path);
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (doubleBytes && IsDBCSLeadByteEx(CP_ACP, BYTE(c)) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':')
            last = i;
    }
    return last;
}

// Whether a folder can be opened hangs on flags: with FILE_FLAG_BACKUP_SEMANTICS it can, as
// ResolvedPath needs; without it the call fails, which FileExists and OpenRegularFile build on.
HANDLE OpenForReading(const char* path, DWORD flags) {
    return CreateFileW(WidePath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

} // namespace

size_t LastPathSeparator(std::string_view path) {
    return LastSeparator(path);
}

std::string SystemBrowserCommand() {
    // The first value of HKEY_CLASSES_ROOT\http\shell\open\command, normally
    // its default value; a value that does not fit in 1024 characters is not
    // taken.
    std::wstring command;
    HKEY cmd = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &cmd) ==
        ERROR_SUCCESS) {
        wchar_t name[512];
        DWORD nameSize = 512;
        wchar_t data[1024];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(cmd, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                          &dataSize) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            command.assign(data, wcsnlen(data, dataSize / sizeof(wchar_t)));
        // A command stored with "%ProgramFiles%" and the like names its
        // program only once the variables are put in.
        if (type == REG_EXPAND_SZ && !command.empty()) {
            std::vector<wchar_t> expanded(LongPathRoom);
            const DWORD n =
                ExpandEnvironmentStringsW(command.c_str(), expanded.data(), LongPathRoom);
            command = n > 0 && n <= LongPathRoom ? std::wstring(expanded.data()) : std::wstring();
        }
        RegCloseKey(cmd);
    }
    return ToNarrow(command.c_str());
}

// An empty path, one that carries the prefix already and one that GetFullPathNameW cannot resolve
// come back just converted; the system call that gets the path then decides about it.
std::wstring WidePath(const char* path) {
    std::wstring wide = ToWide(path);
    if (wide.empty() || wide.starts_with(L"\\\\?\\"))
        return wide;
    std::vector<wchar_t> full(LongPathRoom);
    // The length test needs the absolute path, as a short relative name can lie in a deep folder.
    // The prefix needs it too: behind "\\?\" the system no longer resolves ".." or "/".
    const DWORD n = GetFullPathNameW(wide.c_str(), LongPathRoom, full.data(), nullptr);
    if (n == 0 || n >= LongPathRoom)
        return wide;
    // MAX_PATH is 260: a path that is 247 characters long when absolute is handed over as given,
    // one of 248 gets the prefix.
    std::wstring absolute(full.data(), n);
    // Below the classic limit (less room for a file name made inside a
    // folder) the path is handed over as it is; a longer one needs the prefix.
    if (absolute.size() < MAX_PATH - 12)
        return wide;
    // A network path has a prefix of its own, which replaces its two leading backslashes:
    // \\server\share becomes \\?\UNC\server\share.
    if (absolute.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

// Several causes fold into one errno: a missing file, folder or drive gives ENOENT, and a file
// locked by another program gives EACCES like a refused one. Codes not listed become EIO.
void SetErrnoFromWin32(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    case ERROR_DIRECTORY:
        errno = ENOTDIR;
        break;
    default:
        errno = EIO;
        break;
    }
}

// After success the descriptor owns the handle, so _close must end it, not CloseHandle. On failure
// ownership has not passed, which is why the handle is closed here. _O_BINARY keeps line ends as
// they are.
int DescriptorOf(HANDLE handle, bool readOnly) {
    const int fd = _open_osfhandle(intptr_t(handle), _O_BINARY | (readOnly ? _O_RDONLY : _O_RDWR));
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

HANDLE HandleOf(int fd) {
    return HANDLE(_get_osfhandle(fd));
}

std::string ExecutableFolder(const char* argv0) {
    std::vector<wchar_t> wide(LongPathRoom);
    const DWORD n = GetModuleFileNameW(nullptr, wide.data(), LongPathRoom);
    bool exact = true;
    std::string self = n > 0 && n < LongPathRoom
                           ? WideToUtf8(std::wstring_view(wide.data(), n), &exact)
                           : std::string(argv0 ? argv0 : "");
    // A folder whose name cannot be held is no program folder to use.
    if (!exact)
        return std::string();
    const size_t at = LastSeparator(self);
    return at == std::string::npos ? std::string(".\\") : self.substr(0, at + 1);
}

int LocaleLanguage() {
    // Japanese when the user's locale is Japanese, as the thread starts with it.
    return PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_JAPANESE ? 0 : 1;
}

std::string ResolvedPath(const std::string& path) {
    HANDLE h = OpenForReading(path.c_str(), FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE)
        return path;
    std::vector<wchar_t> wide(LongPathRoom);
    const DWORD n = GetFinalPathNameByHandleW(h, wide.data(), LongPathRoom, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= LongPathRoom)
        return path;
    std::wstring full(wide.data(), n);
    if (full.starts_with(L"\\\\?\\UNC\\"))
        full = L"\\\\" + full.substr(8);
    else if (full.starts_with(L"\\\\?\\"))
        full = full.substr(4);
    bool exact = true;
    const std::string narrow = WideToUtf8(full, &exact);
    return narrow.empty() || !exact ? path : narrow;
}

// 1 when both names lead to one file, 0 when they lead to two, -1 when either cannot be opened or
// asked. Volume and file index are compared, not names, so hard links and different spellings
// match.
int CompareFileIdentity(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        // Opened for no access at all: only its identity is asked for.
        HANDLE h = CreateFileW(WidePath(path.c_str()).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return ok;
    };
    if (!identify(a, ia) || !identify(b, ib))
        return -1;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                   ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow
               ? 1
               : 0;
}

bool GetFileState(const char* path, FileState& state) {
    // Opened for no access at all: only what the file is and when it was
    // written are asked for.
    HANDLE h = CreateFileW(WidePath(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return false;
    state.Device = info.dwVolumeSerialNumber;
    state.Id = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    state.Size = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // The write time counts 100 ns steps since 1601; the state counts
    // seconds since 1970, as on other systems.
    const uint64_t ticks =
        (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    state.Seconds = int64_t(ticks / 10000000) - 11644473600;
    state.Nanoseconds = int64_t(ticks % 10000000) * 100;
    return true;
}

// The two zeros for the mapping's size mean the file's present length. An empty file cannot be
// mapped and gives null, like the other failures. A pointer that is not null has to go back
// through UnmapFile.
const void* MapFile(int fd, size_t size) {
    const HANDLE file = HANDLE(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return nullptr;
    const void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    // The view keeps the mapping alive.
    CloseHandle(mapping);
    return bytes;
}

// A file with a view of it cannot be cut short on Windows: nothing to note.
bool MappedFileChanged(const void*) {
    return false;
}

// Counts the bits of the affinity mask, which can be fewer than the machine's processors. process
// & (process - 1) clears the lowest set bit: 1101 goes to 1100, 1000 and 0, giving 3. An unknown
// mask counts as 1.
unsigned ProcessorsForThisProcess() {
    DWORD_PTR process = 0, system = 0;
    unsigned n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1)
            ++n;
    return n == 0 ? 1 : n;
}

void ReleaseMappedPages(const void*, const void*) {
    // The system trims a view's pages from the working set by itself.
}

void UnmapFile(const void* bytes, size_t) {
    if (bytes)
        UnmapViewOfFile(bytes);
}

std::string UserDatabaseHome() {
    // The profile folder stands where a Unix system's home does.
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    bool exact = true;
    const std::string home = profile ? WideToUtf8(profile, &exact) : std::string();
    return exact ? home : std::string();
}

bool MakeOneFolder(const char* path) {
    if (CreateDirectoryW(WidePath(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
}

// Judged by the reparse-point attribute, which junctions carry too, so they count as well. A path
// that cannot be looked up gives false.
bool IsSymbolicLink(const char* path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsNameTooLong(const char* path) {
    // Every name of a path may hold up to 255 characters.
    const std::wstring wide = ToWide(path);
    size_t run = 0;
    for (wchar_t c : wide) {
        // run counts the characters since the last separator and starts over at each one: 255 in a
        // row pass, the 256th returns true.
        run = c == L'\\' || c == L'/' ? 0 : run + 1;
        if (run > 255)
            return true;
    }
    if (GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_BUFFER_OVERFLOW;
}

EntryType EntryTypeOf(const char* path, bool followLinks) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        SetErrnoFromWin32(error);
        // Missing means that the system found nothing there, even when a part of the path is no
        // folder. Another error, such as access denied, gives Unreachable, since something may be
        // there.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_DIRECTORY
                   ? EntryType::Missing
                   : EntryType::Unreachable;
    }
    // A link to a folder carries both attributes, so this test has to come before the folder test;
    // otherwise the link would count as Folder even without followLinks.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !followLinks)
        return EntryType::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryType::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryType::Other;
    return EntryType::Regular;
}

// CREATE_NEW tests for the name and makes the file in one step, so an existing file is not touched
// and gives null with EEXIST.
std::FILE* CreateNewFile(const char* path) {
    HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrnoFromWin32(GetLastError());
        return nullptr;
    }
    const int fd = DescriptorOf(h, false);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}

// For path LOG.TXT in process 1234 the first name is LOG.TXT.1234~1. It lies in the folder of
// path, so a RenameReplacing onto path stays on one volume.
int CreateTemporaryFile(const std::string& path, std::string& name) {
    // A name of its own from the process and a counter; a name taken by
    // another file is passed over.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate =
            path + "." + std::to_string(GetCurrentProcessId()) + "~" + std::to_string(++counter);
        HANDLE h = CreateFileW(WidePath(candidate.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            name = candidate;
            return DescriptorOf(h, false);
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetErrnoFromWin32(error);
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The old bytes stay until they are overwritten. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself,
// not its target, so that the test below can refuse it. The tests ask the open handle, as the name
// could change its file in between.
int OpenForRewrite(const char* path) {
    HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return -1;
    }
    return DescriptorOf(h, false);
}

bool WriteAllAt(int fd, const std::string& bytes) {
    return WriteBytesAt(fd, 0, bytes.data(), bytes.size());
}

bool WriteBytesAt(int fd, uint64_t offset, const char* data, size_t size) {
    HANDLE h = HandleOf(fd);
    size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const uint64_t where = offset + done;
        at.Offset = DWORD(where);
        at.OffsetHigh = DWORD(where >> 32);
        const DWORD piece = DWORD(std::min<size_t>(size - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, data + done, piece, &n, &at)) {
            SetErrnoFromWin32(GetLastError());
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

int StreamDescriptor(std::FILE* stream) {
    return _fileno(stream);
}

bool TruncateFile(int fd, int64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool SyncFile(int fd) {
    return FlushFileBuffers(HandleOf(fd)) != 0;
}

// Windows files carry no permission bits; the read-only attribute is the
// user's to set.
bool SetNewFileMode(int, int) {
    return true;
}

int FileMode(const char*) {
    return -1;
}

bool IsDiskFullError(int error) {
    return error == ENOSPC;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
// MOVEFILE_WRITE_THROUGH holds the return until the move is on the disk.
bool RenameReplacing(const char* from, const char* to) {
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A replacing move writes through on Windows in every case.
bool SwapIntoPlace(const char* from, const char* to) {
    return RenameReplacing(from, to);
}

bool ListFolder(const std::string& folder, void (*visit)(const char* name, void* context),
                void* context) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(WidePath(pattern.c_str()).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0)
            continue;
        // A name without a UTF-8 form is none the program made or can use.
        bool exact = true;
        const std::string name = WideToUtf8(found.cFileName, &exact);
        if (exact)
            visit(name.c_str(), context);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

bool IsWritableFolder(const char* folder) {
    const DWORD attributes = GetFileAttributesW(WidePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // A folder's read-only attribute says nothing about writing in it: a
    // file made there and gone again on closing tells.
    std::string probe = folder;
    if (!probe.empty() && probe.back() != '\\' && probe.back() != '/')
        probe += '\\';
    probe += "KORVANT." + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE h = CreateFileW(WidePath(probe.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // A name already taken gives true as well: the refusal was about the name, not about the right
    // to write.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(h);
    return true;
}

bool IsReadOnlyFile(const char* path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Tests by opening for reading, so a file that exists but may not be read gives false, and so does
// a folder.
bool FileExists(const char* path) {
    HANDLE h = OpenForReading(path, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// Opens first and judges the open handle afterwards, so that what was checked is what gets read.
// On success the caller owns Fd; a refusal after the open closes the handle and sets Failure.
OPENEDFILE OpenRegularFile(const char* path, bool noLinks) {
    OPENEDFILE opened;
    // Shared for reading, writing and deleting: the logging program may have
    // the file open, and keeps working on it while we read.
    HANDLE h = OpenForReading(path, noLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // error is saved before this lookup can overwrite it. The lookup is needed because a
        // folder opened without FILE_FLAG_BACKUP_SEMANTICS fails as access denied, which does not
        // show that it is a folder.
        const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            opened.Failure = OpenFailure::Missing;
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            opened.Failure = OpenFailure::Folder;
        else
            opened.Failure = OpenFailure::Other;
        SetErrnoFromWin32(error);
        opened.Error = errno;
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        SetErrnoFromWin32(GetLastError());
        opened.Failure = OpenFailure::Other;
        opened.Error = errno;
        CloseHandle(h);
        return opened;
    }
    if (noLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        opened.Failure = OpenFailure::SymbolicLink;
        CloseHandle(h);
        return opened;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(h) != FILE_TYPE_DISK) {
        opened.Failure = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                             ? OpenFailure::Folder
                             : OpenFailure::NotRegular;
        CloseHandle(h);
        return opened;
    }
    opened.Fd = DescriptorOf(h, true);
    if (opened.Fd < 0) {
        opened.Failure = OpenFailure::Other;
        opened.Error = errno;
    }
    return opened;
}

std::FILE* OpenStream(const char* path, const char* mode) {
    const std::wstring wide = WidePath(path);
    if (wide.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wide.c_str(), Utf8ToWide(mode).c_str());
}

bool RemoveFile(const char* path) {
    if (DeleteFileW(WidePath(path).c_str()))
        return true;
    SetErrnoFromWin32(GetLastError());
    return false;
}

bool CommandLineArguments(int, char**, std::vector<std::string>& args, std::string& refused) {
    // The arguments as the wide command line holds them: the narrow ones are
    // the code page's, which cannot hold every name.
    args.clear();
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return false;
    bool ok = true;
    for (int i = 1; i < n; ++i) {
        bool exact = true;
        args.push_back(WideToUtf8(wide[i], &exact));
        if (!exact && ok) {
            refused = args.back();
            ok = false;
        }
    }
    LocalFree(wide);
    return ok;
}

bool WriteStandardText(int stream, std::string_view text) {
    std::FILE* file = stream == 2 ? stderr : stdout;
    const HANDLE h = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode)) {
        // A console shows characters, whatever its code page: the text goes
        // there wide, each line end as the console's CR LF.
        std::fflush(file);
        std::wstring wide;
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        if (n > 0) {
            wide.resize(size_t(n));
            MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
        }
        std::wstring lines;
        lines.reserve(wide.size());
        for (size_t i = 0; i < wide.size(); ++i) {
            if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r'))
                lines += L'\r';
            lines += wide[i];
        }
        for (size_t done = 0; done < lines.size();) {
            DWORD written = 0;
            const DWORD piece = DWORD(std::min<size_t>(lines.size() - done, 8192));
            if (!WriteConsoleW(h, lines.data() + done, piece, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
    // A file or a pipe gets the UTF-8 bytes, with the system's line ends.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written && !std::ferror(file);
}

// The shell's known folders of the user (Roaming and Local application data,
// Documents), wherever the user or an administrator has moved them.
std::string KnownUserFolder(UserFolder folder) {
    const KNOWNFOLDERID& id = folder == UserFolder::RoamingAppData ? FOLDERID_RoamingAppData
                              : folder == UserFolder::LocalAppData ? FOLDERID_LocalAppData
                                                                   : FOLDERID_Documents;
    PWSTR wide = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide) == S_OK && wide && *wide)
        path = ToNarrow(wide);
    CoTaskMemFree(wide);
    if (!path.empty() && LastPathSeparator(path) != path.size() - 1)
        path += '\\';
    return path;
}
