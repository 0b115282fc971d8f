// SPDX-License-Identifier: GPL-3.0-or-later
// The call index of a log data file (16 bytes per record, kept in memory and
// written back at Close) and the trailing block after it: CIndex, and
// CLogFile's questions to it.
#include "logdata/LogFile.h"

#include <cstring>
#include <limits>

#include "common/WaitCursor.h"
#include "logdata/LogFileInternal.h"

namespace {

constexpr int32_t EntriesPerPiece = CIndex::PieceSize / IndexEntrySize;

} // namespace

void CIndex::MakeRoom(int32_t i) {
    if (i >= capacity) {
        int64_t grown = capacity ? capacity : FirstCapacity;
        while (grown <= i)
            grown *= 2;
        grown = std::min<int64_t>(grown, std::numeric_limits<int32_t>::max());
        auto room = std::make_unique_for_overwrite<uint8_t[]>(size_t(grown) * IndexEntrySize);
        if (used > 0)
            std::memcpy(room.get(), entries.get(), size_t(used) * IndexEntrySize);
        entries = std::move(room);
        capacity = int32_t(grown);
    }
}

void CIndex::SetEntry(int32_t i, const uint8_t* bytes) {
    if (i < 0)
        return;
    MakeRoom(i);
    // Entries skipped over are empty.
    if (i > used)
        std::memset(&entries[size_t(used) * IndexEntrySize], 0, size_t(i - used) * IndexEntrySize);
    std::memcpy(&entries[size_t(i) * IndexEntrySize], bytes, IndexEntrySize);
    if (i >= used)
        used = i + 1;
}

std::string CIndex::GetEntry(int32_t i) const {
    if (i < 0 || i >= used)
        return {};
    return std::string(logfield::GetText(&entries[size_t(i) * IndexEntrySize], IndexEntrySize));
}

bool CIndex::EntryHolds(int32_t i, const uint8_t* bytes) const {
    return i >= 0 && i < used &&
           std::memcmp(&entries[size_t(i) * IndexEntrySize], bytes, IndexEntrySize) == 0;
}

bool CIndex::EntryIs(int32_t i, std::string_view call) const {
    if (i < 0 || i >= used)
        return false;
    return logfield::GetText(&entries[size_t(i) * IndexEntrySize], IndexEntrySize) == call;
}

uint8_t* CIndex::EntriesFor(int32_t n) {
    if (n > 0)
        MakeRoom(n - 1);
    return entries.get();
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
    // A block the file holds only in part is read as far as it goes; one
    // that cannot be read is not known, and a change would lose it.
    tailUnread = got < 0;
    if (got < 0)
        got = 0;
    // Whatever the file does not hold is zero, never the block of an earlier file.
    std::fill(tail.begin() + got, tail.end(), uint8_t(0));
}

void CIndex::DropTail(LOGHEAD& head) {
    tailUnread = false;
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
        // The entries are read straight into their place, room for all of
        // them taken at once.
        if (count > 0)
            MakeRoom(count - 1);
        int64_t remaining = int64_t(IndexEntrySize) * count;
        while (remaining > 0) {
            size_t length = size_t(std::min<int64_t>(remaining, PieceSize));
            int64_t got =
                FileOps().ReadAt(handle, &entries[size_t(used) * IndexEntrySize], length, at);
            if (got > 0) {
                // Whole entries only; the bytes of a part of one stay unused.
                used += int32_t(got / IndexEntrySize);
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
    // The trailing block lies after the whole index, however much of the
    // index could be read.
    if (head.indexForm() == 2)
        at = RecordOffset(count) + int64_t(IndexEntrySize) * count;
    ReadTail(handle, at, head);
    return loaded;
}

bool CIndex::RebuildIndex(LOGHEAD& head, const RecordReader& read, const RecordWriter* rewrite) {
    CWaitCursor wait;
    ResetEntries();
    LOGHEAD names; // only its mode table is used: the names in use, without gaps
    bool rewrote = false;
    const int32_t count = head.count();
    QSOREC record;
    for (int32_t i = 0; i < count; ++i) {
        if (!read(i, record))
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
            (*rewrite)(i, record);
            rewrote = true;
        }
    }
    if (rewrite)
        std::memcpy(&head.raw[LOGHEAD::ModeNamesAt], &names.raw[LOGHEAD::ModeNamesAt],
                    size_t(UserModeCount) * UserModeNameSize);
    head.setIndexForm(2);
    return rewrote;
}

bool CIndex::EmitIndex(LOGHEAD& head, const ByteSink& sink) {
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
        if (!sink(bytes, length, at))
            return false;
        at += int64_t(length);
    }
    size_t tailLength = std::min<size_t>(head.tailLength(), MaxTailLength);
    if (tailLength) {
        if (tail.empty())
            tail.assign(MaxTailLength, 0);
        if (!sink(tail.data(), tailLength, at))
            return false;
    }
    return true;
}

bool CIndex::SaveIndex(FileHandle handle, LOGHEAD& head) {
    return EmitIndex(head, [handle](const uint8_t* bytes, size_t length, int64_t offset) {
        return FileOps().WriteAt(handle, bytes, length, offset) == int64_t(length);
    });
}

std::string CLogFile::CallAt(int32_t i) const {
    EnsureIndex();
    return index.GetEntry(i);
}

bool CLogFile::CallIs(int32_t i, std::string_view call) const {
    EnsureIndex();
    return index.EntryIs(i, call);
}
