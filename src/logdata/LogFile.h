// One open log data file: records read and written one at a time by number,
// straight in the file, with the call index and the trailing block kept in
// memory and written back when a changed file is closed.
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

#include <cstdint>
#include <string>
#include <vector>

#include "logdata/FileOps.h"
#include "logdata/LogFormat.h"

// The call index of an open file: entry i holds the first 16 bytes of record i's
// callsign. It also keeps the file's trailing block.
class CIndex {
public:
    // Entries allocated at first, then doubled as needed.
    static constexpr int32_t FirstCapacity = 32768;
    // The index moves between file and memory in pieces of at most this many bytes.
    static constexpr int32_t PieceSize = 32768;

    // No entry in use; the storage stays allocated.
    void ResetEntries() { used = 0; }
    void SetEntry(int32_t i, const uint8_t* bytes);
    // The 16 bytes of entry i as text (up to the first zero byte); "" outside
    // the entries in use.
    std::string GetEntry(int32_t i) const;
    // Adds length / 16 whole entries after the last one.
    void AppendEntries(const uint8_t* bytes, int32_t length);

    // Reads the stored index and the trailing block; false when the index must
    // be rebuilt (none stored, older form, cut short).
    bool LoadIndex(FileHandle handle, LOGHEAD& head);
    // Builds the index from the records and renumbers the user mode codes so
    // that the names in use fill the header's mode table from its first entry.
    // Records are rewritten only when rewrite is set (a file open for update);
    // otherwise the header's mode table stays as it is, so that it still names
    // the codes the records carry. Returns true when a record was rewritten.
    bool RebuildIndex(FileHandle handle, LOGHEAD& head, bool rewrite);
    // Writes the index and the trailing block after the records and sets the
    // header's index form to 2. False when something was not written whole.
    bool SaveIndex(FileHandle handle, LOGHEAD& head);
    // The trailing block is gone: length 0 in the header, zero bytes in memory.
    void DropTail(LOGHEAD& head);

    int32_t Capacity() const { return capacity; }
    int32_t Used() const { return used; }

private:
    void ReadTail(FileHandle handle, int64_t offset, const LOGHEAD& head);

    int32_t capacity = 0;
    int32_t used = 0;
    std::vector<uint8_t> entries; // capacity * 16 bytes
    std::vector<uint8_t> tail;    // 32768 bytes once allocated
};

class CLogFile {
public:
    CLogFile();
    ~CLogFile(); // closes
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Read-only, or for reading and writing (a missing file is then created).
    // Closes whatever was open first. Shows the reason when it fails.
    bool Open(const char* path, bool forUpdate);
    // Writes back the header, index and trailing block of a changed file.
    // False when the header was not written whole or the file did not close
    // cleanly (the user has seen why). Safe when nothing is open.
    bool Close();
    bool IsOpen() const;
    int32_t GetCount() const;
    // Record i into record; false and an all-zero record when it cannot be read.
    bool ReadRecord(int32_t i, QSOREC& record);
    // Record i from record, 0 <= i <= GetCount() (GetCount() appends).
    bool WriteRecord(int32_t i, const QSOREC& record);
    void SetEmpty();
    // Records a to b into date and time order, in the file.
    void SortByTime(int32_t a, int32_t b);
    // The call index entry i: 16 bytes as text.
    std::string CallAt(int32_t i) const;
    const std::string& GetPath() const;
    bool IsReadOnly() const;
    const LOGHEAD& Head() const;

private:
    bool isOpen = false;
    bool readOnly = true;
    bool modified = false;
    FileHandle handle = NoFile;
    CIndex index;
    LOGHEAD head;
    std::string path;
    // Records from this number on were appended since the file was opened;
    // only such a record can be an unfinished entry that Close drops.
    int32_t firstAppended = 0;
};
