// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of the platform functions (Platform.h) and of the file tests
// that MsgBox.h and TextUtil.h declare.
#include "common/Platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/MsgBox.h"
#include "common/TextUtil.h"

// readlink adds no terminating null, so the string is built from the returned length. Without
// /proc the folder comes from argv0: "bin/korvant" gives "bin/", a bare "korvant" gives "./".
std::string ExecutableFolder(const char* argv0) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, size_t(n)) : std::string(argv0 ? argv0 : "");
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

std::string SystemBrowserCommand() {
    return "xdg-open %1";
}

size_t LastPathSeparator(std::string_view path) {
    return path.rfind('/');
}

int LocaleLanguage() {
    // The order is the POSIX precedence, and the first non-empty variable decides alone: LC_ALL=C
    // with LANG=ja_JP.UTF-8 gives 1, English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0 ? 0 : 1;
    }
    return 1;
}

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

int CompareFileIdentity(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // stat follows links, so a link and its target compare as one file. Inode numbers are unique
    // only within a file system, hence the device test beside them.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return -1;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

bool IsNameTooLong(const char* path) {
    struct stat st;
    // errno is meaningful only after a failure, so the lstat result must be tested first.
    return lstat(path, &st) != 0 && errno == ENAMETOOLONG;
}

namespace {

// The mappings of files alive now, for the handler of SIGBUS: a file cut
// short while it is mapped makes every read of a page past its new end a
// SIGBUS. The handler puts zero pages in place of the rest of the mapping
// (the read then goes on, on zeros) and notes that the file changed; the
// reader's owner asks MappedFileChanged afterwards. Slots are claimed and
// read with atomics only, as a signal handler may.
struct MappingSlot {
    std::atomic<uintptr_t> Start{0};
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Changed{false};
};
constexpr int MappingSlots = 64;
MappingSlot Mappings[MappingSlots];
struct sigaction PreviousBusHandler;
std::once_flag BusHandlerInstalled;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t at = uintptr_t(info->si_addr);
    for (MappingSlot& slot : Mappings) {
        const uintptr_t start = slot.Start.load(std::memory_order_acquire);
        const uintptr_t end = slot.End.load(std::memory_order_acquire);
        if (start == 0 || at < start || at >= end)
            continue;
        const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
        const uintptr_t from = at / page * page;
        if (::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        slot.Changed.store(true, std::memory_order_release);
        return;
    }
    // Not one of our mappings: the fault is what it would have been.
    if (PreviousBusHandler.sa_flags & SA_SIGINFO) {
        if (PreviousBusHandler.sa_sigaction) {
            PreviousBusHandler.sa_sigaction(signal, info, context);
            return;
        }
    } else if (PreviousBusHandler.sa_handler != SIG_DFL &&
               PreviousBusHandler.sa_handler != SIG_IGN) {
        PreviousBusHandler.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL); // the access faults again, and the process ends
}

void InstallBusHandler() {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &PreviousBusHandler);
}

MappingSlot* SlotOf(const void* bytes) {
    for (MappingSlot& slot : Mappings)
        if (slot.Start.load(std::memory_order_acquire) == uintptr_t(bytes))
            return &slot;
    return nullptr;
}

} // namespace

const void* MapFile(int fd, size_t size) {
    std::call_once(BusHandlerInstalled, InstallBusHandler);
    // Not populated here: the threads that read the pieces of a large file
    // take the faults of their own pieces at once.
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED)
        return nullptr;
    // The mapping is watched for a file cut short under it; without a free
    // slot it is not mapped at all (the caller reads no file unwatched).
    for (MappingSlot& slot : Mappings) {
        uintptr_t free = 0;
        if (slot.Start.compare_exchange_strong(free, uintptr_t(bytes))) {
            slot.Changed.store(false);
            slot.End.store(uintptr_t(bytes) + size, std::memory_order_release);
            return bytes;
        }
    }
    ::munmap(bytes, size);
    errno = EMFILE;
    return nullptr;
}

