// SPDX-License-Identifier: GPL-3.0-or-later
// Records between a log data file and memory in large pieces: the read-ahead
// window, the write-behind buffer, and reading and writing records by number
// through them (see LogFile.h).
#include "logdata/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <numeric>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h> // large pages for big record rooms, where the system has them
#endif

#include "logdata/LogFileInternal.h"

namespace {

// The read-ahead window starts this small after a jump (a row of the grid, a
// record found through the call index) and doubles while reading goes on forward.
constexpr int32_t FirstReadAhead = 16;

} // namespace

namespace {
constexpr size_t PageSize = 4096;
constexpr size_t LargePageSize = size_t(2) << 20;
// Rooms from this size on ask for large pages.
constexpr size_t LargeRoom = 2 * LargePageSize;
} // namespace

void CLogFile::PageAlignedDelete::operator()(uint8_t* bytes) const {
    ::operator delete[](bytes, std::align_val_t(alignment));
}

CLogFile::RecordRoom CLogFile::NewRecordRoom(int32_t records) {
    const size_t length = size_t(records) * RecordSize;
    const size_t alignment = length >= LargeRoom ? LargePageSize : PageSize;
    auto* bytes = static_cast<uint8_t*>(::operator new[](length, std::align_val_t(alignment)));
#ifdef MADV_HUGEPAGE
    // Only a hint: where the system gives no large pages, small ones serve.
    if (alignment == LargePageSize)
        madvise(bytes, length - length % PageSize, MADV_HUGEPAGE);
#endif
    return RecordRoom(bytes, PageAlignedDelete{alignment});
}

void CLogFile::ForgetBuffers() {
    bufferCount = 0;
    bufferNumbers.clear();
    bufferSlots.clear();
    bufferInOrder = true;
    bufferFirst = 0;
    // A buffer grown for a sort is given back; one of BufferRecords is kept.
    if (bufferRoom > BufferRecords) {
        buffer.reset();
        bufferRoom = 0;
    }
    windowFirst = windowCount = 0;
    readAhead = 0;
    ShrinkWindow();
}

void CLogFile::ShrinkWindow() {
    if (windowCapacity > WindowRecords) {
        window.reset();
        windowCapacity = 0;
    }
}

const uint8_t* CLogFile::Buffered(int32_t i) const {
    if (bufferCount == 0)
        return nullptr;
    if (bufferInOrder) {
        int64_t k = int64_t(i) - bufferFirst;
        if (k < 0 || k >= bufferCount)
            return nullptr;
        return &buffer[size_t(k) * RecordSize];
    }
    auto found = bufferSlots.find(i);
    return found == bufferSlots.end() ? nullptr : &buffer[size_t(found->second) * RecordSize];
}

const uint8_t* CLogFile::Locate(int32_t i) {
    if (handle == NoFile || i < 0 || i >= head.count())
        return nullptr;
    if (i >= windowFirst && i - windowFirst < windowCount)
        return &window[size_t(i - windowFirst) * RecordSize];
    if (const uint8_t* bytes = Buffered(i))
        return bytes;
    // Reading on forward, at the window's end or a little after it (a walk
    // over one band's records steps over the others): the window grows.
    const int64_t past = int64_t(i) - (int64_t(windowFirst) + windowCount);
    bool onward = windowCount > 0 && past >= 0 && past < readAhead;
    readAhead = onward ? std::min(readAhead * 2, WindowRecords) : FirstReadAhead;
    int32_t n = std::min(readAhead, head.count() - i);
    ShrinkWindow();
    if (!window) {
        window = NewRecordRoom(WindowRecords);
        windowCapacity = WindowRecords;
    }
    int64_t got = FileOps().ReadAt(handle, window.get(), size_t(n) * RecordSize, RecordOffset(i));
    windowFirst = i;
    windowCount = got > 0 ? int32_t(got / RecordSize) : 0;
    if (windowCount == 0)
        return nullptr;
    OverlayBuffered(windowFirst, windowCount, window.get());
    return &window[0];
}

