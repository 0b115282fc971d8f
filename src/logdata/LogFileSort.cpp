// SPDX-License-Identifier: GPL-3.0-or-later
// SortByTime: a range of records put in time order, in memory when it fits,
// otherwise through a copy of our own beside the log (see LogFile.h).
#include "logdata/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <numeric>

#include "common/Platform.h"
#include "common/WaitCursor.h"
#include "logdata/LogFileInternal.h"

bool CLogFile::SortThroughCopy(int32_t a, int32_t n, const std::vector<int32_t>& from) {
    IFileOps& ops = FileOps();
    // The file holds every record first; a buffer grown for an earlier run is
    // given back before the room of the sort is taken.
    if (!FlushBuffer())
        return true;
    if (bufferRoom > BufferRecords) {
        buffer.reset();
        bufferRoom = 0;
    }
    // The copy is made anew: whatever a stopped run left at its name is
    // removed, and the new file is made only where nothing stands (never
    // through a link).
    const std::string copyPath = path + ".~sort";
    FileHandle copy = NoFile;
    for (int attempt = 0; attempt < ScratchCreateAttempts && copy == NoFile; ++attempt) {
        ops.DeleteFile(copyPath.c_str());
        errno = 0;
        copy = ops.OpenFile(copyPath.c_str(), FileAccess::CreateNew);
        if (copy == NoFile && errno != EEXIST)
            break;
    }
    if (copy == NoFile)
        return false;
    // Where each record goes.
    std::vector<int32_t> to(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        to[size_t(from[size_t(k)])] = k;
    // The copy is written a room of records at a time, in order: for each
    // room the range is read through once, in windows, and the records whose
    // places lie in the room are put there.
    const int32_t room = std::max(sortRecordsInMemory, WindowRecords);
    RecordRoom held = NewRecordRoom(room);
    ShrinkWindow();
    if (!window) {
        window = NewRecordRoom(WindowRecords);
        windowCapacity = WindowRecords;
    }
    windowCount = 0;
    bool ok = true;
    for (int32_t first = 0; ok && first < n; first += room) {
        const int32_t count = std::min(room, n - first);
        for (int32_t s = 0; s < n; s += WindowRecords) {
            const int32_t got = std::min(WindowRecords, n - s);
            ReadRange(a + s, got, window.get());
            for (int32_t k = 0; k < got; ++k) {
                const int32_t place = to[size_t(s + k)] - first;
                if (place >= 0 && place < count)
                    std::memcpy(&held[size_t(place) * RecordSize], &window[size_t(k) * RecordSize],
                                RecordSize);
            }
        }
        const size_t length = size_t(count) * RecordSize;
        ok = ops.WriteAt(copy, held.get(), length, int64_t(first) * RecordSize) == int64_t(length);
    }
    // Then back into the range, a room at a time; the call index learns of
    // the records that moved.
    for (int32_t first = 0; ok && first < n; first += room) {
        const int32_t count = std::min(room, n - first);
        const size_t length = size_t(count) * RecordSize;
        ok = ops.ReadAt(copy, held.get(), length, int64_t(first) * RecordSize) == int64_t(length) &&
             ops.WriteAt(handle, held.get(), length, RecordOffset(a + first)) == int64_t(length);
        for (int32_t k = 0; ok && k < count; ++k)
            if (from[size_t(first + k)] != first + k)
                NoteIndexEntry(a + first + k, &held[size_t(k) * RecordSize + QSOREC::CallAt]);
    }
    const int saved = errno;
    ops.CloseFile(copy);
    ops.DeleteFile(copyPath.c_str());
    if (!ok) {
        errno = saved;
        Fail();
    }
    return true;
}

void CLogFile::SortByTime(int32_t a, int32_t b, const uint64_t* keys, std::vector<int32_t>* order) {
    CWaitCursor wait;
    if (order)
        order->clear();
    int32_t count = head.count();
    if (b >= count)
        b = count - 1;
    if (a < 0)
        a = 0;
    if (a < b && isOpen && !readOnly && !failed) {
        // A Shell sort with halving gaps over the records' times in memory,
        // exchanging only when the earlier record is later in time: records
        // of the same time end in the order these gaps give them.
        const int32_t n = b - a + 1;
        struct Item {
            uint64_t key;
            int32_t from;
        };
        std::vector<Item> items(static_cast<size_t>(n));
        // The records of the range are put in order in memory where they are
        // there already (a work log just filled, still in the write-behind
        // buffer) or fit (read once, in one piece, into a room).
        const bool inBuffer = bufferInOrder && bufferCount != 0 && a >= bufferFirst &&
                              int64_t(b) < int64_t(bufferFirst) + bufferCount;
        RecordRoom records;
        uint8_t* held = nullptr;
        if (inBuffer) {
            held = &buffer[size_t(a - bufferFirst) * RecordSize];
        } else if (n <= sortRecordsInMemory) {
            // One large room at a time: a buffer grown for an earlier run
            // goes out to the file first.
            if (bufferRoom > BufferRecords && FlushBuffer()) {
                buffer.reset();
                bufferRoom = 0;
            }
            // Room for a whole window too, for when the range is small.
            records = NewRecordRoom(std::max(n, WindowRecords));
            ReadRange(a, n, records.get());
            held = records.get();
        }
        QSOREC record;
        bool ordered = true;
        for (int32_t k = 0; k < n; ++k) {
            uint64_t key;
            if (keys) {
                key = keys[k];
            } else if (held) {
                key = QsoTimeKey(&held[size_t(k) * RecordSize]);
            } else if (Fetch(a + k, record)) {
                key = QsoTimeKey(record);
            } else {
                // A record that cannot be read would be sorted as zeros.
                if (!failed)
                    Fail();
                return;
            }
            items[size_t(k)] = {key, k};
            if (k > 0 && items[size_t(k - 1)].key > items[size_t(k)].key)
                ordered = false;
        }
        // Records already in order make no exchange at any gap. Otherwise the
        // range falls into blocks at every place where no record before it is
        // later than a record after it. The sort never exchanges two records
        // across such a place (it exchanges only when the earlier one is
        // strictly later, and every record before the place stays at most as
        // late as every one after it), and a record being moved down stops
        // there. So each block is sorted on its own, with the same gaps and the
        // same steps at each gap, and ends exactly as the whole sort leaves it:
        // a log that is nearly in order is sorted in time proportional to the
        // records out of place, not to the whole log at every gap.
        if (!ordered) {
            std::vector<uint64_t> latestAfter(static_cast<size_t>(n));
            uint64_t least = std::numeric_limits<uint64_t>::max();
            for (int32_t k = n - 1; k >= 0; --k) {
                latestAfter[size_t(k)] = least; // the earliest time after record k
                least = std::min(least, items[size_t(k)].key);
            }
            uint64_t latest = 0;
            for (int32_t s = 0, k = 0; k < n; ++k) {
                latest = std::max(latest, items[size_t(k)].key);
                if (latest > latestAfter[size_t(k)])
                    continue;
                // Records s to k are a block.
                const int32_t length = k - s + 1;
                // A block of one record (most of a log nearly in order) is
                // in its place already.
                for (int32_t g = length > 1 ? n / 2 : 0; g > 0; g /= 2) {
                    if (g >= length)
                        continue;
                    for (int32_t i = s + g; i <= k; ++i) {
                        for (int32_t j = i - g; j >= s; j -= g) {
                            if (items[size_t(j)].key <= items[size_t(j + g)].key)
                                break;
                            std::swap(items[size_t(j)], items[size_t(j + g)]);
                        }
                    }
                }
                s = k + 1;
            }
        }
        std::vector<int32_t> from(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k)
            from[size_t(k)] = items[size_t(k)].from;
        items = {};
        if (order)
            *order = from;
        if (held) {
            // The records are put in order in memory along the cycles of the order.
            std::vector<int32_t> pending = from;
            QSOREC first;
            for (int32_t s = 0; s < n; ++s) {
                if (pending[size_t(s)] == s)
                    continue;
                std::memcpy(first.raw.data(), &held[size_t(s) * RecordSize], RecordSize);
                for (int32_t k = s;;) {
                    int32_t source = pending[size_t(k)];
                    pending[size_t(k)] = k;
                    uint8_t* place = &held[size_t(k) * RecordSize];
                    if (source == s) {
                        std::memcpy(place, first.raw.data(), RecordSize);
                        break;
                    }
                    std::memcpy(place, &held[size_t(source) * RecordSize], RecordSize);
                    k = source;
                }
            }
        }
        if (inBuffer) {
            // In place in the buffer, to be written once: only the call index
            // and the window learn of the records that moved.
            for (int32_t k = 0; k < n; ++k)
                if (from[size_t(k)] != k)
                    NoteIndexEntry(a + k, &held[size_t(k) * RecordSize + QSOREC::CallAt]);
            if (windowCount > 0 && int64_t(windowFirst) + windowCount > a && windowFirst <= b)
                windowCount = 0;
        } else if (held) {
            // The sorted range becomes the window before the writes, which
            // then keep it as the file will hold it; each record that moved
            // is written once, to its place.
            window = std::move(records);
            windowCapacity = std::max(n, WindowRecords);
            windowFirst = a;
            windowCount = n;
            readAhead = WindowRecords;
            for (int32_t k = 0; k < n && !failed; ++k) {
                if (from[size_t(k)] == k)
                    continue;
                std::memcpy(record.raw.data(), &window[size_t(k) * RecordSize], RecordSize);
                Put(a + k, record);
            }
        } else if (kind == LogKind::Scratch && SortThroughCopy(a, n, from)) {
            // Our own work log: put in order through a copy of our own.
        } else {
            // Too many to hold: along each cycle of the order, the record
            // whose place is taken is read before it is overwritten, so each
            // record that moves is still read once and written once.
            QSOREC first;
            for (int32_t s = 0; s < n && !failed; ++s) {
                if (from[size_t(s)] == s)
                    continue;
                // A record that cannot be read would be written as zeros.
                if (!Fetch(a + s, first)) {
                    Fail();
                    break;
                }
                for (int32_t k = s; !failed;) {
                    int32_t source = from[size_t(k)];
                    from[size_t(k)] = k;
                    if (source == s) {
                        Put(a + k, first);
                        break;
                    }
                    if (!Fetch(a + source, record)) {
                        Fail();
                        break;
                    }
                    Put(a + k, record);
                    k = source;
                }
            }
        }
    }
    modified = true;
}
