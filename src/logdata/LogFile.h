// SPDX-License-Identifier: GPL-3.0-or-later
// One open log data file: records read and written by number, with the call
// index and the trailing block kept in memory and written back when a changed
// file is closed.
//
// Records move between file and memory in large pieces: reads go through a
// read-ahead window (at most 256 KB, grown while the reading goes on forward),
// writes collect in a write-behind buffer (at most 4096 records) that is
// written out when it is full and at Close. A read sees every record written
// before it, whether it is still in the buffer or not. The file's bytes after
// Close are the same as with one positioned transfer per record.
//
// Our own work log, filled in order by the totalization run, keeps the run
// in the write-behind buffer up to as many records as SortByTime holds in
// memory: the sort that follows puts them in order there, and each record
// reaches the file once, at Close. Otherwise a range that SortByTime puts in
// order in memory stays there as the window until a read outside it. Either
// way the scoring pass, which walks the work log once per band, finds every
// record in memory.
//
// A user's log opened for update is changed only under a rollback journal
// (logdata/Journal.h): before any of its bytes is overwritten or cut, the
// bytes as they were, and the bytes about to be written, are on the disk
// beside it. A write that fails, or a flush, puts the log back as it was at
// the open and leaves this object refusing any further change; Close then
// reports false. Every Open of a user's log first puts back a log that has a
// journal of its own beside it (and says so), or sets a journal that does not
// belong to it aside, leaving the log as it is (and says so). A user's log is
// locked against another KORVANT from Open to Close: shared while it is only
// read, exclusive while it is changed or put back; an open that still finds
// it locked after a short wait says so and fails. The work log is our own
// scratch file, made anew by every run: it is changed without a journal or a
// lock and not flushed.
//
// Only a regular file is opened: a folder, a FIFO or a device at the path is
// refused with a message and never waited for.
//
// How damaged files are taken:
// - A header count that is negative or larger than the records the file holds
//   is cut to the whole records really there. The stored call index and the
//   trailing block cannot be located then: the index is rebuilt from the
//   records and the trailing block is dropped (length 0). The file itself is
//   untouched unless it is changed and closed.
// - A trailing block length above 32768 is cut to 32768. A trailing block that
//   the file holds only in part is read as far as it goes; the rest is zero.
// - A stored index that is missing, of the older form or cut short is rebuilt
//   from the records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/FileOps.h"
#include "common/MsgBox.h"
#include "logdata/FileLock.h"
#include "logdata/Journal.h"
#include "logdata/LogFormat.h"

// The call index of an open file: entry i holds the first 16 bytes of record i's
// callsign. It also keeps the file's trailing block.
class CIndex {
  public:
    // Entries allocated at first, then doubled as needed.
    static constexpr int32_t FirstCapacity = 32768;
    // The index moves between file and memory in pieces of at most this many bytes.
    static constexpr int32_t PieceSize = 1 << 20;

    using RecordReader = std::function<bool(int32_t i, QSOREC& record)>;
    using RecordWriter = std::function<void(int32_t i, const QSOREC& record)>;

    // No entry in use; the storage stays allocated.
    void ResetEntries() { used = 0; }
    void SetEntry(int32_t i, const uint8_t* bytes);
    // The 16 bytes of entry i as text (up to the first zero byte); "" outside
    // the entries in use.
    std::string GetEntry(int32_t i) const;
    // Entry i holds these 16 bytes.
    bool EntryHolds(int32_t i, const uint8_t* bytes) const;
    // Entry i equals call byte for byte (a call of more than 16 bytes never does).
    bool EntryIs(int32_t i, std::string_view call) const;
    // Adds length / 16 whole entries after the last one.
    void AppendEntries(const uint8_t* bytes, int32_t length);
    // Room for entries 0 to n - 1, to be written in place (16 bytes each from
    // the pointer returned) by the one who fills the log, as long as no entry
    // past them is set; TakeEntries then puts them in use.
    uint8_t* EntriesFor(int32_t n);
    // Entries 0 to n - 1 are in use, those past the ones in use written in place.
    void TakeEntries(int32_t n) { used = std::max(used, n); }