void CLogFile::OverlayBuffered(int32_t first, int32_t n, uint8_t* bytes) const {
    if (bufferCount == 0)
        return;
    if (bufferInOrder) {
        int64_t from = std::max<int64_t>(first, bufferFirst);
        int64_t to = std::min<int64_t>(int64_t(first) + n, int64_t(bufferFirst) + bufferCount);
        if (from < to)
            std::memcpy(bytes + size_t(from - first) * RecordSize,
                        &buffer[size_t(from - bufferFirst) * RecordSize],
                        size_t(to - from) * RecordSize);
        return;
    }
    // A few records (a window read at a jump, as a sort in the file makes
    // them) are looked up one by one; many, by one walk over the buffer.
    if (size_t(n) < bufferNumbers.size() / 4) {
        for (int32_t at = 0; at < n; ++at) {
            auto found = bufferSlots.find(first + at);
            if (found != bufferSlots.end())
                std::memcpy(bytes + size_t(at) * RecordSize,
                            &buffer[size_t(found->second) * RecordSize], RecordSize);
        }
        return;
    }
    for (size_t k = 0; k < bufferNumbers.size(); ++k) {
        int64_t at = int64_t(bufferNumbers[k]) - first;
        if (at >= 0 && at < n)
            std::memcpy(bytes + size_t(at) * RecordSize, &buffer[k * RecordSize], RecordSize);
    }
}

