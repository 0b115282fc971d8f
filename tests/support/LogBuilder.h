// Log data files for tests: build one in a temp folder from records, index
// form, trailing block and user mode names; damage it on purpose; read it back.
// CFaultyFileOps fails chosen file calls and makes the missing-file wait free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logdata/FileOps.h"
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
class CFaultyFileOps : public CPosixFileOps {
public:
    int64_t WriteAt(FileHandle handle, const void* buffer, size_t length,
                    int64_t offset) override;
    int64_t ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) override;
    bool Flush(FileHandle handle) override;
    bool CloseFile(FileHandle handle) override;
    // Records the wait instead of sleeping unless RealPause is set.
    void Pause(int milliseconds) override;
    void Reset();

    int FailWrite = 0;        // this WriteAt call fails (nothing written)
    int64_t FailWriteOffset = -1; // every WriteAt at this offset fails (0: the header)
    int ShortWrite = 0;       // this WriteAt call writes only half
    bool FailFlush = false;
    bool FailClose = false;   // the descriptor is closed, but the call reports failure
    bool RealPause = false;

    int Writes = 0;
    int Reads = 0;
    int PausedMs = 0;
};
