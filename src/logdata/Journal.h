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
// The journal file: a head, then entries.
//   head:  16 bytes "KORVANT JOURNAL" and the byte 2; u32 salt; i64 length
//          of the log at the open; u32 length of the saved header block (at
//          most 256); the header block's first 256 bytes (zeros past its
//          length); u32 checksum of everything before it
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

#include "logdata/FileOps.h"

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
    static constexpr int HeadSize = 16 + 4 + 8 + 4 + SavedHeaderSize + 4;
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
    // CreateError is the system's error number then.
    bool CreationFailed() const { return creationFailed; }
    int CreateError() const { return createError; }
    // The changed log is on the disk: removes the journal. False when the
    // journal is still there and still whole (the next open would undo the change).
    bool Finish();
    // Closes the journal file and forgets it, leaving it on the disk (for a
    // rollback through Recover).
    void Abandon();

    // Whether a journal file lies beside the log at logPath.
    static bool Exists(const std::string& logPath);
    // Puts the log at logPath back from the journal beside it when the log is
    // in a state the journal was made for. keptAs receives the name a
    // journal that does not match was given (empty when it could not be
    // renamed). A journal beside a missing log matches nothing.
    static RecoveryResult Recover(const std::string& logPath, std::string* keptAs = nullptr);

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