    // Reads the stored index and the trailing block; false when the index must
    // be rebuilt (none stored, older form, cut short).
    bool LoadIndex(FileHandle handle, LOGHEAD& head);
    // Builds the index from the records (read with read, one after another up
    // to the first that cannot be read) and renumbers the user mode codes so
    // that the names in use fill the header's mode table from its first entry.
    // Renumbered records are handed to rewrite; without one (a file open
    // read-only) nothing is renumbered and the header's mode table stays, so
    // that it still names the codes the records carry. Returns true when a
    // record was renumbered.
    bool RebuildIndex(LOGHEAD& head, const RecordReader& read, const RecordWriter* rewrite);
    // Writes the index and the trailing block after the records and sets the
    // header's index form to 2. False when something was not written whole.
    bool SaveIndex(FileHandle handle, LOGHEAD& head);
    // The bytes SaveIndex writes, each piece handed to sink with its offset in
    // the file instead (sets the index form to 2 too); false when sink refused one.
    using ByteSink = std::function<bool(const uint8_t* bytes, size_t length, int64_t offset)>;
    bool EmitIndex(LOGHEAD& head, const ByteSink& sink);
    // The trailing block is gone: length 0 in the header, zero bytes in memory.
    void DropTail(LOGHEAD& head);

    // The last LoadIndex could not read the trailing block (an error, not the
    // end of the file).
    bool TailUnread() const { return tailUnread; }
    int32_t Capacity() const { return capacity; }
    int32_t Used() const { return used; }

  private:
    // Room for entries 0 to i: the capacity doubles from FirstCapacity until it holds them.
    void MakeRoom(int32_t i);
    void ReadTail(FileHandle handle, int64_t offset, const LOGHEAD& head);

    int32_t capacity = 0;
    int32_t used = 0;
    // capacity * 16 bytes, of which only the entries in use are written: the
    // system gives the memory of the rest only once it is used.
    std::unique_ptr<uint8_t[]> entries;
    std::vector<uint8_t> tail; // 32768 bytes once allocated
    bool tailUnread = false;
};

// What a file opened for update is to us.
enum class LogKind {
    UserLog, // a station's log: changed only under a rollback journal, flushed at Close
    Scratch, // our own work log: changed straight, never flushed; a missing one
             // is made at once (no other program can be making it)
};

class CLogFile {
  public:
    // The read-ahead window and the write-behind buffer, in records (256 KB
    // and 1 MB). A window small enough to stay in the processor's cache while
    // it is copied in and looked at is filled faster than a larger one.
    static constexpr int32_t WindowRecords = 1024;
    static constexpr int32_t BufferRecords = 4096;
    // SortByTime holds up to this many records in memory (32 MB) and keeps
    // them there; a longer range is put in order in the file, record by record.
    static constexpr int32_t SortRecordsInMemory = 131072;

