#include "logdata/LogFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/MsgBox.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "settings/Settings.h"

namespace {

// A missing file may be in the middle of being made by the logging program:
// give it this long before opening it.
constexpr int MissingFileWait = 1000;

constexpr int32_t EntriesPerPiece = CIndex::PieceSize / IndexEntrySize;

int64_t RecordOffset(int64_t i) { return HeaderBlockSize + int64_t(RecordSize) * i; }

} // namespace

// ---------------------------------------------------------------------------
// CIndex

void CIndex::SetEntry(int32_t i, const uint8_t* bytes) {
    if (i < 0)
        return;
    if (i >= capacity) {
        int64_t grown = capacity ? capacity : FirstCapacity;
        while (grown <= i)
            grown *= 2;
        grown = std::min<int64_t>(grown, std::numeric_limits<int32_t>::max());
        entries.resize(size_t(grown) * IndexEntrySize);
        capacity = int32_t(grown);
    }
    std::memcpy(&entries[size_t(i) * IndexEntrySize], bytes, IndexEntrySize);
    if (i >= used)
        used = i + 1;
}

std::string CIndex::GetEntry(int32_t i) const {
    if (i < 0 || i >= used)
        return {};
    return std::string(logfield::GetText(&entries[size_t(i) * IndexEntrySize], IndexEntrySize));
}

void CIndex::AppendEntries(const uint8_t* bytes, int32_t length) {
    for (int32_t k = 0; k + IndexEntrySize <= length; k += IndexEntrySize)
        SetEntry(used, bytes + k);
}

void CIndex::ReadTail(FileHandle handle, int64_t offset, const LOGHEAD& head) {
    if (tail.empty())
        tail.assign(MaxTailLength, 0);
    size_t length = std::min<size_t>(head.tailLength(), MaxTailLength);
    int64_t got = length ? FileOps().ReadAt(handle, tail.data(), length, offset) : 0;
    if (got < 0)
        got = 0;
    // Whatever the file does not hold is zero, never the block of an earlier file.
    std::fill(tail.begin() + got, tail.end(), uint8_t(0));
}

void CIndex::DropTail(LOGHEAD& head) {
    head.setTailLength(0);
    tail.assign(MaxTailLength, 0);
}

bool CIndex::LoadIndex(FileHandle handle, LOGHEAD& head) {
    CWaitCursor wait;
    ResetEntries();
    const int32_t count = head.count();
    int64_t at = RecordOffset(count);
    bool loaded = false;
    if (head.indexForm() == 2) {
        loaded = true;
        std::vector<uint8_t> piece(PieceSize);
        int64_t remaining = int64_t(IndexEntrySize) * count;
        while (remaining > 0) {
            size_t length = size_t(std::min<int64_t>(remaining, PieceSize));
            int64_t got = FileOps().ReadAt(handle, piece.data(), length, at);
            if (got > 0) {
                AppendEntries(piece.data(), int32_t(got));
                at += got;
            }
            if (got != int64_t(length)) {
                loaded = false;
                break;
            }
            remaining -= int64_t(length);
        }
    } else if (head.indexForm() != 0) {
        // The older two-byte index is of no use here: step over it.
        at += 2 * int64_t(count);
    }
    ReadTail(handle, at, head);
    return loaded;
}

bool CIndex::RebuildIndex(FileHandle handle, LOGHEAD& head, bool rewrite) {
    CWaitCursor wait;
    ResetEntries();
    LOGHEAD names; // only its mode table is used: the names in use, without gaps
    bool rewrote = false;
    const int32_t count = head.count();
    QSOREC record;
    for (int32_t i = 0; i < count; ++i) {
        int64_t at = RecordOffset(i);
        if (FileOps().ReadAt(handle, record.raw.data(), RecordSize, at) != RecordSize)
            break;
        SetEntry(i, record.indexEntry());
        int code = record.mode();
        if (!rewrite || code < FirstUserMode || code >= FirstUserMode + UserModeCount)
            continue;
        int k = code - FirstUserMode;
        std::string_view name = head.modeName(k);
        // A code whose entry is empty names no mode; giving it a slot would
        // make it name whatever mode later fills that slot.
        if (name.empty())
            continue;
        int j = 0;
        while (j < UserModeCount && !names.modeName(j).empty() && names.modeName(j) != name)
            ++j;
        if (j == UserModeCount)
            continue; // every slot taken by other names: the record stays as it is
        if (names.modeName(j).empty())
            names.setModeName(j, name);
        if (j != k) {
            record.setMode(uint8_t(FirstUserMode + j));
            if (FileOps().WriteAt(handle, record.raw.data(), RecordSize, at) == RecordSize)
                rewrote = true;
        }
    }
    if (rewrite)
        std::memcpy(&head.raw[LOGHEAD::ModeNamesAt], &names.raw[LOGHEAD::ModeNamesAt],
                    size_t(UserModeCount) * UserModeNameSize);
    head.setIndexForm(2);
    return rewrote;
}

