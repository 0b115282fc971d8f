#include "logdata/Journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "logdata/LogFormat.h"

namespace {

constexpr char JournalMagic[16] = "KORVANT JOURNAL";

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

// The checksum of an entry: its salt, offset, length and bytes.
uint32_t EntryCrc(uint32_t salt, const uint8_t* head12, const uint8_t* bytes, size_t length) {
    uint8_t s[4];
    logfield::Put32(s, int32_t(salt));
    uint32_t crc = CrcUpdate(0, s, 4);
    crc = CrcUpdate(crc, head12, 12);
    return CrcUpdate(crc, bytes, length);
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
    int64_t offset;
    uint32_t length;
    int64_t at; // where its bytes lie in the journal
};

} // namespace

CJournal::~CJournal() {
    Abandon();
}

std::string CJournal::PathFor(const std::string& logPath) {
    return logPath + "-journal";
}

void CJournal::Begin(const std::string& path, int64_t length) {
    Abandon();
    active = true;
    logPath = path;
    journalPath = PathFor(path);
    originalLength = std::max<int64_t>(length, 0);
    salt = NewSalt(this);
    end = 0;
    growing = false;
    saved.assign(size_t((originalLength + BlockSize - 1) / BlockSize), false);
    uncommitted.clear();
}

void CJournal::Cover(int64_t offset, int64_t length) {
    if (!active || length <= 0)
        return;
    // Bytes written past the old end need no saving, but the journal must be
    // there to cut them off again.
    if (length > originalLength - offset)
        growing = true;
    if (offset >= originalLength)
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

bool CJournal::Commit(FileHandle logHandle) {
    if (!active)
        return false;
    if (uncommitted.empty() && (!growing || handle != NoFile))
        return true;
    IFileOps& ops = FileOps();
    bool created = false;
    std::vector<uint8_t> out;
    if (handle == NoFile) {
        handle = ops.OpenFile(journalPath.c_str(), FileAccess::ReadWriteCreate);
        if (handle == NoFile)
            return false;
        // A journal left from an earlier open was rolled back already.
        if (!ops.Truncate(handle, 0))
            return false;
        created = true;
        out.resize(HeadSize);
        std::memcpy(out.data(), JournalMagic, sizeof JournalMagic);
        logfield::Put32(&out[16], int32_t(salt));
        Put64(&out[20], originalLength);
        logfield::Put32(&out[28], int32_t(CrcUpdate(0, out.data(), 28)));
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
    for (const Range& range : uncommitted) {
        int64_t offset = range.first * BlockSize;
        int64_t stop = std::min(originalLength, (range.first + range.count) * BlockSize);
        while (offset < stop) {
            size_t length = size_t(std::min<int64_t>(stop - offset, MaxEntryLength));
            if (out.size() + EntryHeadSize + length > size_t(MaxEntryLength) && !write())
                return false;
            size_t at = out.size();
            out.resize(at + EntryHeadSize + length);
            uint8_t* head = &out[at];
            Put64(head, offset);
            logfield::Put32(head + 8, int32_t(length));
            if (ops.ReadAt(logHandle, head + EntryHeadSize, length, offset) != int64_t(length))
                return false;
            logfield::Put32(head + 12, int32_t(EntryCrc(salt, head, head + EntryHeadSize, length)));
            offset += int64_t(length);
        }
    }
    if (!write() || !ops.Flush(handle))
        return false;
    // The journal's name must be on the disk too before the log is touched.
    if (created && !ops.FlushFolder(journalPath.c_str()))
        return false;
    uncommitted.clear();
    growing = false;
    return true;
}

bool CJournal::Finish() {
    bool gone = true;
    if (active && handle != NoFile) {
        IFileOps& ops = FileOps();
        // A journal that cannot be removed is emptied instead: without a head
        // it is no journal, and the next open only removes it.
        if (!ops.DeleteFile(journalPath.c_str()))
            gone = ops.Truncate(handle, 0) && ops.Flush(handle);
        ops.CloseFile(handle);
        handle = NoFile;
    }
    active = false;
    saved.clear();
    uncommitted.clear();
    return gone;
}

void CJournal::Abandon() {
    if (handle != NoFile)
        FileOps().CloseFile(handle);
    handle = NoFile;
    active = false;
    saved.clear();
    uncommitted.clear();
}

RecoveryResult CJournal::Recover(const std::string& logPath) {
    IFileOps& ops = FileOps();
    const std::string journalPath = PathFor(logPath);
    FileStatus status;
    if (!ops.StatFile(journalPath.c_str(), status))
        return RecoveryResult::NoJournal;
    if (!ops.StatFile(logPath.c_str(), status)) {
        // The log it guarded is gone: nothing to put back.
        ops.DeleteFile(journalPath.c_str());
        return RecoveryResult::NoJournal;
    }
    // A log without write permission is not written, even by a user who could.
    if (!status.Writable)
        return RecoveryResult::Failed;
    FileHandle journal = ops.OpenFile(journalPath.c_str(), FileAccess::ReadOnly);
    if (journal == NoFile)
        return RecoveryResult::Failed;

    uint8_t head[HeadSize];
    int64_t length = -1;
    uint32_t salt = 0;
    if (ops.ReadAt(journal, head, HeadSize, 0) == HeadSize &&
        std::memcmp(head, JournalMagic, sizeof JournalMagic) == 0 &&
        uint32_t(logfield::Get32(&head[28])) == CrcUpdate(0, head, 28)) {
        salt = uint32_t(logfield::Get32(&head[16]));
        length = Get64(&head[20]);
    }
    if (length < 0) {
        // Stopped before its head was on the disk: the log was never touched.
        ops.CloseFile(journal);
        ops.DeleteFile(journalPath.c_str());
        return RecoveryResult::NoJournal;
    }

    // The saved pieces, up to the first one that was not written whole.
    std::vector<SavedPiece> pieces;
    std::vector<uint8_t> bytes(MaxEntryLength);
    for (int64_t at = HeadSize;;) {
        uint8_t entry[EntryHeadSize];
        if (ops.ReadAt(journal, entry, EntryHeadSize, at) != EntryHeadSize)
            break;
        int64_t offset = Get64(entry);
        uint32_t n = uint32_t(logfield::Get32(entry + 8));
        if (n == 0 || n > uint32_t(MaxEntryLength) || offset < 0 || offset > length - int64_t(n))
            break;
        if (ops.ReadAt(journal, bytes.data(), n, at + EntryHeadSize) != int64_t(n) ||
            uint32_t(logfield::Get32(entry + 12)) != EntryCrc(salt, entry, bytes.data(), n))
            break;
        pieces.push_back({offset, n, at + EntryHeadSize});
        at += EntryHeadSize + int64_t(n);
    }

    FileHandle log = ops.OpenFile(logPath.c_str(), FileAccess::ReadWriteCreate);
    if (log == NoFile) {
        ops.CloseFile(journal);
        return RecoveryResult::Failed;
    }
    // Latest first: a piece saved twice ends with the bytes it had at the open.
    bool restored = true;
    for (auto p = pieces.rbegin(); restored && p != pieces.rend(); ++p)
        restored = ops.ReadAt(journal, bytes.data(), p->length, p->at) == int64_t(p->length) &&
                   ops.WriteAt(log, bytes.data(), p->length, p->offset) == int64_t(p->length);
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
