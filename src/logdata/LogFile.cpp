#include "logdata/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <numeric>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h> // large pages for big record rooms, where the system has them
#endif

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "settings/Settings.h"

namespace {

// A missing file may be in the middle of being made by the logging program:
// give it this long before opening it.
constexpr int MissingFileWait = 1000;
// How often a scratch log is made again when its name was taken in between.
constexpr int ScratchCreateAttempts = 16;

constexpr int32_t EntriesPerPiece = CIndex::PieceSize / IndexEntrySize;

// The read-ahead window starts this small after a jump (a row of the grid, a
// record found through the call index) and doubles while reading goes on forward.
constexpr int32_t FirstReadAhead = 16;

int64_t RecordOffset(int64_t i) {
    return HeaderBlockSize + int64_t(RecordSize) * i;
}

} // namespace

// ---------------------------------------------------------------------------
// CIndex

void CIndex::MakeRoom(int32_t i) {
    if (i >= capacity) {
        int64_t grown = capacity ? capacity : FirstCapacity;
        while (grown <= i)
            grown *= 2;
        grown = std::min<int64_t>(grown, std::numeric_limits<int32_t>::max());
        entries.resize(size_t(grown) * IndexEntrySize);
        capacity = int32_t(grown);
    }
}

void CIndex::SetEntry(int32_t i, const uint8_t* bytes) {
    if (i < 0)
        return;
    MakeRoom(i);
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

// ---------------------------------------------------------------------------
// CLogFile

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

CLogFile::CLogFile() = default;

CLogFile::~CLogFile() {
    Close();
}

namespace {

// The folder part of a path, without its last separator.
std::string FolderPart(const std::string& path) {
    size_t slash = LastPathSeparator(path);
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why a journal was not used, in the user's language.
const char* ProblemText(JournalProblem why) {
    const bool en = Language != 0;
    switch (why) {
    case JournalProblem::Link:
        return en ? "a link stands at its name" : "その名前にリンクがあります";
    case JournalProblem::NotRegular:
        return en ? "it is not a regular file" : "通常のファイルではありません";
    case JournalProblem::OtherNames:
        return en ? "the file has other names (hard links)"
                  : "ファイルに別の名前 (ハードリンク) があります";
    case JournalProblem::NotOwner:
        return en ? "it is not owned by both the log's owner and the user running KORVANT"
                  : "ログの所有者かつ KORVANT を実行するユーザーの所有ではありません";
    case JournalProblem::OthersMayWrite:
        return en ? "users other than its owner may write it"
                  : "所有者以外のユーザーが書き込めます";
    case JournalProblem::OlderKind:
        return en ? "it is a journal of an older kind, which names no file"
                  : "ファイルを示さない古い形式のジャーナルです";
    case JournalProblem::NotOurs:
        return en ? "it is no journal of KORVANT's" : "KORVANT のジャーナルではありません";
    case JournalProblem::OtherFile:
        return en ? "it was made for another file" : "別のファイルのためのものです";
    case JournalProblem::Changed:
    case JournalProblem::None:
    default:
        return en ? "the log was changed after a change of KORVANT was cut short"
                  : "変更が途中で止まった後にログが変更されました";
    }
}

// A journal that could not be used was renamed outcome.KeptAs.
void ReportJournalSetAside(const char* logPath, const std::string& journalPath,
                           const CJournal::Outcome& outcome) {
    if (Language != 0)
        WarningBox("The journal '%s' beside '%s' was not used: %s. The log was left as it is; "
                   "the journal was kept as '%s'. Check the log in the logging program; once "
                   "it is right, the kept journal can be deleted.",
                   journalPath.c_str(), logPath, ProblemText(outcome.Why), outcome.KeptAs.c_str());
    else
        WarningBox("'%s' のジャーナル '%s' は使いませんでした: %s. "
                   "ログはそのままにし, ジャーナルを '%s' として残しました. "
                   "ログをログソフトで確認し, 正しければ残したジャーナルは削除できます.",
                   logPath, journalPath.c_str(), ProblemText(outcome.Why), outcome.KeptAs.c_str());
    if (outcome.RemovedOldest.empty())
        return;
    if (Language != 0)
        WarningBox("At most %d journals are kept beside '%s': the oldest, '%s', was deleted "
                   "to make room.",
                   CJournal::MaxKept, logPath, outcome.RemovedOldest.c_str());
    else
        WarningBox("'%s' の横に残すジャーナルは %d 個までです: 最も古い '%s' を削除しました.",
                   logPath, CJournal::MaxKept, outcome.RemovedOldest.c_str());
}

} // namespace

bool CLogFile::OpenNew(const char* openPath) {
    makeNew = true;
    const bool opened = Open(openPath, true, LogKind::Scratch);
    makeNew = false;
    return opened;
}

bool CLogFile::Open(const char* openPath, bool forUpdate, LogKind openKind) {
    Close();
    readOnly = !forUpdate;
    modified = false;
    failed = false;
    reported = false;
    kind = openKind;
    ForgetBuffers();
    bool opened = OpenLocked(openPath, forUpdate);
    if (!opened)
        lock.Release();
    return opened;
}

bool CLogFile::LockAndRecover(const char* openPath, bool forUpdate) {
    IFileOps& ops = FileOps();
    FileStatus status;
    const bool existsNow = ops.StatFile(openPath, status);
    // A missing log to be made for update is made by the lock's open.
    const bool create = forUpdate && !existsNow;
    // A read takes the exclusive lock too when it has a journal to look at.
    bool exclusive = forUpdate || CJournal::Exists(openPath);
    auto busy = [&] {
        if (Language != 0)
            ErrorBox(forUpdate ? "'%s' is being read or changed by another KORVANT. Try again "
                                 "when it has finished."
                               : "'%s' is being changed by another KORVANT. Try again when it "
                                 "has finished.",
                     openPath);
        else
            ErrorBox(forUpdate
                         ? "'%s' は別の KORVANT が読み込み中または変更中です. "
                           "終わってからやり直してください."
                         : "'%s' は別の KORVANT が変更中です. 終わってからやり直してください.",
                     openPath);
        return false;
    };
    for (;;) {
        errno = 0;
        LockResult locked =
            lock.Lock(openPath, exclusive, create, CFileLock::DefaultWaitMilliseconds, true);
        if (locked == LockResult::Busy)
            return busy();
        if (locked == LockResult::Failed) {
            const int error = errno;
            // The system has no lock for this file (some network shares):
            // it is not opened without one. Otherwise the file itself cannot
            // be opened, and the usual message says so.
            const bool noLocks = error == ENOLCK || error == EOPNOTSUPP;
            if (!ops.StatFile(openPath, status) || status.IsFolder)
                ErrorBox("Cannot open '%s'.", openPath);
            else if (!status.IsRegular)
                ErrorBox(Language != 0 ? "'%s' is not a regular file."
                                       : "'%s' は通常のファイルではありません.",
                         openPath);
            else if (!noLocks && forUpdate && IsReadOnlyFile(openPath))
                ErrorBox("'%s' is read-only.", openPath);
            else if (!noLocks)
                ErrorBox("Cannot open '%s'.", openPath);
            else if (Language != 0)
                ErrorBox("'%s' cannot be locked against another KORVANT (%s), so it is not "
                         "opened.",
                         openPath, std::strerror(error));
            else
                ErrorBox("'%s' を他の KORVANT に対してロックできないため開きません (%s).", openPath,
                         std::strerror(error));
            return false;
        }
        // A journal that turned up while the shared lock was waited for.
        if (exclusive || !CJournal::Exists(openPath))
            break;
        exclusive = true;
    }
    if (!exclusive)
        return true;

    const std::string journalPath = CJournal::PathFor(openPath);
    CJournal::Outcome outcome;
    switch (CJournal::Recover(openPath, &outcome)) {
    case RecoveryResult::NoJournal:
        return true;
    case RecoveryResult::Failed:
        if (outcome.Why == JournalProblem::NotOwner) {
            if (Language != 0)
                ErrorBox("A change of '%s' had been cut short. Only the log's owner can put it "
                         "back (by opening it in KORVANT); its journal '%s' was left as it is.",
                         openPath, journalPath.c_str());
            else
                ErrorBox("'%s' の変更が途中で止まっています. 元に戻せるのはログの所有者だけです "
                         "(KORVANT で開いてください). ジャーナル '%s' はそのままです.",
                         openPath, journalPath.c_str());
        } else {
            ReportUpdateFailure(openPath);
        }
        return false;
    case RecoveryResult::Restored:
        // Even a run that only reads has changed the log then: it says so.
        if (Language != 0)
            WarningBox("A change of '%s' had been cut short. The log was put back as it was "
                       "before that change, and its journal '%s' was removed.",
                       openPath, journalPath.c_str());
        else
            WarningBox("'%s' の変更が途中で止まっていました. ログを変更前の状態に戻し, "
                       "ジャーナル '%s' を削除しました.",
                       openPath, journalPath.c_str());
        return true;
    case RecoveryResult::NotMatching:
        break;
    }
    if (!outcome.KeptAs.empty()) {
        ReportJournalSetAside(openPath, journalPath, outcome);
        return true;
    }
    // The journal keeps its name: a change would overwrite it, so none is made.
    if (Language != 0)
        ErrorBox("The journal '%s' beside '%s' was not used (%s), and it could not be renamed "
                 "aside in '%s'. The log was left as it is%s. Move the journal away once the "
                 "log has been checked.",
                 journalPath.c_str(), openPath, ProblemText(outcome.Why),
                 FolderPart(journalPath).c_str(), forUpdate ? " and is not changed" : "");
    else
        ErrorBox("'%s' のジャーナル '%s' は使いませんでした (%s). '%s' の中で名前を変えて"
                 "残すこともできませんでした. ログはそのままです%s. "
                 "ログを確認した後でジャーナルを移動してください.",
                 openPath, journalPath.c_str(), ProblemText(outcome.Why),
                 FolderPart(journalPath).c_str(), forUpdate ? " (変更しません)" : "");
    return !forUpdate;
}

bool CLogFile::OpenLocked(const char* openPath, bool forUpdate) {
    IFileOps& ops = FileOps();
    // Whether the file is there, by its status: opening a FIFO to find out
    // would wait for a writer.
    FileStatus status;
    bool existed = ops.StatFile(openPath, status) && !status.IsFolder;
    if (existed && !status.IsRegular) {
        ErrorBox(Language != 0 ? "'%s' is not a regular file."
                               : "'%s' は通常のファイルではありません.",
                 openPath);
        return false;
    }
    // The work log is ours alone: no other program can be making it.
    if (!existed && kind == LogKind::UserLog)
        ops.Pause(MissingFileWait);
    // A change cut short left a journal beside the log: the log is put back
    // as it was before anything else reads it.
    if (kind == LogKind::UserLog && !LockAndRecover(openPath, forUpdate))
        return false;
    if (kind == LogKind::UserLog)
        existed =
            ops.StatFile(openPath, status) && status.IsRegular && (status.Size > 0 || existed);
    // A file without write permission is not updated, even by a user who could.
    if (forUpdate && existed && IsReadOnlyFile(openPath)) {
        ErrorBox("'%s' is read-only.", openPath);
        return false;
    }
    if (kind == LogKind::Scratch && !readOnly && (makeNew || !existed)) {
        // Our own scratch log made anew is always a new file, made where
        // nothing stands: whatever is at its name (a damaged file a stopped
        // run left, a link planted there) is removed, never read or written
        // through, and a name taken again in between is cleared again.
        handle = NoFile;
        for (int attempt = 0; attempt < ScratchCreateAttempts && handle == NoFile; ++attempt) {
            if (makeNew)
                ops.DeleteFile(openPath);
            errno = 0;
            handle = ops.OpenFile(openPath, FileAccess::CreateNew);
            if (handle == NoFile && errno != EEXIST)
                break;
        }
        existed = false;
    } else if (kind == LogKind::Scratch) {
        // One of our own files is never reached through a link.
        handle = ops.OpenFile(openPath, readOnly ? FileAccess::ReadOnlyNoFollow
                                                 : FileAccess::ReadWriteNoFollow);
    } else {
        handle =
            ops.OpenFile(openPath, readOnly ? FileAccess::ReadOnly : FileAccess::ReadWriteCreate);
    }
    if (handle == NoFile) {
        if (existed && IsReadOnlyFile(openPath))
            ErrorBox("'%s' is read-only.", openPath);
        else if (ops.StatFile(openPath, status) && !status.IsFolder && !status.IsRegular)
            ErrorBox(Language != 0 ? "'%s' is not a regular file."
                                   : "'%s' は通常のファイルではありません.",
                     openPath);
        else
            ErrorBox("Cannot open '%s'.", openPath);
        return false;
    }
    // A log with other names (hard links) is not changed: a change cut short
    // under one name would not be put back by an open under another.
    FileStatus opened;
    if (forUpdate && kind == LogKind::UserLog && ops.HandleStatus(handle, opened) &&
        opened.Links > 1) {
        ops.CloseFile(handle);
        handle = NoFile;
        if (Language != 0)
            ErrorBox("'%s' is not changed: the file has %u names (hard links), and a change cut "
                     "short under one of them would not be put back under another. Correct a "
                     "copy of it, or remove the other names.",
                     openPath, unsigned(opened.Links));
        else
            ErrorBox("'%s' は変更しません: このファイルには %u 個の名前 (ハードリンク) があり, "
                     "ある名前で途中で止まった変更を別の名前では元に戻せません. "
                     "コピーを修正するか, 他の名前を削除してください.",
                     openPath, unsigned(opened.Links));
        return false;
    }
    // The path names the last file opened successfully: a failed open keeps
    // the one before (the main window deletes the work log by it).
    const std::string previousPath = path;
    auto fail = [&](const char* message) {
        ops.CloseFile(handle);
        handle = NoFile;
        ErrorBox(message, openPath);
        path = previousPath;
        return false;
    };
    path = openPath;
    createdHere = !existed;

    const int64_t headRead = ops.ReadAt(handle, head.raw.data(), HeaderSize, 0);
    // A header that cannot be read says nothing of the format.
    if (headRead < 0)
        return fail("Cannot open '%s'.");
    if (headRead == HeaderSize) {
        openHead = head; // as it lies in the file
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
        countTrusted = stored >= 0 && stored <= fit;
        if (!countTrusted) {
            head.setCount(stored < 0 ? 0 : int32_t(fit));
            index.DropTail(head);
        }
        index.ResetEntries();
        indexLoaded = false;
        indexAsStored = false;
        openSize = size;
        if (!readOnly) {
            if (kind == LogKind::UserLog)
                journal.Begin(path, size, openHead.raw.data(), HeaderSize);
            // The index and trailing block are written back at Close: load
            // them now. A file read only loads its index when it is asked for.
            LoadOrRebuildIndex();
            // A change written back with a part of the index or the trailing
            // block that could not be read would lose it.
            if (!failed && (index.TailUnread() || index.Used() < head.count())) {
                journal.Abandon();
                ForgetBuffers();
                return fail("Cannot open '%s'.");
            }
            if (failed) {
                journal.Abandon();
                ForgetBuffers();
                path = previousPath;
                return false;
            }
        }
    } else {
        if (existed)
            return fail("'%s' is not a correct format.");
        if (readOnly)
            return fail("Cannot open '%s'.");
        head.InitNew();
        if (ops.WriteAt(handle, head.raw.data(), HeaderSize, 0) != HeaderSize)
            return fail("Cannot open '%s'.");
        index.ResetEntries();
        indexLoaded = true;
        indexAsStored = false;
        countTrusted = true;
    }

    isOpen = true;
    firstAppended = head.count();
    FolderOf(LogFolder, openPath);
    return true;
}

void CLogFile::LoadOrRebuildIndex() {
    indexLoaded = true;
    indexAsStored = false;
    if (countTrusted && index.LoadIndex(handle, head)) {
        indexAsStored = true;
        return;
    }
    CIndex::RecordReader read = [this](int32_t i, QSOREC& record) { return Fetch(i, record); };
    CIndex::RecordWriter rewrite = [this](int32_t i, const QSOREC& record) { Put(i, record); };
    // Records renumbered in the file need the new mode table in the header.
    if (index.RebuildIndex(head, read, readOnly ? nullptr : &rewrite))
        modified = true;
}

void CLogFile::EnsureIndex() const {
    if (isOpen && !indexLoaded)
        const_cast<CLogFile*>(this)->LoadOrRebuildIndex();
}

bool CLogFile::Close(bool keepEmpty) {
    bool result = true;
    if (isOpen) {
        IFileOps& ops = FileOps();
        if (modified && !readOnly && !failed)
            SaveChanges();
        if (handle != NoFile) {
            bool closed = ops.CloseFile(handle);
            handle = NoFile;
            if (!closed)
                Fail();
        }
        // The change is on the disk: without its journal it is made.
        if (journal.Active() && !failed && !journal.Finish())
            Report();
        journal.Abandon();
        lock.Release();
        if (reported)
            result = false;
        // A log left without records is removed; not one just put back after
        // a failed change. A user's log that existed before this open is
        // never removed: its trailing block (and, when its count was damaged,
        // its records) would be lost with it.
        if (head.count() == 0 && !keepEmpty && !readOnly && !failed &&
            (kind == LogKind::Scratch || createdHere))
            ops.DeleteFile(path.c_str());
        isOpen = false;
    }
    modified = false;
    failed = false;
    index.ResetEntries();
    ForgetBuffers();
    return result;
}

bool CLogFile::Discard() {
    if (!isOpen || kind != LogKind::Scratch)
        return Close();
    IFileOps& ops = FileOps();
    // What is still buffered would only be written to be removed with the file.
    ForgetBuffers();
    bool closed = handle == NoFile || ops.CloseFile(handle);
    handle = NoFile;
    ops.DeleteFile(path.c_str());
    const bool result = closed && !reported;
    isOpen = false;
    modified = false;
    failed = false;
    index.ResetEntries();
    return result;
}

bool CLogFile::SaveChanges() {
    IFileOps& ops = FileOps();
    // A last record without date or time is an entry left unfinished: only
    // one appended since the open can be that; an old one is a real QSO (a
    // QSO at midnight has time 0). The work log is filled by the run with
    // whole QSOs only, so its last one stays even at 00:00:00 UTC.
    int32_t count = head.count();
    if (kind == LogKind::UserLog && count > 0 && count - 1 >= firstAppended) {
        QSOREC last;
        Fetch(count - 1, last);
        if (last.date() == 0 || last.time() == 0)
            head.setCount(--count);
    }
    DropBufferedFrom(count);
    const int64_t recordsEnd = RecordOffset(count);
    // Only records changed in place (a multiplier written back): the header,
    // the index and the trailing block would be written as they are.
    const int64_t whole = recordsEnd + int64_t(IndexEntrySize) * count + head.tailLength();
    if (indexAsStored && head.raw == openHead.raw && openSize == whole) {
        if (journal.Active()) {
            IntendBuffered();
            if (!journal.Commit(handle))
                return Fail();
        }
        if (!WriteBuffered())
            return Fail();
        if (kind == LogKind::UserLog && !ops.Flush(handle))
            return Fail();
        return true;
    }
    if (journal.Active()) {
        // Everything that changes from here on, with the bytes it gets: the
        // buffered records, the cut after the records, the index and the
        // trailing block, the header (with the index form the index sets).
        IntendBuffered();
        journal.IntendLength(recordsEnd);
        index.EmitIndex(head, [this](const uint8_t* bytes, size_t length, int64_t offset) {
            journal.Intend(offset, bytes, length);
            return true;
        });
        journal.Intend(0, head.raw.data(), HeaderSize);
        if (!journal.Commit(handle))
            return Fail();
    }
    if (!WriteBuffered())
        return Fail();
    if (!ops.Truncate(handle, recordsEnd))
        return Fail();
    // A log whose index or trailing block did not reach the file would lose
    // the block, which only the logging program can make: that is a failure too.
    if (!index.SaveIndex(handle, head))
        return Fail();
    if (ops.WriteAt(handle, head.raw.data(), HeaderSize, 0) != HeaderSize)
        return Fail();
    // Our own work log needs no flush: it is made anew by every run.
    if (kind == LogKind::UserLog && !ops.Flush(handle))
        return Fail();
    return true;
}

void CLogFile::Report() {
    if (!reported)
        ReportUpdateFailure(path.c_str());
    reported = true;
}

bool CLogFile::Fail() {
    if (journal.Active() && journal.CreationFailed() && !reported) {
        // Nothing of the log was touched: without its journal it is not
        // changed. Say where and why, for a log in a folder we may not write.
        const std::string folder = FolderPart(path);
        const char* reason = std::strerror(journal.CreateError());
        const std::string journalPath = CJournal::PathFor(path);
        if (journal.CreateError() == EEXIST) {
            // Something took the journal's name after the open looked: it is
            // neither followed nor written over.
            if (Language != 0)
                ErrorBox("'%s' was not changed: something stands at the name of its journal "
                         "'%s' (a file or a link that appeared while KORVANT had the log "
                         "open). Nothing was written. Move it away and try again.",
                         path.c_str(), journalPath.c_str());
            else
                ErrorBox("'%s' は変更しませんでした: ジャーナルの名前 '%s' に別のファイルかリンクが"
                         "あります (ログを開いている間に現れました). 何も書き込んでいません. "
                         "それを移動してからやり直してください.",
                         path.c_str(), journalPath.c_str());
        } else if (Language != 0)
            ErrorBox("'%s' cannot be changed in its folder '%s': the journal that keeps the "
                     "log safe while it is changed cannot be made there (%s). Nothing was "
                     "written. Copy the log into a folder you may write into, correct it "
                     "there, and copy it back.",
                     path.c_str(), folder.c_str(), reason);
        else
            ErrorBox("'%s' はフォルダ '%s' の中では変更できません: 変更中にログを守るジャーナルを"
                     "そこに作れません (%s). 何も書き込んでいません. 書き込めるフォルダにログを"
                     "コピーして修正し, 元に戻してください.",
                     path.c_str(), folder.c_str(), reason);
        reported = true;
    }
    Report();
    if (journal.Active()) {
        // Put the log back as it was at the open. When even that fails, the
        // journal stays beside it and the next open puts it back.
        journal.Abandon();
        if (handle != NoFile)
            FileOps().CloseFile(handle);
        handle = NoFile;
        // Only when another program wrote into the log meanwhile does the
        // journal not match it: it is then kept aside, and the user told.
        CJournal::Outcome outcome;
        if (CJournal::Recover(path, &outcome) == RecoveryResult::NotMatching &&
            !outcome.KeptAs.empty())
            ReportJournalSetAside(path.c_str(), CJournal::PathFor(path), outcome);
        failed = true;
        ForgetBuffers();
    }
    return false;
}

void CLogFile::ForgetBuffers() {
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

bool CLogFile::IsOpen() const {
    return isOpen;
}

int32_t CLogFile::GetCount() const {
    return head.count();
}

const uint8_t* CLogFile::Buffered(int32_t i) const {
    if (bufferNumbers.empty())
        return nullptr;
    if (bufferInOrder) {
        int64_t k = int64_t(i) - bufferFirst;
        if (k < 0 || k >= int64_t(bufferNumbers.size()))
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
    if (bufferNumbers.empty())
        return;
    if (bufferInOrder) {
        int64_t from = std::max<int64_t>(first, bufferFirst);
        int64_t to = std::min<int64_t>(int64_t(first) + n,
                                       int64_t(bufferFirst) + int64_t(bufferNumbers.size()));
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
    return isOpen && handle != NoFile && bufferNumbers.empty() && RealFileOpsInstalled();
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
        int32_t k = int32_t(bufferNumbers.size());
        const bool continues = bufferInOrder && int64_t(i) == int64_t(bufferFirst) + k;
        // A long run written in order goes out whole before the order breaks:
        // only a buffer of BufferRecords is searched by record number.
        if (k > BufferRecords && !continues && !FlushBuffer() && failed)
            return;
        k = int32_t(bufferNumbers.size());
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
        k = int32_t(bufferNumbers.size());
        if (k == 0) {
            bufferInOrder = true;
            bufferFirst = i;
        } else if (bufferInOrder && int64_t(i) != int64_t(bufferFirst) + k) {
            // Written out of order: find the slots by record number from now on.
            bufferSlots.clear();
            bufferSlots.reserve(size_t(BufferRecords) * 2);
            for (int32_t s = 0; s < k; ++s)
                bufferSlots.emplace(bufferNumbers[size_t(s)], s);
            bufferInOrder = false;
        }
        bufferNumbers.push_back(i);
        if (!bufferInOrder)
            bufferSlots.emplace(i, k);
        slot = &buffer[size_t(k) * RecordSize];
    }
    std::memcpy(slot, record.raw.data(), RecordSize);
    if (i >= windowFirst && i - windowFirst < windowCount)
        std::memcpy(&window[size_t(i - windowFirst) * RecordSize], record.raw.data(), RecordSize);
    NoteIndexEntry(i, record.indexEntry());
}

void CLogFile::NoteIndexEntry(int32_t i, const uint8_t* entry) {
    if (indexAsStored && !index.EntryHolds(i, entry))
        indexAsStored = false;
    index.SetEntry(i, entry);
}

void CLogFile::IntendBuffered() {
    if (bufferNumbers.empty())
        return;
    if (bufferInOrder) {
        journal.Intend(RecordOffset(bufferFirst), buffer.get(),
                       bufferNumbers.size() * size_t(RecordSize));
        return;
    }
    for (size_t k = 0; k < bufferNumbers.size(); ++k)
        journal.Intend(RecordOffset(bufferNumbers[k]), &buffer[k * RecordSize], RecordSize);
}

void CLogFile::DropBufferedFrom(int32_t count) {
    if (bufferNumbers.empty())
        return;
    if (bufferInOrder) {
        int64_t keep = std::max<int64_t>(0, int64_t(count) - bufferFirst);
        if (keep < int64_t(bufferNumbers.size()))
            bufferNumbers.resize(size_t(keep));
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
    bufferSlots.clear();
    for (size_t k = 0; k < kept; ++k)
        bufferSlots.emplace(bufferNumbers[k], int32_t(k));
}

bool CLogFile::FlushBuffer() {
    if (bufferNumbers.empty())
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
    const size_t n = bufferNumbers.size();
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

void CLogFile::SetEmpty() {
    head.setCount(0);
    modified = true;
    // Whatever is written from now on is new.
    firstAppended = 0;
}

void CLogFile::SortByTime(int32_t a, int32_t b) {
    CWaitCursor wait;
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
        const bool inBuffer = bufferInOrder && !bufferNumbers.empty() && a >= bufferFirst &&
                              int64_t(b) < int64_t(bufferFirst) + int64_t(bufferNumbers.size());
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
            if (held) {
                // The time key needs the year, the date and the time only.
                std::memcpy(record.raw.data(), &held[size_t(k) * RecordSize], QSOREC::Time2At);
            } else if (!Fetch(a + k, record)) {
                // A record that cannot be read would be sorted as zeros.
                if (!failed)
                    Fail();
                return;
            }
            items[size_t(k)] = {QsoTimeKey(record), k};
            if (k > 0 && items[size_t(k - 1)].key > items[size_t(k)].key)
                ordered = false;
        }
        // Records already in order make no exchange at any gap.
        if (!ordered) {
            for (int32_t g = n / 2; g > 0; g /= 2) {
                for (int32_t i = g; i < n; ++i) {
                    for (int32_t j = i - g; j >= 0; j -= g) {
                        if (items[size_t(j)].key <= items[size_t(j + g)].key)
                            break;
                        std::swap(items[size_t(j)], items[size_t(j + g)]);
                    }
                }
            }
        }
        std::vector<int32_t> from(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k)
            from[size_t(k)] = items[size_t(k)].from;
        items = {};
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

std::string CLogFile::CallAt(int32_t i) const {
    EnsureIndex();
    return index.GetEntry(i);
}

bool CLogFile::CallIs(int32_t i, std::string_view call) const {
    EnsureIndex();
    return index.EntryIs(i, call);
}

const std::string& CLogFile::GetPath() const {
    return path;
}

bool CLogFile::IsReadOnly() const {
    return readOnly;
}

const LOGHEAD& CLogFile::Head() const {
    return head;
}
