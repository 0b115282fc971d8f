// SPDX-License-Identifier: GPL-3.0-or-later
// The rollback journal of a user's log opened for update.
//
// Before any byte of the log is overwritten or cut, the bytes as they were at
// the open are copied into "<log>-journal" beside it, and so are the bytes
// about to be written there and the length the log is about to be cut to; the
// journal is put on the disk, and only then is the log changed. When the
// changed log is on the disk, the journal is removed: that is the moment the
// change is made.
//
// A journal found beside a log means a change was cut short (a failure, a
// crash, a power loss), or that something else happened to the log since.
// The journal names the state it was made for: the log's length and header
// block at the open, the original bytes of every piece the change covered,
// and every write and cut the change was about to make. It is put back only
// when the log is still in a state that the change could have left: every
// covered byte holds its original byte or a byte the change wrote there, the
// header block is the original one or one the change wrote, and the length is
// the original one or one the change's writes and cuts reach. Then the saved
// bytes are put back and the log is cut to its old length. A journal that
// does not match (the logging program appended QSOs after the change was cut
// short, a journal of an older kind, a file that is no journal of ours) is
// never replayed and never removed: it is renamed aside ("<log>-journal.1",
// ".2", ...) and the log is left as it is.
//
// A journal is trusted only when it can be ours: a regular file (not a link,
// not a file with other names), owned by the log's owner and by the user who
// runs, writable by nobody else, made for this very file (its device and file
// number, not its path) in the state it is in. A replay puts the log back to
// the length it had at the journal's start, never longer, and it may only
// grow the log again by bytes the journal saved. Anything else is set aside.
// At most MaxKept journals are kept aside: when that many lie there, the
// oldest goes to make room for the newest (the caller says so).
//
// A log reached through a symbolic link has its journal beside the file the
// link names, so that every path to it finds the same journal.
//
// The journal file: a head, then entries.
//   head:  16 bytes "KORVANT JOURNAL" and the byte 3; u32 salt; i64 length
//          of the log at the open; u64 device and u64 file number of the
//          log; u32 length of the saved header block (at most 256); the
//          header block's first 256 bytes (zeros past its length); u32
//          checksum of everything before it
//   entry: u32 kind; i64 offset (for a cut: the new length); u32 length (0
//          for a cut, otherwise 1 to 1 MB); u32 checksum of the salt, the 16
//          bytes before it and the bytes; then the bytes
//          kinds: 1 = original bytes of the log, 2 = bytes about to be
//          written, 3 = the log is about to be cut to the offset
// Integers are little-endian. Entries are written in groups, each on the disk
// before the log is touched by what it announces; an entry whose checksum does
// not match ends the journal: it was being written when the writer stopped,
// and the log had not been touched by it yet. A journal shorter than its head
// that begins as ours was cut off while it was first written: nothing of the
// log was touched, and it is removed.
//
// The caller holds the log's exclusive lock for any change and any Recover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/FileOps.h"

// Why a journal was set aside.
enum class JournalProblem {
    None,
    Link,           // a symbolic link stands at the journal's name
    NotRegular,     // a folder, FIFO or device stands there
    OtherNames,     // the file has other names (hard links)
    NotOwner,       // not owned by the log's owner and the user who runs
    OthersMayWrite, // group or others may write it
    OlderKind,      // a journal of an older KORVANT, which named no file
    NotOurs,        // no journal of KORVANT's (or damaged in its head)
    OtherFile,      // made for another file (or the log is missing)
    Changed,        // the log is in no state the change could have left
};

enum class RecoveryResult {
    NoJournal,   // no journal beside the log (one cut off while first written was removed)
    Restored,    // the log was put back as it was and the journal removed
    Failed,      // the log could not be put back; the journal stays for a later open
    NotMatching, // the journal does not belong to the log as it is: the log was not
                 // touched; the journal was renamed aside (keptAs), or could not be
                 // (keptAs empty) and still has its name
};

class CJournal {
  public:
    // Bytes of the log are saved in blocks of this size, each at most once.
    static constexpr int BlockSize = 256;
    // The largest piece of the log in one entry.
    static constexpr int MaxEntryLength = 1 << 20;
    // The header block saved in the head.
    static constexpr int SavedHeaderSize = 256;
    static constexpr int HeadSize = 16 + 4 + 8 + 8 + 8 + 4 + SavedHeaderSize + 4;
    // Journals kept aside beside one log at most.
    static constexpr int MaxKept = 10;
    static constexpr int EntryHeadSize = 20;

    CJournal() = default;
    ~CJournal();
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;

    static std::string PathFor(const std::string& logPath);

    // Guards the log at logPath, originalLength bytes long now, whose header
    // block is header (at most SavedHeaderSize bytes are kept). Nothing is
    // written until the first Commit.
    void Begin(const std::string& logPath, int64_t originalLength, const uint8_t* header,
               size_t headerLength);
    bool Active() const { return active; }
    // Bytes [offset, offset + length) of the log are about to be overwritten
    // or cut. Bytes beyond the original length need no saving: the rollback
    // cuts them off.
    void Cover(int64_t offset, int64_t length);
    // The change is about to write these bytes at offset (covers them too).
    void Intend(int64_t offset, const uint8_t* bytes, size_t length);
    // The change is about to cut the log to length (covers all after it).
    void IntendLength(int64_t length);
    // Saves the original bytes of everything covered since the last commit
    // (read from the log through logHandle, which still holds them) and the
    // announced writes and cuts, and puts the journal on the disk. False on
    // any failure: the log must not be changed then.
    bool Commit(FileHandle logHandle);
    // The last Commit failed because the journal file could not be made;
    // CreateError is the system's error number then (EEXIST: something
    // took the journal's name).
    bool CreationFailed() const { return creationFailed; }
    int CreateError() const { return createError; }
    // The changed log is on the disk: removes the journal. False when the
    // journal is still there and still whole (the next open would undo the change).
    bool Finish();
    // Closes the journal file and forgets it, leaving it on the disk (for a
    // rollback through Recover).
    void Abandon();

    // Whether anything (a journal, a link) stands at the journal's name beside
    // the log at logPath.
    static bool Exists(const std::string& logPath);
    // What Recover did besides its result.
    struct Outcome {
        std::string KeptAs; // the name a journal set aside was given ("" when none
                            // or when it could not be renamed)
        JournalProblem Why = JournalProblem::None; // why it was set aside
        std::string RemovedOldest;                 // the oldest kept journal, removed to make room
    };
    // Puts the log at logPath back from the journal beside it when the
    // journal can be trusted and the log is in a state it was made for;
    // otherwise sets the journal aside. A journal beside a missing log
    // matches nothing.
    static RecoveryResult Recover(const std::string& logPath, Outcome* outcome = nullptr);

  private:
    struct Range {
        int64_t first, count; // blocks
    };

    bool active = false;
    std::string logPath, journalPath;
    int64_t originalLength = 0;
    std::vector<uint8_t> header;
    uint32_t salt = 0;
    FileHandle handle = NoFile;
    int64_t end = 0;         // length of the journal file written so far
    std::vector<bool> saved; // block saved already
    std::vector<Range> uncommitted;
    std::vector<uint8_t> announced; // entries of writes and cuts, not yet committed
    bool creationFailed = false;
    int createError = 0;
};