    // presenter: where this log shows its failures; null, the one the front
    // end installed.
    explicit CLogFile(IMessagePresenter* presenter = nullptr);
    ~CLogFile(); // closes
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Read-only, or for reading and writing (a missing file is then created).
    // Closes whatever was open first. Shows the reason when it fails.
    bool Open(const char* path, bool forUpdate, LogKind kind = LogKind::UserLog);
    // A scratch log of our own made anew, empty: whatever stands at path (a
    // file, a link) is removed and a new file made where nothing stands.
    bool OpenNew(const char* path);
    // Writes back the records still buffered and the header, index and
    // trailing block of a changed file. False when something was not written
    // whole or the file did not close cleanly (the user has seen why). Safe
    // when nothing is open. A file of ours left without records is removed,
    // unless keepEmpty (a work log the user asked to keep).
    bool Close(bool keepEmpty = false);
    // Our own work log, when nobody is to read it again: closes it and removes
    // its file without writing out the records still buffered, the index or
    // the header. False when a write of this open failed (the user has been
    // told). A user's log is closed as Close closes it and kept.
    bool Discard();
    bool IsOpen() const;
    // A write of this open failed (the user has been told).
    bool WriteFailed() const { return reported; }
    int32_t GetCount() const;
    // Record i into record; false and an all-zero record when it cannot be read.
    bool ReadRecord(int32_t i, QSOREC& record);
    // The 256 bytes of record i as ReadRecord would give them, without copying:
    // a view into the read-ahead window or the write-behind buffer that stays
    // valid only until the next call that reads, writes, sorts or closes this
    // file. nullptr when the record cannot be read. For a walk over many
    // records of which only a few are wanted: look first, copy those.
    // Record i when it is in memory already (the window or the write-behind
    // buffer), a view as short-lived as PeekRecord's; nullptr otherwise.
    // Never reads the file.
    const uint8_t* HeldRecord(int32_t i) const {
        if (i < 0 || i >= head.count())
            return nullptr;
        if (i >= windowFirst && i - windowFirst < windowCount)
            return &window[size_t(i - windowFirst) * RecordSize];
        return Buffered(i);
    }
    const uint8_t* PeekRecord(int32_t i) {
        // A walk finds nearly every record in the window: without a call.
        if (i >= windowFirst && i - windowFirst < windowCount && i < head.count())
            return &window[size_t(i - windowFirst) * RecordSize];
        return isOpen ? Locate(i) : nullptr;
    }
    // True when ReadStored may be called on several threads at once: a file
    // open with nothing of it buffered, on the real file access.
    bool MayReadConcurrently() const;
    // Records first to first + n - 1 straight from the file into bytes
    // (n * RecordSize of room), without the window or any buffer: safe on
    // several threads at once while MayReadConcurrently holds and nothing
    // else uses the file. False when not every one of them could be read
    // whole; bytes then hold nothing to rely on.
    bool ReadStored(int32_t first, int32_t n, uint8_t* bytes) const;
    // Record i from record, 0 <= i <= GetCount() (GetCount() appends). The
    // bytes may reach the file only later; a failure then is reported then.
    bool WriteRecord(int32_t i, const QSOREC& record);
    void SetEmpty();
    // The memory of a work log's write-behind buffer, for a fill in order.
    struct FillRoom {
        uint8_t* Bytes = nullptr; // slot k at Bytes + k * RecordSize
        int32_t Records = 0;
        // The call index's entry of slot k at CallEntries + k * IndexEntrySize,
        // for TakePlaced with calls entered.
        uint8_t* CallEntries = nullptr;
    };
    // Our own work log, open and empty, about to be filled in order: the
    // write-behind buffer gets the room a sort holds in memory at once, so
    // that filling it moves nothing (the system gives the memory only as it is
    // used). The room stays where it is until the buffer is forgotten, the
    // sort or the close; an empty room for any other log.
    FillRoom ReserveFillRoom();
    // The fill put records first to first + n - 1 into slots first to
    // first + n - 1 of that room itself: they become this log's next records
    // as if WriteRecord had written each of them, without a copy. False, with
    // nothing changed, unless they are the next records and the room still
    // holds every record written since it was reserved (none went out to the
    // file) with room for these. With callsEntered the fill also put the 16
    // call bytes of each into its index entry (CallEntries) itself.
    bool TakePlaced(int32_t first, int32_t n, bool callsEntered = false);
    // The fill is over: the memory of the write-behind room past the records
    // it holds goes back to the system (a room of large pages is held in
    // whole 2 MB pages, most of the last one unused otherwise). Only a hint;
    // a record written there later takes new memory.
    void GiveBackUnusedRoom();
    // Records a to b into date and time order: the order of a Shell sort with
    // halving gaps over the records' times, records of equal time included.
    // keys, when given, are the QsoTimeKey of records a to b as they stand
    // (the one who filled the log has them already); order, when given,
    // gets where each record of the range came from (order[k] is the place
    // in the range, before the sort, of the record now at a + k).
    void SortByTime(int32_t a, int32_t b, const uint64_t* keys = nullptr,
                    std::vector<int32_t>* order = nullptr);
    // The call index entry i: 16 bytes as text.
    std::string CallAt(int32_t i) const;
    // CallAt(i) == call, without making a text.
    bool CallIs(int32_t i, std::string_view call) const;
    const std::string& GetPath() const;
    bool IsReadOnly() const;
    const LOGHEAD& Head() const;
    // How many records SortByTime may hold in memory (SortRecordsInMemory
    // unless set); a longer range is put in order record by record.
    void SetSortMemory(int32_t records) { sortRecordsInMemory = records; }

