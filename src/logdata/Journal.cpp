// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/Journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>

#include "common/Platform.h"
#include "logdata/LogFormat.h"

namespace {

// The journal of this form ends its magic with the byte 3; the older forms,
// which named no file (2) or no state of the log (0), with those bytes.
constexpr uint8_t JournalMagic[16] = {'K', 'O', 'R', 'V', 'A', 'N', 'T', ' ',
                                      'J', 'O', 'U', 'R', 'N', 'A', 'L', 3};

// Where the head keeps its fields.
constexpr int SaltAt = 16, LengthAt = 20, DeviceAt = 28, IdAt = 36, HeaderLengthAt = 44,
              HeaderAt = 48;
static_assert(HeaderAt + CJournal::SavedHeaderSize + 4 == CJournal::HeadSize);

enum EntryKind : uint32_t {
    OriginalBytes = 1,
    NewBytes = 2,
    NewLength = 3,
};

// CRC-32 (the common reflected polynomial), built once.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

uint32_t CrcUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    crc = ~crc;
    for (size_t k = 0; k < n; ++k)
        crc = CrcTable[(crc ^ p[k]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void Put64(uint8_t* p, int64_t v) {
    uint64_t u = uint64_t(v);
    for (int k = 0; k < 8; ++k)
        p[k] = uint8_t(u >> (8 * k));
}

int64_t Get64(const uint8_t* p) {
    uint64_t u = 0;
    for (int k = 0; k < 8; ++k)
        u |= uint64_t(p[k]) << (8 * k);
    return int64_t(u);
}

// The checksum of an entry: the salt, its kind, offset and length, and its bytes.
uint32_t EntryCrc(uint32_t salt, const uint8_t* head16, const uint8_t* bytes, size_t length) {
    uint8_t s[4];
    logfield::Put32(s, int32_t(salt));
    uint32_t crc = CrcUpdate(0, s, 4);
    crc = CrcUpdate(crc, head16, 16);
    return CrcUpdate(crc, bytes, length);
}

// Appends one entry to out.
void PutEntry(std::vector<uint8_t>& out, uint32_t salt, EntryKind kind, int64_t offset,
              const uint8_t* bytes, size_t length) {
    size_t at = out.size();
    out.resize(at + CJournal::EntryHeadSize + length);
    uint8_t* head = &out[at];
    logfield::Put32(head, int32_t(kind));
    Put64(head + 4, offset);
    logfield::Put32(head + 12, int32_t(length));
    if (length)
        std::memcpy(head + CJournal::EntryHeadSize, bytes, length);
    logfield::Put32(head + 16,
                    int32_t(EntryCrc(salt, head, head + CJournal::EntryHeadSize, length)));
}

// A different salt for every journal, so that the entries of an earlier one
// (or bytes a file system left in a grown file) never pass as entries of this one.
uint32_t NewSalt(const void* self) {
    auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mix = now ^ (uint64_t(reinterpret_cast<uintptr_t>(self)) << 17);
    mix ^= mix >> 29;
    mix *= 0xbf58476d1ce4e5b9ull;
    mix ^= mix >> 32;
    return uint32_t(mix) | 1u;
}

struct SavedPiece {
    uint32_t kind;
    int64_t offset;
    uint32_t length;
    int64_t at; // where its bytes lie in the journal (-1: the saved header block)
};

// Marks, byte by byte, which bytes of the log hold one of the bytes a piece
// allows there. A byte that some piece covers must be allowed by one of them.
class CByteMarks {
  public:
    static constexpr int64_t ChunkSize = 1 << 16;
    enum : uint8_t { Unseen = 0, Covered = 1, Allowed = 2 };

    void Mark(int64_t offset, const uint8_t* allowed, const uint8_t* actual, size_t length) {
        for (size_t k = 0; k < length;) {
            int64_t p = offset + int64_t(k);
            std::vector<uint8_t>& chunk = Chunk(p / ChunkSize);
            size_t from = size_t(p % ChunkSize);
            size_t n = std::min(length - k, size_t(ChunkSize) - from);
            for (size_t m = 0; m < n; ++m) {
                uint8_t flag = allowed[k + m] == actual[k + m] ? Allowed : Covered;
                chunk[from + m] = std::max(chunk[from + m], flag);
            }
            k += n;
        }
    }
    // No byte is covered without being allowed.
    bool AllAllowed() const {
        for (const auto& [number, chunk] : chunks)
            if (std::find(chunk.begin(), chunk.end(), uint8_t(Covered)) != chunk.end())
                return false;
        return true;
    }
    // Every byte of [from, to) is allowed.
    bool AllAllowedIn(int64_t from, int64_t to) const {
        for (int64_t p = from; p < to;) {
            auto found = chunks.find(p / ChunkSize);
            if (found == chunks.end())
                return false;
            int64_t stop = std::min(to, (p / ChunkSize + 1) * ChunkSize);
            for (; p < stop; ++p)
                if (found->second[size_t(p % ChunkSize)] != Allowed)
                    return false;
        }
        return true;
    }

  private:
    std::vector<uint8_t>& Chunk(int64_t number) {
        std::vector<uint8_t>& chunk = chunks[number];
        if (chunk.empty())
            chunk.assign(size_t(ChunkSize), uint8_t(Unseen));
        return chunk;
    }
    std::map<int64_t, std::vector<uint8_t>> chunks;
};

// Whether anything at all (a file, a link, even a dangling one) stands at path.
bool NameTaken(IFileOps& ops, const std::string& path) {
    FileStatus status;
    return ops.StatFile(path.c_str(), status) || IsSymbolicLink(path.c_str());
}

// Gives the journal a name of its own beside it ("<journal>.1", ".2", ...,
// the newest with the highest number): it is kept for the user. When MaxKept
// lie there already, the oldest (".1") is removed and the others move down
// one number to make room; removed receives its name then. The name given,
// or "" when it could not be renamed.
std::string SetAside(const std::string& journalPath, std::string* removed) {
    IFileOps& ops = FileOps();
    auto nameOf = [&](int n) { return journalPath + "." + std::to_string(n); };
    int highest = 0;
    for (int n = 1; n <= CJournal::MaxKept; ++n)
        if (NameTaken(ops, nameOf(n)))
            highest = n;
    if (highest == CJournal::MaxKept) {
        // The oldest goes; the rest close up, in order, so the numbers keep
        // telling old from new.
        if (!ops.DeleteFile(nameOf(1).c_str()))
            return "";
        if (removed)
            *removed = nameOf(1);
        int to = 1;
        for (int n = 2; n <= CJournal::MaxKept; ++n) {
            if (!NameTaken(ops, nameOf(n)))
                continue;
            if (ops.RenameFile(nameOf(n).c_str(), nameOf(to).c_str()))
                ++to;
        }
        highest = 0;
        for (int n = 1; n <= CJournal::MaxKept; ++n)
            if (NameTaken(ops, nameOf(n)))
                highest = n;
        if (highest == CJournal::MaxKept)
            return "";
    }
    for (int n = highest + 1; n <= CJournal::MaxKept; ++n) {
        std::string name = nameOf(n);
        if (ops.RenameFile(journalPath.c_str(), name.c_str())) {
            ops.FlushFolder(name.c_str());
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return "";
}

// Whether the pieces of kind OriginalBytes hold every byte of [from, to).
bool SavedWhole(std::vector<std::pair<int64_t, int64_t>> ranges, int64_t from, int64_t to) {
    std::sort(ranges.begin(), ranges.end());
    int64_t reached = from;
    for (const auto& [first, last] : ranges) {
        if (reached >= to)
            break;
        if (first > reached)
            return false;
        reached = std::max(reached, last);
    }
    return reached >= to;
}

} // namespace

CJournal::~CJournal() {
    Abandon();
}

std::string CJournal::PathFor(const std::string& logPath) {
    // Beside the file itself: a log reached through a link and the same log
    // by its own name find one journal.
    if (IsSymbolicLink(logPath.c_str()))
        return ResolvedPath(logPath) + "-journal";
    return logPath + "-journal";
}

bool CJournal::Exists(const std::string& logPath) {
    return NameTaken(FileOps(), PathFor(logPath));
}

void CJournal::Begin(const std::string& path, int64_t length, const uint8_t* headerBytes,
                     size_t headerLength) {
    Abandon();
    active = true;
    logPath = path;
    journalPath = PathFor(path);
    originalLength = std::max<int64_t>(length, 0);
    headerLength = std::min<size_t>({headerLength, size_t(SavedHeaderSize),
                                     size_t(std::min<int64_t>(originalLength, SavedHeaderSize))});
    header.assign(headerBytes, headerBytes + headerLength);
    salt = NewSalt(this);
    end = 0;
    saved.assign(size_t((originalLength + BlockSize - 1) / BlockSize), false);
    uncommitted.clear();
    announced.clear();
    creationFailed = false;
    createError = 0;
}

void CJournal::Cover(int64_t offset, int64_t length) {
    if (!active || length <= 0 || offset >= originalLength)
        return;
    if (offset < 0) {
        length += offset;
        offset = 0;
        if (length <= 0)
            return;
    }
    int64_t last = length > originalLength - offset ? originalLength : offset + length;
    for (int64_t b = offset / BlockSize; b <= (last - 1) / BlockSize; ++b) {
        if (saved[size_t(b)])
            continue;
        saved[size_t(b)] = true;
        if (!uncommitted.empty() && uncommitted.back().first + uncommitted.back().count == b)
            ++uncommitted.back().count;
        else
            uncommitted.push_back({b, 1});
    }
}

void CJournal::Intend(int64_t offset, const uint8_t* bytes, size_t length) {
    if (!active || length == 0 || offset < 0)
        return;
    Cover(offset, int64_t(length));
    for (size_t done = 0; done < length;) {
        size_t n = std::min(length - done, size_t(MaxEntryLength));
        PutEntry(announced, salt, NewBytes, offset + int64_t(done), bytes + done, n);
        done += n;
    }
}

void CJournal::IntendLength(int64_t length) {
    if (!active || length < 0)
        return;
    Cover(length, std::numeric_limits<int64_t>::max());
    PutEntry(announced, salt, NewLength, length, nullptr, 0);
}

bool CJournal::Commit(FileHandle logHandle) {
    if (!active)
        return false;
    creationFailed = false;
    if (uncommitted.empty() && announced.empty())
        return true;
    IFileOps& ops = FileOps();
    bool created = false;
    std::vector<uint8_t> out;
    if (handle == NoFile) {
        // The file it guards, by its identity.
        FileStatus logStatus;
        if (!ops.HandleStatus(logHandle, logStatus))
            return false;
        // Always a new file of our own, made where nothing stands (a link
        // planted at the name is never followed): a journal of an earlier
        // change was put back or set aside at the open.
        errno = 0;
        handle = ops.OpenFile(journalPath.c_str(), FileAccess::CreateNew);
        if (handle == NoFile) {
            creationFailed = true;
            createError = errno;
            return false;
        }
        created = true;
        out.resize(HeadSize);
        std::memcpy(out.data(), JournalMagic, sizeof JournalMagic);
        logfield::Put32(&out[SaltAt], int32_t(salt));
        Put64(&out[LengthAt], originalLength);
        Put64(&out[DeviceAt], int64_t(logStatus.Device));
        Put64(&out[IdAt], int64_t(logStatus.Id));
        logfield::Put32(&out[HeaderLengthAt], int32_t(header.size()));
        if (!header.empty())
            std::memcpy(&out[HeaderAt], header.data(), header.size());
        logfield::Put32(&out[HeadSize - 4], int32_t(CrcUpdate(0, out.data(), HeadSize - 4)));
        end = 0;
    }
    auto write = [&] {
        if (out.empty())
            return true;
        if (ops.WriteAt(handle, out.data(), out.size(), end) != int64_t(out.size()))
            return false;
        end += int64_t(out.size());
        out.clear();
        return true;
    };
    // The original bytes first: an announced write is never on the disk
    // without the bytes it replaces.
    std::vector<uint8_t> bytes;
    for (const Range& range : uncommitted) {
        int64_t offset = range.first * BlockSize;
        int64_t stop = std::min(originalLength, (range.first + range.count) * BlockSize);
        while (offset < stop) {
            size_t length = size_t(std::min<int64_t>(stop - offset, MaxEntryLength));
            if (out.size() + EntryHeadSize + length > size_t(MaxEntryLength) && !write())
                return false;
            bytes.resize(length);
            if (ops.ReadAt(logHandle, bytes.data(), length, offset) != int64_t(length))
                return false;
            PutEntry(out, salt, OriginalBytes, offset, bytes.data(), length);
            offset += int64_t(length);
        }
    }
    if (!write())
        return false;
    if (!announced.empty()) {
        if (ops.WriteAt(handle, announced.data(), announced.size(), end) !=
            int64_t(announced.size()))
            return false;
        end += int64_t(announced.size());
    }
    if (!ops.Flush(handle))
        return false;
    // The journal's name must be on the disk too before the log is touched.
    if (created && !ops.FlushFolder(journalPath.c_str()))
        return false;
    uncommitted.clear();
    announced.clear();
    return true;
}

bool CJournal::Finish() {
    bool gone = true;
    if (active && handle != NoFile) {
        IFileOps& ops = FileOps();
        // A journal that cannot be removed is emptied instead: an empty
        // journal is no journal, and the next open only removes it.
        if (!ops.DeleteFile(journalPath.c_str()))
            gone = ops.Truncate(handle, 0) && ops.Flush(handle);
        ops.CloseFile(handle);
        handle = NoFile;
    }
    active = false;
    saved.clear();
    uncommitted.clear();
    announced.clear();
    return gone;
}

void CJournal::Abandon() {
    if (handle != NoFile)
        FileOps().CloseFile(handle);
    handle = NoFile;
    active = false;
    saved.clear();
    uncommitted.clear();
    announced.clear();
}

RecoveryResult CJournal::Recover(const std::string& logPath, Outcome* outcome) {
    IFileOps& ops = FileOps();
    const std::string journalPath = PathFor(logPath);
    Outcome ignored;
    Outcome& said = outcome ? *outcome : ignored;
    said = Outcome{};
    if (!Exists(logPath))
        return RecoveryResult::NoJournal;
    auto notMatching = [&](FileHandle open, JournalProblem why) {
        if (open != NoFile)
            ops.CloseFile(open);
        said.Why = why;
        said.KeptAs = SetAside(journalPath, &said.RemovedOldest);
        return RecoveryResult::NotMatching;
    };
    // The journal itself, never what a link at its name points to.
    errno = 0;
    FileHandle journal = ops.OpenFile(journalPath.c_str(), FileAccess::ReadOnlyNoFollow);
    if (journal == NoFile) {
        if (errno == ENOENT)
            return Exists(logPath) ? notMatching(NoFile, JournalProblem::Link)
                                   : RecoveryResult::NoJournal;
        if (errno == ELOOP || errno == EMLINK || IsSymbolicLink(journalPath.c_str()))
            return notMatching(NoFile, JournalProblem::Link);
        if (errno == EISDIR || errno == EINVAL)
            return notMatching(NoFile, JournalProblem::NotRegular);
        return RecoveryResult::Failed;
    }
    FileStatus journalStatus;
    int64_t journalSize = 0;
    if (!ops.HandleStatus(journal, journalStatus) || !ops.FileSize(journal, journalSize)) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    // Only a journal that can be ours is looked into: one that anybody but
    // the log's owner (who is the user running) made or could have changed
    // is not.
    if (!journalStatus.IsRegular)
        return notMatching(journal, JournalProblem::NotRegular);
    if (journalStatus.Links > 1)
        return notMatching(journal, JournalProblem::OtherNames);
    if (journalStatus.OthersMayWrite)
        return notMatching(journal, JournalProblem::OthersMayWrite);

    // The log, as it is now.
    errno = 0;
    FileHandle log = ops.OpenFile(logPath.c_str(), FileAccess::ReadOnly);
    FileStatus logStatus;
    if (log == NoFile) {
        if (errno == ENOENT)
            return notMatching(journal, JournalProblem::OtherFile);
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    if (!ops.HandleStatus(log, logStatus)) {
        ops.CloseFile(log);
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    if (!journalStatus.OwnedByUser || logStatus.Owner != journalStatus.Owner) {
        ops.CloseFile(log);
        // The owner's own journal, found by another user: only the owner
        // may put the log back, and the journal stays for that.
        if (journalStatus.Owner == logStatus.Owner) {
            ops.CloseFile(journal);
            said.Why = JournalProblem::NotOwner;
            return RecoveryResult::Failed;
        }
        return notMatching(journal, JournalProblem::NotOwner);
    }
    const int64_t size = logStatus.Size;
    auto refuse = [&](JournalProblem why) {
        ops.CloseFile(log);
        return notMatching(journal, why);
    };
    auto failed = [&] {
        ops.CloseFile(log);
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    };

    uint8_t head[HeadSize];
    int64_t got = ops.ReadAt(journal, head, HeadSize, 0);
    if (got < 0)
        return failed();
    if (got < HeadSize) {
        // Cut off while it was first written (it begins as ours, or is
        // empty): the log was not touched yet.
        if (std::memcmp(head, JournalMagic, std::min<size_t>(size_t(got), sizeof JournalMagic)) ==
            0) {
            ops.CloseFile(log);
            ops.CloseFile(journal);
            ops.DeleteFile(journalPath.c_str());
            return RecoveryResult::NoJournal;
        }
        return refuse(std::memcmp(head, JournalMagic, std::min<size_t>(size_t(got), 15)) == 0
                          ? JournalProblem::OlderKind
                          : JournalProblem::NotOurs);
    }
    if (std::memcmp(head, JournalMagic, sizeof JournalMagic) != 0)
        return refuse(std::memcmp(head, JournalMagic, 15) == 0 ? JournalProblem::OlderKind
                                                               : JournalProblem::NotOurs);
    if (uint32_t(logfield::Get32(&head[HeadSize - 4])) != CrcUpdate(0, head, HeadSize - 4))
        return refuse(JournalProblem::NotOurs);
    // Made for this very file, whatever name it was reached by then or now.
    if (uint64_t(Get64(&head[DeviceAt])) != logStatus.Device ||
        uint64_t(Get64(&head[IdAt])) != logStatus.Id)
        return refuse(JournalProblem::OtherFile);
    const uint32_t salt = uint32_t(logfield::Get32(&head[SaltAt]));
    const int64_t length = Get64(&head[LengthAt]);
    const uint32_t headerLength = uint32_t(logfield::Get32(&head[HeaderLengthAt]));
    const uint8_t* savedHeader = &head[HeaderAt];
    if (length < 0 || headerLength > uint32_t(SavedHeaderSize) || headerLength > length)
        return refuse(JournalProblem::NotOurs);

    // The entries, up to the first one that was not written whole.
    std::vector<SavedPiece> pieces;
    std::vector<int64_t> cuts;
    std::vector<std::pair<int64_t, int64_t>> savedRanges;
    int64_t writesEnd = length;
    std::vector<uint8_t> bytes(MaxEntryLength);
    for (int64_t at = HeadSize;;) {
        uint8_t entry[EntryHeadSize];
        int64_t n0 = ops.ReadAt(journal, entry, EntryHeadSize, at);
        if (n0 < 0)
            return failed(); // not the end of the journal: it cannot be read now
        if (n0 != EntryHeadSize)
            break;
        uint32_t kind = uint32_t(logfield::Get32(entry));
        int64_t offset = Get64(entry + 4);
        uint32_t n = uint32_t(logfield::Get32(entry + 12));
        bool sane = kind == NewLength ? n == 0 && offset >= 0
                                      : (kind == OriginalBytes || kind == NewBytes) && n > 0 &&
                                            n <= uint32_t(MaxEntryLength) && offset >= 0 &&
                                            offset <= std::numeric_limits<int64_t>::max() - n;
        if (!sane || (kind == OriginalBytes && offset > length - int64_t(n)))
            break;
        int64_t read = n ? ops.ReadAt(journal, bytes.data(), n, at + EntryHeadSize) : 0;
        if (read < 0)
            return failed();
        if (read != int64_t(n) ||
            uint32_t(logfield::Get32(entry + 16)) != EntryCrc(salt, entry, bytes.data(), n))
            break;
        if (kind == NewLength)
            cuts.push_back(offset);
        else
            pieces.push_back({kind, offset, n, at + EntryHeadSize});
        if (kind == OriginalBytes)
            savedRanges.emplace_back(offset, offset + int64_t(n));
        if (kind == NewBytes)
            writesEnd = std::max(writesEnd, offset + int64_t(n));
        at += EntryHeadSize + int64_t(n);
    }

    // The log must be in a state the change could have left: the length the
    // log had, one its writes reached, or one it cut to. A log shorter than
    // it was is only made long again by bytes the journal saved.
    bool matches =
        size == length || (size > length && size <= writesEnd) ||
        (size < length &&
         std::any_of(cuts.begin(), cuts.end(), [&](int64_t cut) { return cut <= size; }) &&
         SavedWhole(savedRanges, size, length));
    CByteMarks marks;
    std::vector<uint8_t> actual(MaxEntryLength);
    bool readFailed = false;
    auto mark = [&](int64_t offset, const uint8_t* allowed, size_t n) {
        if (offset >= size)
            return;
        n = size_t(std::min<int64_t>(int64_t(n), size - offset));
        if (ops.ReadAt(log, actual.data(), n, offset) != int64_t(n)) {
            readFailed = true;
            return;
        }
        marks.Mark(offset, allowed, actual.data(), n);
    };
    if (matches)
        mark(0, savedHeader, headerLength);
    for (const SavedPiece& p : pieces) {
        if (!matches || readFailed)
            break;
        if (ops.ReadAt(journal, bytes.data(), p.length, p.at) != int64_t(p.length)) {
            readFailed = true;
            break;
        }
        mark(p.offset, bytes.data(), p.length);
    }
    if (readFailed)
        return failed();
    // Past the old end, only bytes the change wrote.
    matches = matches && marks.AllAllowed() && (size <= length || marks.AllAllowedIn(length, size));
    if (!matches)
        return refuse(JournalProblem::Changed);
    ops.CloseFile(log);

    // A log without write permission is not written, even by a user who could.
    if (!logStatus.Writable) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    log = ops.OpenFile(logPath.c_str(), FileAccess::ReadWriteCreate);
    FileStatus again;
    if (log != NoFile && (!ops.HandleStatus(log, again) || again.Device != logStatus.Device ||
                          again.Id != logStatus.Id)) {
        // Another file took the log's name meanwhile: it is not written.
        ops.CloseFile(log);
        log = NoFile;
    }
    if (log == NoFile) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    // Every block was saved once; the header block as it was at the open.
    bool restored = ops.WriteAt(log, savedHeader, headerLength, 0) == int64_t(headerLength);
    for (auto p = pieces.rbegin(); restored && p != pieces.rend(); ++p) {
        if (p->kind != OriginalBytes)
            continue;
        restored = ops.ReadAt(journal, bytes.data(), p->length, p->at) == int64_t(p->length) &&
                   ops.WriteAt(log, bytes.data(), p->length, p->offset) == int64_t(p->length);
    }
    restored = restored && ops.Truncate(log, length) && ops.Flush(log);
    restored = ops.CloseFile(log) && restored;
    if (!restored) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    // The log is whole again and on the disk; the journal has done its work.
    bool gone = ops.DeleteFile(journalPath.c_str());
    ops.CloseFile(journal);
    if (!gone) {
        FileHandle empty = ops.OpenFile(journalPath.c_str(), FileAccess::ReadWriteNoFollow);
        gone = empty != NoFile && ops.Truncate(empty, 0) && ops.Flush(empty);
        if (empty != NoFile)
            ops.CloseFile(empty);
        if (!gone)
            return RecoveryResult::Failed;
    }
    return RecoveryResult::Restored;
}
