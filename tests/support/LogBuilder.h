// SPDX-License-Identifier: GPL-3.0-or-later
// Log data files for tests: build one in a temp folder from records, index
// form, trailing block and user mode names; damage it on purpose; read it back.
// CFaultyFileOps fails chosen file calls and makes the missing-file wait free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/FileOps.h"
#include "logdata/LogFormat.h"

// A record with the fields the tests look at; everything else zero.
QSOREC MakeQso(std::string_view call, uint8_t year, uint16_t date, uint16_t time,
               uint8_t mode = ModeRtty, uint8_t band = 6);
// 2-second units of a time of day.
constexpr uint16_t TimeOf(int hour, int minute, int second = 0) {
    return uint16_t(hour * 1800 + minute * 30 + second / 2);
}

class LogBuilder {
  public:
    LogBuilder();

    LogBuilder& Add(const QSOREC& record);
    LogBuilder& Add(std::string_view call, uint8_t year, uint16_t date, uint16_t time);
    // Index form in the header and the index laid out after the records:
    // 2 = call entries, 0 = none, other = 2 * count bytes of the older form.
    LogBuilder& IndexForm(uint8_t form);
    // The trailing block; the header's tailLength is its length unless
    // TailLength sets another.
    LogBuilder& Tail(std::string bytes);
    LogBuilder& TailLength(uint16_t length);
    LogBuilder& ModeName(int k, std::string_view name);
    // The header's count, when it is not to be the number of records added.
    LogBuilder& Count(int32_t count);
    // Any byte of the 256-byte header block.
    LogBuilder& HeadByte(int offset, uint8_t value);

    std::string Bytes() const;
    // Writes the file and returns path.
    std::string WriteTo(const std::string& path) const;

    LOGHEAD Head;
    std::vector<QSOREC> Records;

  private:
    uint8_t Reserved[HeaderBlockSize - HeaderSize] = {};
    uint8_t Form = 2;
    std::string TailBytes;
    int32_t CountOverride = -1;
    bool HasCountOverride = false;
    int TailLengthOverride = -1;
};

// The whole file as bytes; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Damage verbs on a file.
void SetFileByte(const std::string& path, int64_t offset, uint8_t value);
void TruncateFile(const std::string& path, int64_t length);
// Takes every write permission bit away (true) or gives the owner's back.
void SetReadOnly(const std::string& path, bool readOnly);
int64_t FileLength(const std::string& path);

// A log data file as it lies on disk, parsed by its header (-1 count when the
// file holds no header). Only whole records are taken; the index is parsed
// when its form is 2.
struct LogContents {
    LOGHEAD Head;
    std::vector<QSOREC> Records;
    std::vector<std::string> Index; // entries as text
    std::string Tail;               // the bytes after the index
    int64_t Size = 0;
};
LogContents ReadLog(const std::string& path);

// The real file system with failures on cue. Calls are counted from 1 since
// the object was made (or Reset); 0 means never fail.
//
// Steps are the calls that change something on the disk: opening a file for
// writing, WriteAt, Truncate, Flush, FlushFolder, CloseFile, DeleteFile and
// RenameFile, counted together. FailStep makes one of them fail (nothing done, an error
// returned); StopStep stops "the process" there: that call and every call
// after it do nothing and fail, as if the program had died at that point
// (a descriptor is still released, as the system does for a dead process).
class CFaultyFileOps : public CPosixFileOps {
  public:
    FileHandle OpenFile(const char* path, FileAccess access) override;
    int64_t WriteAt(FileHandle handle, const void* buffer, size_t length, int64_t offset) override;
    int64_t ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) override;
    bool Truncate(FileHandle handle, int64_t length) override;
    bool Flush(FileHandle handle) override;
    bool FlushFolder(const char* path) override;
    bool CloseFile(FileHandle handle) override;
    bool DeleteFile(const char* path) override;
    bool RenameFile(const char* from, const char* to) override;
    bool FileSize(FileHandle handle, int64_t& size) override;
    bool StatFile(const char* path, FileStatus& status) override;
    // Records the wait instead of sleeping unless RealPause is set.
    void Pause(int milliseconds) override;
    void Reset();

    int FailWrite = 0;            // this WriteAt call fails (nothing written)
    int64_t FailWriteOffset = -1; // every WriteAt at this offset fails (0: the header)
    int ShortWrite = 0;           // this WriteAt call writes only half
    bool FailFlush = false;
    bool FailClose = false; // the descriptor is closed, but the call reports failure
    bool RealPause = false;
    // Faults of calls that change nothing on the disk, counted apart (1 = the
    // first such call since Reset; 0 = never).
    int FailRead = 0;         // this ReadAt call fails (-1, nothing read)
    int FailReadOnlyOpen = 0; // this read-only OpenFile call fails
    int FailSize = 0;         // this FileSize call fails
    bool FailRename = false;  // every RenameFile fails (as in a folder we may not write)
    // An OpenFile for writing of a path ending so fails with FailOpenErrno
    // (the journal beside a log in a folder we may not write: "-journal").
    std::string FailOpenSuffix;
    int FailOpenErrno = 13; // EACCES

    int FailStep = 0;
    int StopStep = 0;
    bool TornStop = false;  // a WriteAt at StopStep writes its first half before the stop
    std::string StopAtName; // the process stops at the first step of this name ("DeleteFile")

    int Writes = 0;
    int Reads = 0;
    int ReadOnlyOpens = 0;
    int Sizes = 0;
    int PausedMs = 0;
    int Steps = 0;
    bool Stopped = false;
    bool Fired = false; // FailStep, StopStep or a Fail* count of the calls above was reached
    std::vector<std::string> StepNames; // "WriteAt", "Flush", ... in order

  private:
    // Counts a step; true when it is to fail (or the process has stopped).
    bool Faulted(const char* name);
};