  private:
    // The boxes of common/MsgBox.h, shown by this log's presenter: inside
    // CLogFile these stand in for the free functions of the same names.
    void ErrorBox(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void WarningBox(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void ReportUpdateFailure(const char* path) const;

    IMessagePresenter* presenter = nullptr;
    // Room for records, starting at a page boundary. The system copies a
    // piece of the file several times faster into or out of memory whose
    // address is a multiple of 64 bytes (as a record's offset in the file is)
    // than into memory just past an allocator's header. A room as large as a
    // sort's asks for large pages: it is then filled with a few page faults
    // rather than one per 4 KB, which cost more than the copy itself.
    struct PageAlignedDelete {
        size_t alignment; // as allocated
        void operator()(uint8_t* bytes) const;
    };
    using RecordRoom = std::unique_ptr<uint8_t[], PageAlignedDelete>;
    static RecordRoom NewRecordRoom(int32_t records);

    void LoadOrRebuildIndex();
    void EnsureIndex() const;
    // Record i as the file will hold it (the write-behind buffer first).
    bool Fetch(int32_t i, QSOREC& record);
    // Where Fetch finds record i: in the read-ahead window (read into it when
    // needed) or the write-behind buffer. nullptr when it cannot be read.
    const uint8_t* Locate(int32_t i);
    // Records first to first + n - 1 as the file will hold them into bytes,
    // straight from the file with the buffered ones laid over them; a record
    // the file cannot give reads as zeros.
    void ReadRange(int32_t first, int32_t n, uint8_t* bytes);
    // Lays the buffered records among first to first + n - 1 over bytes.
    void OverlayBuffered(int32_t first, int32_t n, uint8_t* bytes) const;
    // Back to a window of WindowRecords after a sort left a larger one.
    void ShrinkWindow();
    // Records a to a + n - 1 into the order from gives (record a + k takes
    // the record now at a + from[k]) through a file of our own beside this
    // one, in large transfers. False, with nothing changed, when that file
    // cannot be made; true when done or failed (failed is then set).
    bool SortThroughCopy(int32_t a, int32_t n, const std::vector<int32_t>& from);
    // Record i into the write-behind buffer and the call index.
    void Put(int32_t i, const QSOREC& record);
    // Entry i of the call index from a record's index bytes.
    void NoteIndexEntry(int32_t i, const uint8_t* entry);
    // The records a sort may hold in memory, and a work log's write-behind
    // buffer at most.
    int32_t SortRoom() const { return std::max(sortRecordsInMemory, BufferRecords); }
    const uint8_t* Buffered(int32_t i) const;
    // Announces the buffered records to the journal (their offsets and bytes).
    void IntendBuffered();
    // The user's log is locked against another KORVANT (shared for a read,
    // exclusive for a change or a rollback) and a journal beside it is put
    // back or set aside. False, with the reason shown, when it cannot be.
    bool LockAndRecover(const char* openPath, bool forUpdate);
    bool OpenLocked(const char* openPath, bool forUpdate);
    void DropBufferedFrom(int32_t count);
    bool FlushBuffer();
    bool WriteBuffered();
    bool SaveChanges();
    // Shows the update failure once per open.
    void Report();
    // A write or flush failed: reports it and puts a journalled log back.
    bool Fail();
    void ForgetBuffers();

    bool isOpen = false;
    bool readOnly = true;
    bool modified = false;
    FileHandle handle = NoFile;
    mutable CIndex index;
    LOGHEAD head;
    std::string path;
    // Records from this number on were appended since the file was opened;
    // only such a record can be an unfinished entry that Close drops.
    int32_t firstAppended = 0;
    LogKind kind = LogKind::UserLog;
    int32_t sortRecordsInMemory = SortRecordsInMemory;
    bool makeNew = false; // the open of OpenNew

    // The file as opened: when its header, index and trailing block would be
    // written back byte for byte as they are, Close writes only the records.
    LOGHEAD openHead;
    int64_t openSize = 0;
    bool indexAsStored = false; // loaded from the file and no entry changed since

    // A file open read-only loads its index at the first CallAt.
    mutable bool indexLoaded = false;
    bool countTrusted = true;
    // This open made the file (it was missing): only then, or for the work
    // log, does a close without records remove it.
    bool createdHere = false;
    // A write or flush failed: the user has been told, and (for a user's log)
    // the file has been put back as it was. Nothing more is changed.
    bool failed = false;
    bool reported = false;

    // Read-ahead window: records windowFirst to windowFirst + windowCount - 1
    // as the file will hold them (a record written since it was read is
    // written into it too). Room for windowCapacity records: WindowRecords,
    // or the range of the last sort held in memory.
    RecordRoom window;
    int32_t windowCapacity = 0;
    int32_t windowFirst = 0;
    int32_t windowCount = 0;
    int32_t readAhead = 0;

    // Write-behind buffer: slots 0 to bufferCount - 1 are in use. While the
    // records were written one after another from bufferFirst, slot k is
    // record bufferFirst + k, and neither bufferNumbers nor bufferSlots is
    // used; otherwise slot k holds record bufferNumbers[k].
    RecordRoom buffer;      // room for bufferRoom records once allocated
    int32_t bufferRoom = 0; // BufferRecords, or SortRoom() for a work log filled in order
    int32_t bufferCount = 0;
    std::vector<int32_t> bufferNumbers;
    std::unordered_map<int32_t, int32_t> bufferSlots;
    bool bufferInOrder = true;
    int32_t bufferFirst = 0;

    CJournal journal;
    // A user's log is locked from Open to Close.
    CFileLock lock;
};