bool MappedFileChanged(const void* bytes) {
    const MappingSlot* slot = SlotOf(bytes);
    return slot && slot->Changed.load(std::memory_order_acquire);
}

unsigned ProcessorsForThisProcess() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's processor mask is larger than cpu_set_t; the count of the
    // whole machine then serves.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
#endif
    const unsigned machine = std::thread::hardware_concurrency();
    return machine == 0 ? 1 : machine;
}

void ReleaseMappedPages(const void* from, const void* to) {
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so that bytes outside the range keep their pages.
    // With 4096-byte pages, 5000 to 13000 becomes 8192 to 12288, one page; a range without a whole
    // page releases nothing.
    const uintptr_t first = (uintptr_t(from) + page - 1) / page * page;
    const uintptr_t last = uintptr_t(to) / page * page;
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void UnmapFile(const void* bytes, size_t size) {
    if (!bytes)
        return;
    MappingSlot* slot = SlotOf(bytes);
    if (slot) {
        slot->End.store(0, std::memory_order_release);
        slot->Start.store(0, std::memory_order_release);
    }
    ::munmap(const_cast<void*>(bytes), size);
}

// On failure state keeps its old values. The nanoseconds tell apart two writes within one second,
// as far as the file system records them.
bool GetFileState(const char* path, FileState& state) {
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    state.Device = uint64_t(st.st_dev);
    state.Id = uint64_t(st.st_ino);
    state.Size = int64_t(st.st_size);
    state.Seconds = int64_t(st.st_mtim.tv_sec);
    state.Nanoseconds = int64_t(st.st_mtim.tv_nsec);
    return true;
}

std::string UserDatabaseHome() {
    // getpwuid returns storage that a later call may overwrite, so the folder is copied out at
    // once.
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? std::string(user->pw_dir) : std::string();
}

bool MakeOneFolder(const char* path) {
    return ::mkdir(path, 0700) == 0 || errno == EEXIST;
}

bool IsSymbolicLink(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

EntryType EntryTypeOf(const char* path, bool followLinks) {
    struct stat st;
    // ENOTDIR means that a parent in the path is no folder, so nothing can stand there. A dangling
    // link is Missing when links are followed, Other when they are not.
    if ((followLinks ? ::stat(path, &st) : ::lstat(path, &st)) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryType::Missing : EntryType::Unreachable;
    return S_ISREG(st.st_mode)   ? EntryType::Regular
           : S_ISDIR(st.st_mode) ? EntryType::Folder
                                 : EntryType::Other;
}

std::FILE* CreateNewFile(const char* path) {
    // The "x" makes the existence test and the creation one step, so no other process can slip a
    // file in between.
    return std::fopen(path, "wbx");
}

int CreateTemporaryFile(const std::string& path, std::string& name) {
    std::vector<char> buffer(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    // sizeof suffix counts the terminating null, which mkostemp needs to find the end of the name.
    // The file lies in path's own folder, so a later rename onto path stays within one file
    // system.
    buffer.insert(buffer.end(), suffix, suffix + sizeof suffix);
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0)
        name = buffer.data();
    return fd;
}

int OpenForRewrite(const char* path) {
    // Without O_TRUNC the old contents stay until they are overwritten. O_NOFOLLOW refuses a link
    // only as the last part of the path, and O_NONBLOCK keeps a FIFO without a reader from
    // blocking the open.
    int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteAllAt(int fd, const std::string& bytes) {
    return WriteBytesAt(fd, 0, bytes.data(), bytes.size());
}

bool WriteBytesAt(int fd, uint64_t offset, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

int StreamDescriptor(std::FILE* stream) {
    return fileno(stream);
}

bool TruncateFile(int fd, int64_t length) {
    return ftruncate(fd, off_t(length)) == 0;
}

bool SyncFile(int fd) {
    return fsync(fd) == 0;
}

bool SetNewFileMode(int fd, int mode) {
    if (mode < 0) {
        // The umask can be read only by setting one, so it is put back at once. A mask of 022
        // gives 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = int(0666 & ~mask);
    }
    return fchmod(fd, mode_t(mode)) == 0;
}

int FileMode(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0)
        return -1;
    // The mask drops the file type bits. The -1 for a file that cannot be reached makes
    // SetNewFileMode take its default.
    return int(st.st_mode & 07777);
}

bool IsDiskFullError(int error) {
    return error == ENOSPC || error == EDQUOT;
}

bool RenameReplacing(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool SwapIntoPlace(const char* from, const char* to) {
#ifdef RENAME_EXCHANGE
    // Only a regular file is swapped: a link at to is replaced as a rename
    // replaces it (never followed), and a folder is left to the rename to
    // refuse.
    struct stat st;
    if (::lstat(to, &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
        if (::unlink(from) == 0)
            return true;
        // What now stands at from could not go (it was swapped for something
        // no file may replace): it is put back, and to keeps what it had.
        const int error = errno;
        ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
        errno = error;
        return false;
    }
#endif
    return RenameReplacing(from, to);
}

bool ListFolder(const std::string& folder, void (*visit)(const char* name, void* context),
                void* context) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The name is valid only until the next readdir, so a visitor that keeps it must copy it.
        // Entries come in no particular order.
        visit(entry->d_name, context);
    }
    ::closedir(dir);
    return true;
}

bool IsWritableFolder(const char* folder) {
    struct stat st;
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    // Making a file in a folder takes search permission as well as write permission.
    return access(folder, W_OK | X_OK) == 0;
}

bool IsReadOnlyFile(const char* path) {
    struct stat st;
    // A missing file is not read-only, which lets ReportUpdateFailure go on to the other causes.
    if (stat(path, &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A file that exists but cannot be opened for reading also gives false, as does a dangling link.
bool FileExists(const char* path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A folder opens for reading here too, but it is no file.
    struct stat st;
    bool file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return file;
}

OPENEDFILE OpenRegularFile(const char* path, bool noLinks) {
    OPENEDFILE opened;
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0);
    int fd = open(path, flags);
    if (fd < 0) {
        // Saved first, because the lstat and stat calls below may overwrite errno.
        int error = errno;
        struct stat st;
        // With noLinks a dangling link fails with a different error and is told as SymbolicLink;
        // with links followed it ends here as Missing.
        if (error == ENOENT)
            opened.Failure = OpenFailure::Missing;
        else if (noLinks && lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
            opened.Failure = OpenFailure::SymbolicLink;
        else if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
            opened.Failure = OpenFailure::Folder;
        else
            opened.Failure = OpenFailure::Other;
        opened.Error = error;
        return opened;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        opened.Failure = OpenFailure::Other;
        opened.Error = errno;
        close(fd);
        return opened;
    }
    // The test is made on the open descriptor, so it holds for the very file that will be read,
    // even if path is replaced meanwhile.
    if (!S_ISREG(st.st_mode)) {
        opened.Failure = S_ISDIR(st.st_mode) ? OpenFailure::Folder : OpenFailure::NotRegular;
        close(fd);
        return opened;
    }
    // Reads of a regular file do not block; the flag is dropped all the same.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.Fd = fd;
    return opened;
}

bool CommandLineArguments(int argc, char** argv, std::vector<std::string>& args, std::string&) {
    args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return true;
}

bool WriteStandardText(int stream, std::string_view text) {
    std::FILE* file = stream == 2 ? stderr : stdout;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written && !std::ferror(file);
}

std::FILE* OpenStream(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool RemoveFile(const char* path) {
    return unlink(path) == 0;
}

std::string KnownUserFolder(UserFolder) {
    return std::string();
}