bool CIndex::SaveIndex(FileHandle handle, LOGHEAD& head) {
    CWaitCursor wait;
    const int32_t count = head.count();
    int64_t at = RecordOffset(count);
    head.setIndexForm(2);
    std::vector<uint8_t> piece;
    for (int32_t first = 0; first < count; first += EntriesPerPiece) {
        int32_t n = std::min(EntriesPerPiece, count - first);
        size_t length = size_t(n) * IndexEntrySize;
        const uint8_t* bytes;
        if (first + n <= used) {
            bytes = &entries[size_t(first) * IndexEntrySize];
        } else {
            // Entries never set (records that could not be read) are stored as zeros.
            piece.assign(length, 0);
            int32_t have = std::max(0, std::min(n, used - first));
            if (have)
                std::memcpy(piece.data(), &entries[size_t(first) * IndexEntrySize],
                            size_t(have) * IndexEntrySize);
            bytes = piece.data();
        }
        if (FileOps().WriteAt(handle, bytes, length, at) != int64_t(length))
            return false;
        at += int64_t(length);
    }
    size_t tailLength = std::min<size_t>(head.tailLength(), MaxTailLength);
    if (tailLength) {
        if (tail.empty())
            tail.assign(MaxTailLength, 0);
        if (FileOps().WriteAt(handle, tail.data(), tailLength, at) != int64_t(tailLength))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// CLogFile

CLogFile::CLogFile() = default;

CLogFile::~CLogFile() { Close(); }

bool CLogFile::Open(const char* openPath, bool forUpdate) {
    Close();
    readOnly = !forUpdate;
    modified = false;
    IFileOps& ops = FileOps();

    bool existed = FileExists(openPath);
    if (!existed)
        ops.Pause(MissingFileWait);
    // A file without write permission is not updated, even by a user who could.
    if (forUpdate && existed && IsReadOnlyFile(openPath)) {
        ErrorBox("'%s' is read-only.", openPath);
        return false;
    }
    handle = ops.OpenFile(openPath, readOnly ? FileAccess::ReadOnly : FileAccess::ReadWriteCreate);
    if (handle == NoFile) {
        if (existed && IsReadOnlyFile(openPath))
            ErrorBox("'%s' is read-only.", openPath);
        else
            ErrorBox("Cannot open '%s'.", openPath);
        return false;
    }
    auto fail = [&](const char* message) {
        ops.CloseFile(handle);
        handle = NoFile;
        ErrorBox(message, openPath);
        return false;
    };

    if (ops.ReadAt(handle, head.raw.data(), HeaderSize, 0) == HeaderSize) {
        if (!head.HasMagic())
            return fail("'%s' is not a correct format.");
        int64_t size = 0;
        if (!ops.FileSize(handle, size))
            return fail("Cannot open '%s'.");
        if (head.tailLength() > MaxTailLength)
            head.setTailLength(MaxTailLength);
        // Never trust the count beyond the whole records the file holds.
        int64_t fit = size > HeaderBlockSize ? (size - HeaderBlockSize) / RecordSize : 0;
        int32_t stored = head.count();
        bool rewrote;
        if (stored < 0 || stored > fit) {
            head.setCount(stored < 0 ? 0 : int32_t(fit));
            index.DropTail(head);
            rewrote = index.RebuildIndex(handle, head, !readOnly);
        } else if (index.LoadIndex(handle, head)) {
            rewrote = false;
        } else {
            rewrote = index.RebuildIndex(handle, head, !readOnly);
        }
        // Records renumbered in the file need the new mode table in the header.
        if (rewrote)
            modified = true;
    } else {
        if (existed)
            return fail("'%s' is not a correct format.");
        if (readOnly)
            return fail("Cannot open '%s'.");
        head.InitNew();
        if (ops.WriteAt(handle, head.raw.data(), HeaderSize, 0) != HeaderSize)
            return fail("Cannot open '%s'.");
        index.ResetEntries();
    }

    isOpen = true;
    path = openPath;
    firstAppended = head.count();
    FolderOf(LogFolder, openPath);
    return true;
}

bool CLogFile::Close() {
    bool result = true;
    if (isOpen) {
        IFileOps& ops = FileOps();
        if (modified && !readOnly) {
            // A last record without date or time is an entry left unfinished:
            // only one appended since the open can be that; an old one is a
            // real QSO (a QSO at midnight has time 0).
            int32_t count = head.count();
            if (count > 0 && count - 1 >= firstAppended) {
                QSOREC last;
                ReadRecord(count - 1, last);
                if (last.date() == 0 || last.time() == 0)
                    head.setCount(--count);
            }
            ops.Truncate(handle, RecordOffset(count));
            index.SaveIndex(handle, head);
            if (ops.WriteAt(handle, head.raw.data(), HeaderSize, 0) != HeaderSize) {
                ReportUpdateFailure(path.c_str());
                result = false;
            }
            if (!ops.Flush(handle) && result) {
                ReportUpdateFailure(path.c_str());
                result = false;
            }
        }
        if (!ops.CloseFile(handle) && result) {
            ReportUpdateFailure(path.c_str());
            result = false;
        }
        handle = NoFile;
        if (head.count() == 0 && !readOnly)
            ops.DeleteFile(path.c_str());
        isOpen = false;
    }
    modified = false;
    index.ResetEntries();
    return result;
}

bool CLogFile::IsOpen() const { return isOpen; }

int32_t CLogFile::GetCount() const { return head.count(); }

bool CLogFile::ReadRecord(int32_t i, QSOREC& record) {
    if (isOpen && i >= 0 && i < head.count() &&
        FileOps().ReadAt(handle, record.raw.data(), RecordSize, RecordOffset(i)) == RecordSize)
        return true;
    record.raw.fill(0);
    return false;
}

bool CLogFile::WriteRecord(int32_t i, const QSOREC& record) {
    if (!isOpen || readOnly)
        return false;
    int32_t count = head.count();
    // Records are written in place or appended; a position outside that
    // cannot be reached.
    if (i < 0 || i > count || i == std::numeric_limits<int32_t>::max()) {
        ReportUpdateFailure(path.c_str());
        return false;
    }
    if (FileOps().WriteAt(handle, record.raw.data(), RecordSize, RecordOffset(i)) != RecordSize) {
        ReportUpdateFailure(path.c_str());
        // A failed append may have left part of a record over the index:
        // Close cuts it off and writes the index and trailing block again.
        modified = true;
        return false;
    }
    modified = true;
    if (i >= count)
        head.setCount(i + 1);
    index.SetEntry(i, record.indexEntry());
    return true;
}

void CLogFile::SetEmpty() {
    head.setCount(0);
    modified = true;
    // Whatever is written from now on is new.
    firstAppended = 0;
}

void CLogFile::SortByTime(int32_t a, int32_t b) {
    CWaitCursor wait;
    // A Shell sort in the file with two record buffers: halving gaps, and an
    // exchange only when the earlier record is later in time, so records of
    // the same time are never exchanged with each other directly.
    int32_t count = head.count();
    if (b >= count)
        b = count - 1;
    if (a < 0)
        a = 0;
    if (a != b) {
        int32_t n = b - a + 1;
        QSOREC first, second;
        for (int32_t g = n / 2; g > 0; g /= 2) {
            for (int32_t i = g; i <= b - a; ++i) {
                for (int32_t j = i - g; j >= 0; j -= g) {
                    ReadRecord(a + j, first);
                    ReadRecord(a + j + g, second);
                    if (CompareQsoTime(first, second) <= 0)
                        break;
                    WriteRecord(a + j + g, first);
                    WriteRecord(a + j, second);
                }
            }
        }
    }
    modified = true;
}

std::string CLogFile::CallAt(int32_t i) const { return index.GetEntry(i); }

const std::string& CLogFile::GetPath() const { return path; }

bool CLogFile::IsReadOnly() const { return readOnly; }

const LOGHEAD& CLogFile::Head() const { return head; }
