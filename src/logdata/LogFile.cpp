// SPDX-License-Identifier: GPL-3.0-or-later
// A log data file opened, locked against another KORVANT, put back from its
// journal when a change was cut short, and closed with its changes written
// back (see LogFile.h). The call index, the buffers and the sort are in the
// other LogFile*.cpp files.
#include "logdata/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <numeric>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "logdata/LogFileInternal.h"
#include "settings/Settings.h"

namespace {

// A missing file may be in the middle of being made by the logging program:
// give it this long before opening it.
constexpr int MissingFileWait = 1000;

} // namespace

CLogFile::CLogFile(IMessagePresenter* presenter) : presenter(presenter) {}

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

bool CLogFile::IsOpen() const {
    return isOpen;
}

int32_t CLogFile::GetCount() const {
    return head.count();
}

void CLogFile::SetEmpty() {
    head.setCount(0);
    modified = true;
    // Whatever is written from now on is new.
    firstAppended = 0;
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

void CLogFile::ErrorBox(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    ShowBoxTo(presenter, BoxKind::Error, format, args);
    va_end(args);
}

void CLogFile::WarningBox(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    ShowBoxTo(presenter, BoxKind::Warning, format, args);
    va_end(args);
}

void CLogFile::ReportUpdateFailure(const char* path) const {
    ReportUpdateFailureTo(presenter, path);
}
