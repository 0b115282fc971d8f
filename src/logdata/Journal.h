// The rollback journal of a user's log opened for update.
//
// Before any byte of the log is overwritten or cut, the bytes as they were at
// the open are copied into "<log>-journal" beside it, together with the log's
// length at the open, and the journal is put on the disk. Only then is the log
// changed. When the changed log is on the disk, the journal is removed: that
// is the moment the change is made. A journal found beside a log means a
// change was cut short (a failure, a crash, a power loss): the next open puts
// the saved bytes back and cuts the log to its old length, which gives the
// log exactly as it was, and then removes the journal.
//
// The journal file: a 32-byte head, then entries, each the original bytes of
// one piece of the log.
//   head:  16 bytes "KORVANT JOURNAL" and a zero byte; u32 salt; i64 length of
//          the log at the open; u32 checksum of the 28 bytes before it
//   entry: i64 offset in the log; u32 length (1 to 1 MB); u32 checksum of the
//          salt, the offset, the length and the bytes; then the bytes
// Integers are little-endian. A head or entry whose checksum does not match
// ends the journal: it was being written when the writer stopped, and no byte
// of the log it covers had been changed yet. A journal without a whole head
// is no journal at all: nothing of the log was touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logdata/FileOps.h"

enum class RecoveryResult {
    NoJournal, // no journal beside the log (a stale or empty one was removed)
    Restored,  // the log was put back as it was and the journal removed
    Failed,    // the log could not be put back; the journal stays for a later open
};

class CJournal {
  public:
    // Bytes of the log are saved in blocks of this size, each at most once.
    static constexpr int BlockSize = 256;
    // The largest piece of the log in one entry.
    static constexpr int MaxEntryLength = 1 << 20;
    static constexpr int HeadSize = 32;
    static constexpr int EntryHeadSize = 16;

    CJournal() = default;
    ~CJournal();
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;

    static std::string PathFor(const std::string& logPath);

    // Guards the log at logPath, originalLength bytes long now. Nothing is
    // written until the first Commit.
    void Begin(const std::string& logPath, int64_t originalLength);
    bool Active() const { return active; }
    // Bytes [offset, offset + length) of the log are about to be overwritten
    // or cut. Bytes beyond the original length need no saving: the rollback
    // cuts them off.
    void Cover(int64_t offset, int64_t length);
    // Saves the original bytes of everything covered since the last commit
    // (read from the log through logHandle, which still holds them) and puts
    // the journal on the disk. False on any failure: the covered bytes must
    // not be changed then.
    bool Commit(FileHandle logHandle);
    // The changed log is on the disk: removes the journal. False when the
    // journal is still there and still whole (the next open would undo the change).
    bool Finish();
    // Closes the journal file and forgets it, leaving it on the disk (for a
    // rollback through Recover).
    void Abandon();

    // Puts the log at logPath back from the journal beside it, if there is
    // one. A journal beside a missing log is removed.
    static RecoveryResult Recover(const std::string& logPath);

  private:
    struct Range {
        int64_t first, count; // blocks
    };

    bool active = false;
    std::string logPath, journalPath;
    int64_t originalLength = 0;
    uint32_t salt = 0;
    FileHandle handle = NoFile;
    int64_t end = 0;         // length of the journal file written so far
    std::vector<bool> saved; // block saved already
    std::vector<Range> uncommitted;
    bool growing = false; // a change reaches past the original length
};
