// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LogBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace fs = std::filesystem;

// Builds log data files byte by byte, damages them on disk, parses them back and injects failures
// into file calls. The builder collects header, records and tail, and nothing is laid out until
// the bytes are asked for: header block, records, index, tail. The reader walks the same order
// with a running offset, so a change of layout has to be made in both. The fault-injecting class
// passes calls on to the real file operations unless a counter, name, offset or flag picks one to
// fail; its disk-changing calls share one step counter.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(FileSystemPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    // The stream was opened at its end, so its position is the file's length; the seek back must
    // come before the read.
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

namespace {

std::string ReadWhole(const std::string& path) {
    return ReadWholeFile(path);
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(FileSystemPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested next.
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

} // namespace

QSOREC MakeQso(std::string_view call, uint8_t year, uint16_t date, uint16_t time, uint8_t mode,
               uint8_t band) {
    QSOREC r;
    r.setYear(year);
    r.setDate(date);
    r.setTime(time);
    r.setCall(call);
    r.setMode(mode);
    r.setBand(band);
    return r;
}

LogBuilder::LogBuilder() {
    Head.InitNew();
}

LogBuilder& LogBuilder::Add(const QSOREC& record) {
    Records.push_back(record);
    return *this;
}

LogBuilder& LogBuilder::Add(std::string_view call, uint8_t year, uint16_t date, uint16_t time) {
    return Add(MakeQso(call, year, date, time));
}

LogBuilder& LogBuilder::IndexForm(uint8_t form) {
    Form = form;
    return *this;
}

LogBuilder& LogBuilder::Tail(std::string bytes) {
    TailBytes = std::move(bytes);
    return *this;
}

LogBuilder& LogBuilder::TailLength(uint16_t length) {
    TailLengthOverride = length;
    return *this;
}

LogBuilder& LogBuilder::ModeName(int k, std::string_view name) {
    Head.setModeName(k, name);
    return *this;
}

LogBuilder& LogBuilder::Count(int32_t count) {
    CountOverride = count;
    HasCountOverride = true;
    return *this;
}

// The block is kept in two pieces, so the offset picks the header proper or the reserved bytes
// after it. A byte set inside the count, index form or tail length does not last: Bytes() writes
// those fields again.
LogBuilder& LogBuilder::HeadByte(int offset, uint8_t value) {
    if (offset < HeaderSize)
        Head.raw[size_t(offset)] = value;
    else
        Reserved[offset - HeaderSize] = value;
    return *this;
}

std::string LogBuilder::Bytes() const {
    LOGHEAD head = Head;
    // A flag of its own marks the override, so that a negative count can be asked for too.
    head.setCount(HasCountOverride ? CountOverride : int32_t(Records.size()));
    head.setIndexForm(Form);
    // Here -1 means no override, which leaves 0 usable as a false length. The field has 16 bits: a
    // tail of 65537 bytes would be recorded as 1.
    head.setTailLength(
        uint16_t(TailLengthOverride >= 0 ? TailLengthOverride : int(TailBytes.size())));
    std::string out(reinterpret_cast<const char*>(head.raw.data()), HeaderSize);
    out.append(reinterpret_cast<const char*>(Reserved), sizeof Reserved);
    for (const QSOREC& r : Records)
        out.append(reinterpret_cast<const char*>(r.raw.data()), RecordSize);
    if (Form == 2) {
        for (const QSOREC& r : Records)
            out.append(reinterpret_cast<const char*>(r.indexEntry()), IndexEntrySize);
    } else if (Form != 0) {
        // Only the size of the older index matters here: three records give six filler bytes.
        out.append(2 * Records.size(), '\xee');
    }
    out += TailBytes;
    return out;
}

std::string LogBuilder::WriteTo(const std::string& path) const {
    WriteWhole(path, Bytes());
    return path;
}

void SetFileByte(const std::string& path, int64_t offset, uint8_t value) {
    std::string bytes = ReadWhole(path);
    // A failed assertion returns from this function, so an offset at or past the end leaves the
    // file as it was.
    ASSERT_LT(offset, int64_t(bytes.size()));
    bytes[size_t(offset)] = char(value);
    WriteWhole(path, bytes);
}

void TruncateFile(const std::string& path, int64_t length) {
    ASSERT_EQ(::truncate(path.c_str(), off_t(length)), 0) << path;
}

void SetReadOnly(const std::string& path, bool readOnly) {
    std::error_code ec;
    if (readOnly)
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    else
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    EXPECT_FALSE(ec) << path;
}

int64_t FileLength(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

LogContents ReadLog(const std::string& path) {
    LogContents c;
    std::string bytes = ReadWhole(path);
    c.Size = int64_t(bytes.size());
    if (bytes.size() < size_t(HeaderSize)) {
        c.Head.setCount(-1);
        return c;
    }
    std::memcpy(c.Head.raw.data(), bytes.data(), HeaderSize);
    // A negative count is read as no records, while Head keeps the value found in the file.
    int64_t count = std::max<int32_t>(c.Head.count(), 0);
    size_t at = HeaderBlockSize;
    // The bound is checked for a whole record, so one cut off by the end of the file is not taken.
    for (int64_t i = 0; i < count && at + RecordSize <= bytes.size(); ++i, at += RecordSize) {
        QSOREC r;
        std::memcpy(r.raw.data(), bytes.data() + at, RecordSize);
        c.Records.push_back(r);
    }
    // With fewer records than the count promises, the place of the index is unknown; Index and
    // Tail stay empty.
    if (c.Records.size() != size_t(count))
        return c;
    if (c.Head.indexForm() == 2) {
        for (int64_t i = 0; i < count && at + IndexEntrySize <= bytes.size();
             ++i, at += IndexEntrySize)
            c.Index.emplace_back(logfield::GetText(
                reinterpret_cast<const uint8_t*>(bytes.data() + at), IndexEntrySize));
    } else if (c.Head.indexForm() != 0) {
        // This may step past the end of a truncated file, and substr would throw there, hence the
        // test before the tail is taken.
        at += size_t(2 * count);
    }
    if (at < bytes.size())
        c.Tail = bytes.substr(at);
    return c;
}

bool CFaultyFileOps::Faulted(const char* name) {
    // After the stop nothing more is counted, so Steps and StepNames end with the call that
    // stopped.
    if (Stopped)
        return true;
    ++Steps;
    StepNames.emplace_back(name);
    // Steps is already at least 1 here, so a cue of 0 never matches. The stop is tested first and
    // wins when both cues name the same step.
    if (Steps == StopStep || StopAtName == name) {
        Fired = Stopped = true;
        return true;
    }
    if (Steps == FailStep) {
        Fired = true;
        return true;
    }
    return false;
}

FileHandle CFaultyFileOps::OpenFile(const char* path, FileAccess access) {
    // The access test comes before Faulted, so a read-only open does not use up a step number.
    if (Stopped || (access != FileAccess::ReadOnly && Faulted("OpenFile")))
        return NoFile;
    if (access == FileAccess::ReadOnly && ++ReadOnlyOpens == FailReadOnlyOpen) {
        Fired = true;
        errno = EIO;
        return NoFile;
    }
    const std::string name(path);
    // Checked after the step was counted: an open refused for its suffix still takes a number, but
    // does not set Fired.
    if (access != FileAccess::ReadOnly && !FailOpenSuffix.empty() &&
        name.size() >= FailOpenSuffix.size() &&
        name.compare(name.size() - FailOpenSuffix.size(), FailOpenSuffix.size(), FailOpenSuffix) ==
            0) {
        errno = FailOpenErrno;
        return NoFile;
    }
    return CPosixFileOps::OpenFile(path, access);
}

bool CFaultyFileOps::RenameFile(const char* from, const char* to) {
    if (Stopped || Faulted("RenameFile"))
        return false;
    if (FailRename) {
        errno = EACCES;
        return false;
    }
    return CPosixFileOps::RenameFile(from, to);
}

int64_t CFaultyFileOps::WriteAt(FileHandle handle, const void* buffer, size_t length,
                                int64_t offset) {
    if (Stopped)
        return -1;
    ++Writes;
    // An earlier stop has already returned, so Stopped being true inside this branch means that
    // this very call is the stopping one. With TornStop a write of 5 bytes leaves 2 on the disk
    // and still reports -1.
    if (Faulted("WriteAt")) {
        if (Stopped && TornStop && length > 1)
            CPosixFileOps::WriteAt(handle, buffer, length / 2, offset);
        return -1;
    }
    if (Writes == FailWrite || offset == FailWriteOffset)
        return -1;
    // Unlike a failed write, this one goes through with half the length, and the caller gets the
    // result of that shorter write: 5 bytes asked, 2 tried.
    if (Writes == ShortWrite)
        length /= 2;
    return CPosixFileOps::WriteAt(handle, buffer, length, offset);
}

int64_t CFaultyFileOps::ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) {
    if (Stopped)
        return -1;
    if (++Reads == FailRead) {
        Fired = true;
        return -1;
    }
    return CPosixFileOps::ReadAt(handle, buffer, length, offset);
}

bool CFaultyFileOps::Truncate(FileHandle handle, int64_t length) {
    return !Faulted("Truncate") && CPosixFileOps::Truncate(handle, length);
}

bool CFaultyFileOps::Flush(FileHandle handle) {
    if (Faulted("Flush"))
        return false;
    // The real flush runs first, so FailFlush changes only the reported result.
    return CPosixFileOps::Flush(handle) && !FailFlush;
}

bool CFaultyFileOps::FlushFolder(const char* path) {
    return !Faulted("FlushFolder") && CPosixFileOps::FlushFolder(path);
}

bool CFaultyFileOps::CloseFile(FileHandle handle) {
    if (Faulted("CloseFile")) {
        // The descriptor belongs to the test process, which lives on after a simulated stop, so it
        // is released even when the call reports failure.
        CPosixFileOps::CloseFile(handle);
        return false;
    }
    return CPosixFileOps::CloseFile(handle) && !FailClose;
}

bool CFaultyFileOps::DeleteFile(const char* path) {
    return !Faulted("DeleteFile") && CPosixFileOps::DeleteFile(path);
}

bool CFaultyFileOps::FileSize(FileHandle handle, int64_t& size) {
    if (Stopped)
        return false;
    if (++Sizes == FailSize) {
        Fired = true;
        return false;
    }
    return CPosixFileOps::FileSize(handle, size);
}

bool CFaultyFileOps::StatFile(const char* path, FileStatus& status) {
    // Not counted at all; only a stop makes it fail.
    return !Stopped && CPosixFileOps::StatFile(path, status);
}

void CFaultyFileOps::Pause(int milliseconds) {
    PausedMs += milliseconds;
    if (RealPause)
        CPosixFileOps::Pause(milliseconds);
}

// Clears cues and counters together, so the next disk-changing call is step 1 again. RealPause
// keeps its setting.
void CFaultyFileOps::Reset() {
    FailWrite = ShortWrite = 0;
    FailWriteOffset = -1;
    FailFlush = FailClose = false;
    FailStep = StopStep = 0;
    TornStop = false;
    StopAtName.clear();
    FailRead = FailReadOnlyOpen = FailSize = 0;
    FailRename = false;
    FailOpenSuffix.clear();
    FailOpenErrno = EACCES;
    Writes = Reads = ReadOnlyOpens = Sizes = PausedMs = Steps = 0;
    Stopped = Fired = false;
    StepNames.clear();
}
