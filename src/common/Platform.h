// SPDX-License-Identifier: GPL-3.0-or-later
// Where the core meets the operating system. Each platform has its own
// source file (Platform_posix.cpp, Platform_win.cpp); the build picks one.
//
// Paths are 8-bit text as the rest of the core holds them: the file system's
// bytes; on Windows the UTF-8 form of the wide (UTF-16) names, whatever the
// system's code page, handed to the system's wide calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The folder separator as the system writes paths: '\\' on Windows, '/'
// elsewhere. Folders the program makes up end with it.
#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

// The folders of a user that an installed program keeps its files in on
// Windows, as the shell's known-folder API names them.
enum class UserFolder { RoamingAppData, LocalAppData, Documents };
// The folder, ending with its separator; "" when the system knows none
// (always outside Windows, where the desktop's own rules apply).
std::string KnownUserFolder(UserFolder folder);

// The folder of the running program, ending with its path separator. argv0
// serves where the system cannot tell the program's own path. Empty when the
// folder's name cannot be held as a path of the core (on Windows a name with
// a lone half of a UTF-16 surrogate pair).
std::string ExecutableFolder(const char* argv0);

// The program's arguments (without its own name) as the core holds paths: on
// Windows taken from the wide command line, as the narrow argv has only the
// characters of the code page. False, with the first argument that cannot be
// held in refused, when one cannot be.
bool CommandLineArguments(int argc, char** argv, std::vector<std::string>& args,
                          std::string& refused);

// Writes text (UTF-8) to standard output (stream 1) or standard error (2): a
// console gets the characters (on Windows through its wide output, whatever
// its code page), a file or a pipe the UTF-8 bytes. False when not all of it
// could be written (a full disk, a closed stream).
bool WriteStandardText(int stream, std::string_view text);

// A path of the core as the C++ file system library takes it, and a path of
// the library as the core holds it. On Windows the library reads narrow text
// in the code page, so the UTF-8 form goes through its wide one (bytes that
// are no UTF-8 are the code page's, as WidePath reads them too).
inline std::filesystem::path FileSystemPath(const std::string& path) {
#ifdef _WIN32
    try {
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    } catch (const std::exception&) {
        return std::filesystem::path(path);
    }
#else
    return std::filesystem::path(path);
#endif
}
inline std::string CorePath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

// Opens the file at path as std::fopen does (the same modes).
std::FILE* OpenStream(const char* path, const char* mode);

// Removes the file at path; false with errno set (ENOENT when there is none).
bool RemoveFile(const char* path);

// The command line that opens a web address in the user's browser, "%1"
// standing for the address; empty when no browser is registered. On Windows
// the registered handler of http addresses.
std::string SystemBrowserCommand();

// Where the folder part of path ends: the position of its last path
// separator as the system splits paths ('/'; on Windows also '\\' and a
// drive's ':', never the second byte of a double-byte character), npos when
// there is none.
size_t LastPathSeparator(std::string_view path);

// The interface language the user's locale asks for: 0 Japanese, 1 English.
int LocaleLanguage();

// The absolute form of an existing path with its links resolved; the path as
// given when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// Whether two paths name one file: 1 the same file, 0 two different files,
// -1 when either cannot be reached.
int CompareFileIdentity(const std::string& a, const std::string& b);

// True when the system refuses the path for its length (the whole path or one
// of its names).
bool IsNameTooLong(const char* path);

// The user's home folder as the system's user database gives it ("" when it
// knows none); callers look at the environment (HOME) first.
std::string UserDatabaseHome();

// Makes the one folder path (for its owner only, where the system has such
// modes). True when it was made or something of that name stands there
// already; false with errno set otherwise.
bool MakeOneFolder(const char* path);

// True when path itself is a symbolic link (on Windows: a reparse point).
bool IsSymbolicLink(const char* path);

