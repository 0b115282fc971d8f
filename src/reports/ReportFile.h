// SPDX-License-Identifier: GPL-3.0-or-later
// CReportFile: writes one plain-text report (log sheet, summary sheet, check
// list, analysis file, and any later export) the way the reports are kept on
// disk: every "\n" of the text becomes CR LF, on every platform, and a carriage
// return already in the text is written as it is. Texts are bytes (Shift-JIS
// station data passes unchanged).
//
// The report is written into a temporary file beside the target and renamed
// into place by Commit, so a report is either the complete new one or the
// previous one; a failure never leaves half a report behind. A target that
// carries the read-only attribute, or a folder standing at its name, is not
// replaced: Create finds that out before anything is written. A set of
// reports that is replaced whole or not at all Finishes every one of them
// first and Installs them only when all are complete.
//
// The text collects in a buffer of the report's own and goes to the file in
// pieces of about PieceSize bytes: a log sheet of a large log is written in a
// few hundred system calls, not one per line. Parts of a report whose sizes
// are known ahead may also be written at their places in the file (WriteAt),
// by several threads at once, while Write fills the report's beginning.
//
// Failures are shown where they happen with ReportUpdateFailure for the
// target's path: by Create when the file cannot be made, by Commit when a write,
// the close or the rename failed. The caller only looks at the results.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class CReportFile {
  public:
    // The text goes to the file once this much of it has collected.
    static constexpr size_t PieceSize = 128 * 1024;

    CReportFile() = default;
    // An uncommitted report is discarded: the target stays as it was.
    ~CReportFile();
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;

    // Starts a new report for path (closing and discarding one still open).
    // False, after the failure message, when the temporary file cannot be made
    // or the target is read-only.
    bool Create(const std::string& path);

    // Appends text, "\n" written as CR LF. Does nothing when no report is open;
    // a failed write is remembered and reported by Commit.
    void Write(std::string_view text);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The bytes text takes in the file, "\n" as CR LF: what Write makes of it.
    static size_t FileSize(std::string_view text);
    // Appends text to `to` as Write puts it in the file.
    static void AppendFileText(std::string& to, std::string_view text);
    // The bytes Write has been given so far, as they stand in the file.
    uint64_t Size() const { return Appended + Pending.size(); }

    // Writes bytes (file text, as AppendFileText makes it) at offset of the
    // file, beyond what Write fills. May be called from several threads at
    // once, for parts of the file that do not overlap, and beside Write on
    // another thread; not beside Create, Finish or Discard. Does nothing when
    // no report is open; a failed write is remembered and reported by Commit.
    void WriteAt(uint64_t offset, std::string_view bytes);

    // Closes the report and puts it in place of the target: Finish, then
    // Install. False, after the failure message, when anything since Create
    // failed; the target then keeps its previous content. False without a
    // message when nothing is open.
    bool Commit();

    // Closes the temporary file and makes sure every byte reached it; the
    // target is not touched yet. False, after the failure message (the
    // temporary file is then removed), when a write or the close failed.
    // False without a message when nothing is open.
    bool Finish();
    // Renames the finished temporary file over the target. False, after the
    // failure message, when the rename failed; false without a message when
    // no finished report waits.
    bool Install();

    // Closes and removes the temporary file (open or finished); the target is
    // not touched.
    void Discard();

    bool IsOpen() const { return File != nullptr; }
    const std::string& Path() const { return Target; }

  private:
    // Writes the collected text to the file; a failure is remembered.
    void WritePending();
    // Remembers a failed write and its cause (the first one's), for Finish.
    void NoteWriteFailure();

    std::FILE* File = nullptr;
    int Descriptor = -1;   // File's, written at places of the file only
    uint64_t Appended = 0; // the bytes of Write's text already in the file
    std::string Pending;   // text not yet written, line ends already CR LF
    std::string Target;    // the report's path
    std::string Temp;      // the file being written, or finished and waiting for Install
    std::atomic<bool> WriteFailed{false};
    std::atomic<int> WriteError{0}; // errno of the first failed write
    bool Finished = false;          // Temp is complete and closed
};

// Removes what killed runs of ours left of the reports at paths: the
// temporary files "<report>.~<n>" beside them. One scan of the folder of the
// first path (all are in one folder); other names are not touched. Only for a
// run that holds the program folder's lock, when no other run can be writing
// them.
void RemoveStaleTemporaries(const std::string* paths, size_t count);