void CLogFile::ReadRange(int32_t first, int32_t n, uint8_t* bytes) {
    const size_t length = size_t(n) * RecordSize;
    size_t done = 0;
    bool readError = false;
    while (done < length) {
        int64_t got = FileOps().ReadAt(handle, bytes + done, length - done,
                                       RecordOffset(first) + int64_t(done));
        readError = got < 0;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    // Only whole records count, as for a read through the window.
    done -= done % RecordSize;
    std::memset(bytes + done, 0, length - done);
    OverlayBuffered(first, n, bytes);
    // Records the file could not give would be put back as zeros: the
    // change fails instead (a user's log is put back as it was).
    if (readError && !failed)
        Fail();
}

bool CLogFile::MayReadConcurrently() const {
    return isOpen && handle != NoFile && bufferCount == 0 && RealFileOpsInstalled();
}

bool CLogFile::ReadStored(int32_t first, int32_t n, uint8_t* bytes) const {
    if (first < 0 || n < 0 || int64_t(first) + n > head.count())
        return false;
    const size_t length = size_t(n) * RecordSize;
    size_t done = 0;
    while (done < length) {
        int64_t got = FileOps().ReadAt(handle, bytes + done, length - done,
                                       RecordOffset(first) + int64_t(done));
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool CLogFile::Fetch(int32_t i, QSOREC& record) {
    const uint8_t* bytes = Locate(i);
    if (!bytes) {
        record.raw.fill(0);
        return false;
    }
    std::memcpy(record.raw.data(), bytes, RecordSize);
    return true;
}

bool CLogFile::ReadRecord(int32_t i, QSOREC& record) {
    if (isOpen && Fetch(i, record))
        return true;
    record.raw.fill(0);
    return false;
}

void CLogFile::Put(int32_t i, const QSOREC& record) {
    uint8_t* slot = const_cast<uint8_t*>(Buffered(i));
    if (!slot) {
        if (!buffer) {
            buffer = NewRecordRoom(BufferRecords);
            bufferRoom = BufferRecords;
        }
        int32_t k = bufferCount;
        const bool continues = bufferInOrder && int64_t(i) == int64_t(bufferFirst) + k;
        // A long run written in order goes out whole before the order breaks:
        // only a buffer of BufferRecords is searched by record number.
        if (k > BufferRecords && !continues && !FlushBuffer() && failed)
            return;
        k = bufferCount;
        if (k >= (bufferInOrder ? bufferRoom : BufferRecords)) {
            if (continues && k < SortRoom() && kind == LogKind::Scratch) {
                // Our own work log, filled in order: the run stays in memory
                // for the sort that follows, which then writes nothing twice.
                RecordRoom room = NewRecordRoom(SortRoom());
                std::memcpy(room.get(), buffer.get(), size_t(k) * RecordSize);
                buffer = std::move(room);
                bufferRoom = SortRoom();
            } else if (!FlushBuffer() && failed) {
                return;
            }
        }
        k = bufferCount;
        if (k == 0) {
            bufferInOrder = true;
            bufferFirst = i;
        } else if (bufferInOrder && int64_t(i) != int64_t(bufferFirst) + k) {
            // Written out of order: find the slots by record number from now on.
            bufferNumbers.resize(size_t(k));
            std::iota(bufferNumbers.begin(), bufferNumbers.end(), bufferFirst);
            bufferSlots.clear();
            bufferSlots.reserve(size_t(BufferRecords) * 2);
            for (int32_t s = 0; s < k; ++s)
                bufferSlots.emplace(bufferNumbers[size_t(s)], s);
            bufferInOrder = false;
        }
        if (!bufferInOrder) {
            bufferNumbers.push_back(i);
            bufferSlots.emplace(i, k);
        }
        ++bufferCount;
        slot = &buffer[size_t(k) * RecordSize];
    }
    std::memcpy(slot, record.raw.data(), RecordSize);
    if (i >= windowFirst && i - windowFirst < windowCount)
        std::memcpy(&window[size_t(i - windowFirst) * RecordSize], record.raw.data(), RecordSize);
    NoteIndexEntry(i, record.indexEntry());
}

CLogFile::FillRoom CLogFile::ReserveFillRoom() {
    if (!isOpen || readOnly || failed || kind != LogKind::Scratch || head.count() != 0 ||
        bufferCount != 0)
        return {};
    if (bufferRoom < SortRoom()) {
        buffer = NewRecordRoom(SortRoom());
        bufferRoom = SortRoom();
    }
    return {buffer.get(), bufferRoom, index.EntriesFor(bufferRoom)};
}

bool CLogFile::TakePlaced(int32_t first, int32_t n, bool callsEntered) {
    if (!isOpen || readOnly || failed || kind != LogKind::Scratch || n < 0 ||
        first != head.count() || !bufferInOrder || int64_t(first) + n > bufferRoom)
        return false;
    // Every record so far still in the room, from its first slot.
    if (bufferCount != first || (bufferCount != 0 && bufferFirst != 0))
        return false;
    if (n == 0)
        return true;
    bufferFirst = 0;
    bufferCount += n;
    if (callsEntered) {
        // Past the entries in use: none of them is the one the file stores.
        indexAsStored = false;
        index.TakeEntries(first + n);
    } else {
        for (int32_t i = first; i < first + n; ++i)
            NoteIndexEntry(i, &buffer[size_t(i) * RecordSize + QSOREC::CallAt]);
    }
    modified = true;
    head.setCount(first + n);
    return true;
}

void CLogFile::GiveBackUnusedRoom() {
#if defined(MADV_DONTNEED)
    if (!buffer || bufferRoom <= BufferRecords)
        return;
    // Slots 0 to bufferCount - 1 are in use; the whole pages after
    // them, inside the room (which starts at a page boundary), are not.
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.get());
    const uintptr_t from =
        (start + size_t(bufferCount) * RecordSize + PageSize - 1) & ~uintptr_t(PageSize - 1);
    const uintptr_t to = (start + size_t(bufferRoom) * RecordSize) & ~uintptr_t(PageSize - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#endif
}

void CLogFile::NoteIndexEntry(int32_t i, const uint8_t* entry) {
    if (indexAsStored && !index.EntryHolds(i, entry))
        indexAsStored = false;
    index.SetEntry(i, entry);
}

void CLogFile::IntendBuffered() {
    if (bufferCount == 0)
        return;
    if (bufferInOrder) {
        journal.Intend(RecordOffset(bufferFirst), buffer.get(),
                       size_t(bufferCount) * size_t(RecordSize));
        return;
    }
    for (size_t k = 0; k < bufferNumbers.size(); ++k)
        journal.Intend(RecordOffset(bufferNumbers[k]), &buffer[k * RecordSize], RecordSize);
}

void CLogFile::DropBufferedFrom(int32_t count) {
    if (bufferCount == 0)
        return;
    if (bufferInOrder) {
        int64_t keep = std::max<int64_t>(0, int64_t(count) - bufferFirst);
        if (keep < bufferCount)
            bufferCount = int32_t(keep);
        return;
    }
    // Move the records kept to the front, in order of their slots.
    size_t kept = 0;
    for (size_t k = 0; k < bufferNumbers.size(); ++k) {
        if (bufferNumbers[k] >= count)
            continue;
        if (kept != k)
            std::memcpy(&buffer[kept * RecordSize], &buffer[k * RecordSize], RecordSize);
        bufferNumbers[kept++] = bufferNumbers[k];
    }
    bufferNumbers.resize(kept);
    bufferCount = int32_t(kept);
    bufferSlots.clear();
    for (size_t k = 0; k < kept; ++k)
        bufferSlots.emplace(bufferNumbers[k], int32_t(k));
}

bool CLogFile::FlushBuffer() {
    if (bufferCount == 0)
        return true;
    if (journal.Active()) {
        IntendBuffered();
        if (!journal.Commit(handle))
            return Fail();
    }
    if (!WriteBuffered())
        return Fail();
    return true;
}

bool CLogFile::WriteBuffered() {
    IFileOps& ops = FileOps();
    const size_t n = size_t(bufferCount);
    bool written = true;
    if (n == 0) {
    } else if (bufferInOrder) {
        size_t length = n * RecordSize;
        written =
            ops.WriteAt(handle, buffer.get(), length, RecordOffset(bufferFirst)) == int64_t(length);
    } else {
        // In record order, each run of neighbouring records in one transfer.
        std::vector<int32_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            return bufferNumbers[size_t(x)] < bufferNumbers[size_t(y)];
        });
        std::vector<uint8_t> run;
        for (size_t k = 0; written && k < n;) {
            size_t e = k + 1;
            while (e < n &&
                   bufferNumbers[size_t(order[e])] == bufferNumbers[size_t(order[e - 1])] + 1)
                ++e;
            run.resize((e - k) * RecordSize);
            for (size_t m = k; m < e; ++m)
                std::memcpy(&run[(m - k) * RecordSize], &buffer[size_t(order[m]) * RecordSize],
                            RecordSize);
            written =
                ops.WriteAt(handle, run.data(), run.size(),
                            RecordOffset(bufferNumbers[size_t(order[k])])) == int64_t(run.size());
            k = e;
        }
    }
    // The window already holds these records; after a failed write the file
    // may hold anything there.
    if (!written)
        windowCount = 0;
    bufferCount = 0;
    bufferNumbers.clear();
    bufferSlots.clear();
    bufferInOrder = true;
    return written;
}

bool CLogFile::WriteRecord(int32_t i, const QSOREC& record) {
    if (!isOpen || readOnly || failed)
        return false;
    int32_t count = head.count();
    // Records are written in place or appended; a position outside that
    // cannot be reached.
    if (i < 0 || i > count || i == std::numeric_limits<int32_t>::max()) {
        ReportUpdateFailure(path.c_str());
        return false;
    }
    Put(i, record);
    if (failed)
        return false;
    modified = true;
    if (i >= count)
        head.setCount(i + 1);
    return true;
}