// The first size bytes of the open file fd mapped into memory for reading
// (nullptr on failure); UnmapFile gives them back. The mapping stays valid
// after fd is closed. A file cut short while it is mapped never ends the
// program: the bytes past its new end read as zeros, and MappedFileChanged
// tells it afterwards.
const void* MapFile(int fd, size_t size);
void UnmapFile(const void* bytes, size_t size);
// Whether the file mapped at bytes was cut short under the mapping.
bool MappedFileChanged(const void* bytes);
// How many processors this process may run on at once (at least 1): fewer
// than the machine has when the process is bound to some of them.
unsigned ProcessorsForThisProcess();

// The whole pages of a mapping between from and to, read and not needed for a
// while, are let go (a later read maps them again): a large file read once
// from start to end then holds little memory.
void ReleaseMappedPages(const void* from, const void* to);

// What tells one state of a file from another: which file it is (device and
// file number), its size and when it was last written.
struct FileState {
    uint64_t Device = 0, Id = 0;
    int64_t Size = 0, Seconds = 0, Nanoseconds = 0;
    bool operator==(const FileState&) const = default;
};
// The state of the file at path (links followed); false when it cannot be
// reached.
bool GetFileState(const char* path, FileState& state);

// What stands at path; a symbolic link is Other unless followLinks.
enum class EntryType { Missing, Regular, Folder, Other, Unreachable };
EntryType EntryTypeOf(const char* path, bool followLinks = false);

// A new file at path, made for binary writing, never an existing one: nullptr
// when the name is taken (errno EEXIST) or the file cannot be made.
std::FILE* CreateNewFile(const char* path);

// A new file with a name of its own beside path (path with a suffix added),
// open for binary writing. name receives the name; -1 on failure (errno set).
int CreateTemporaryFile(const std::string& path, std::string& name);

// Opens an existing regular file for writing in place (binary, never through
// a link); -1 on failure.
int OpenForRewrite(const char* path);

// The whole of bytes written at the start of the file; false on an error.
bool WriteAllAt(int fd, const std::string& bytes);

// The size bytes at data written at offset of the file, whatever position the
// descriptor has (it is neither used nor moved on POSIX; on Windows it is
// moved, so a file written this way is written this way only). Several
// threads may write distinct parts of one file at once. False on an error,
// errno set.
bool WriteBytesAt(int fd, uint64_t offset, const char* data, size_t size);

// The descriptor of an open stream.
int StreamDescriptor(std::FILE* stream);

// Cuts the file to length bytes.
bool TruncateFile(int fd, int64_t length);

// Puts the file's written bytes on the disk.
bool SyncFile(int fd);

// Gives a file made by the program the permission a new file of the user gets
// (the POSIX permission bits without the umask); nothing to do where files
// carry no such bits. mode < 0 takes the default.
bool SetNewFileMode(int fd, int mode = -1);

// The permission bits of an existing file, -1 where there are none to keep.
int FileMode(const char* path);

// True for the errno of a disk (or the user's disk quota) that is full.
bool IsDiskFullError(int error);

// Renames from to to, replacing a file at to.
bool RenameReplacing(const char* from, const char* to);

// As RenameReplacing, for a file the program writes afresh at every run (a
// report): where the file system would first write the whole new file out
// to the disk because it replaces one (ext4 does so on a rename over a
// file, which costs milliseconds for a large report), the two names are
// swapped in one step instead and the old file removed. A reader finds the
// old file or the new one at to, never none; a crash in the next moments
// may cost the new file's bytes, which the next run writes again.
bool SwapIntoPlace(const char* from, const char* to);

// Calls visit with the name of every entry of folder (not "." or "..").
template <class F> void ForEachFolderEntry(const std::string& folder, F visit);
// The names, as the template above hands them over.
bool ListFolder(const std::string& folder, void (*visit)(const char* name, void* context),
                void* context);
template <class F> void ForEachFolderEntry(const std::string& folder, F visit) {
    ListFolder(
        folder, [](const char* name, void* context) { (*static_cast<F*>(context))(name); }, &visit);
}
