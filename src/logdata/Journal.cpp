#include "logdata/Journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>

#include "logdata/LogFormat.h"

namespace {

// The journal of this form ends its magic with the byte 2; the older form,
// which named no state of the log, with a zero byte.
constexpr uint8_t JournalMagic[16] = {'K', 'O', 'R', 'V', 'A', 'N', 'T', ' ',
                                      'J', 'O', 'U', 'R', 'N', 'A', 'L', 2};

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

// Gives the journal a name of its own beside it ("<journal>.1", ".2", ...):
// it is kept for the user, never removed. The name given, or "" when it
// could not be renamed.
std::string SetAside(const std::string& journalPath) {
    IFileOps& ops = FileOps();
    for (int n = 1; n < 1000; ++n) {
        std::string name = journalPath + "." + std::to_string(n);
        FileStatus status;
        if (ops.StatFile(name.c_str(), status))
            continue;
        if (ops.RenameFile(journalPath.c_str(), name.c_str())) {
            ops.FlushFolder(name.c_str());
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return "";
}

} // namespace

CJournal::~CJournal() {
    Abandon();
}

std::string CJournal::PathFor(const std::string& logPath) {
    return logPath + "-journal";
}

bool CJournal::Exists(const std::string& logPath) {
    FileStatus status;
    return FileOps().StatFile(PathFor(logPath).c_str(), status);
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
        errno = 0;
        handle = ops.OpenFile(journalPath.c_str(), FileAccess::ReadWriteCreate);
        if (handle == NoFile) {
            creationFailed = true;
            createError = errno;
            return false;
        }
        // A journal of an earlier change was put back or set aside already.
        if (!ops.Truncate(handle, 0))
            return false;
        created = true;
        out.resize(HeadSize);
        std::memcpy(out.data(), JournalMagic, sizeof JournalMagic);
        logfield::Put32(&out[16], int32_t(salt));
        Put64(&out[20], originalLength);
        logfield::Put32(&out[28], int32_t(header.size()));
        if (!header.empty())
            std::memcpy(&out[32], header.data(), header.size());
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

RecoveryResult CJournal::Recover(const std::string& logPath, std::string* keptAs) {
    IFileOps& ops = FileOps();
    const std::string journalPath = PathFor(logPath);
    if (keptAs)
        keptAs->clear();
    FileStatus journalStatus;
    if (!ops.StatFile(journalPath.c_str(), journalStatus))
        return RecoveryResult::NoJournal;
    auto notMatching = [&](FileHandle open) {
        if (open != NoFile)
            ops.CloseFile(open);
        std::string name = SetAside(journalPath);
        if (keptAs)
            *keptAs = name;
        return RecoveryResult::NotMatching;
    };
    if (!journalStatus.IsRegular)
        return notMatching(NoFile);
    FileHandle journal = ops.OpenFile(journalPath.c_str(), FileAccess::ReadOnly);
    int64_t journalSize = 0;
    if (journal == NoFile || !ops.FileSize(journal, journalSize)) {
        if (journal != NoFile)
            ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }

    uint8_t head[HeadSize];
    int64_t got = ops.ReadAt(journal, head, HeadSize, 0);
    if (got < 0) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    if (got < HeadSize) {
        // Cut off while it was first written (it begins as ours, or is
        // empty): the log was not touched yet.
        if (std::memcmp(head, JournalMagic, std::min<size_t>(size_t(got), sizeof JournalMagic)) ==
            0) {
            ops.CloseFile(journal);
            ops.DeleteFile(journalPath.c_str());
            return RecoveryResult::NoJournal;
        }
        return notMatching(journal);
    }
    if (std::memcmp(head, JournalMagic, sizeof JournalMagic) != 0 ||
        uint32_t(logfield::Get32(&head[HeadSize - 4])) != CrcUpdate(0, head, HeadSize - 4))
        return notMatching(journal);
    const uint32_t salt = uint32_t(logfield::Get32(&head[16]));
    const int64_t length = Get64(&head[20]);
    const uint32_t headerLength = uint32_t(logfield::Get32(&head[28]));
    if (length < 0 || headerLength > uint32_t(SavedHeaderSize) || headerLength > length)
        return notMatching(journal);

    // The entries, up to the first one that was not written whole.
    std::vector<SavedPiece> pieces;
    std::vector<int64_t> cuts;
    int64_t writesEnd = length;
    std::vector<uint8_t> bytes(MaxEntryLength);
    for (int64_t at = HeadSize;;) {
        uint8_t entry[EntryHeadSize];
        int64_t n0 = ops.ReadAt(journal, entry, EntryHeadSize, at);
        if (n0 < 0) {
            // Not the end of the journal: it cannot be read now.
            ops.CloseFile(journal);
            return RecoveryResult::Failed;
        }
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
        int64_t got = n ? ops.ReadAt(journal, bytes.data(), n, at + EntryHeadSize) : 0;
        if (got < 0) {
            ops.CloseFile(journal);
            return RecoveryResult::Failed;
        }
        if (got != int64_t(n) ||
            uint32_t(logfield::Get32(entry + 16)) != EntryCrc(salt, entry, bytes.data(), n))
            break;
        if (kind == NewLength)
            cuts.push_back(offset);
        else
            pieces.push_back({kind, offset, n, at + EntryHeadSize});
        if (kind == NewBytes)
            writesEnd = std::max(writesEnd, offset + int64_t(n));
        at += EntryHeadSize + int64_t(n);
    }

    // The log must be in a state the change could have left.
    FileStatus logStatus;
    if (!ops.StatFile(logPath.c_str(), logStatus) || !logStatus.IsRegular)
        return notMatching(journal);
    FileHandle log = ops.OpenFile(logPath.c_str(), FileAccess::ReadOnly);
    int64_t size = 0;
    if (log == NoFile || !ops.FileSize(log, size)) {
        if (log != NoFile)
            ops.CloseFile(log);
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    bool matches = size == length || (size > length && size <= writesEnd) ||
                   (size < length && std::any_of(cuts.begin(), cuts.end(),
                                                 [&](int64_t cut) { return cut <= size; }));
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
        mark(0, &head[32], headerLength);
    for (const SavedPiece& p : pieces) {
        if (!matches || readFailed)
            break;
        if (ops.ReadAt(journal, bytes.data(), p.length, p.at) != int64_t(p.length)) {
            readFailed = true;
            break;
        }
        mark(p.offset, bytes.data(), p.length);
    }
    if (readFailed) {
        ops.CloseFile(log);
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    // Past the old end, only bytes the change wrote.
    matches = matches && marks.AllAllowed() && (size <= length || marks.AllAllowedIn(length, size));
    ops.CloseFile(log);
    if (!matches)
        return notMatching(journal);

    // A log without write permission is not written, even by a user who could.
    if (!logStatus.Writable) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    log = ops.OpenFile(logPath.c_str(), FileAccess::ReadWriteCreate);
    if (log == NoFile) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    // Every block was saved once; the header block as it was at the open.
    bool restored = ops.WriteAt(log, &head[32], headerLength, 0) == int64_t(headerLength);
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
        FileHandle again = ops.OpenFile(journalPath.c_str(), FileAccess::ReadWriteCreate);
        gone = again != NoFile && ops.Truncate(again, 0) && ops.Flush(again);
        if (again != NoFile)
            ops.CloseFile(again);
        if (!gone)
            return RecoveryResult::Failed;
    }
    return RecoveryResult::Restored;
}
