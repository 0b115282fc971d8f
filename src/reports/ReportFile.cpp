// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "common/MsgBox.h"
#include "common/Platform.h"

namespace {

// Temporary names tried for one report before giving up: "<target>.~<n>".
constexpr int TempNameAttempts = 100;

} // namespace

CReportFile::~CReportFile() {
    Discard();
}

bool CReportFile::Create(const std::string& path) {
    Discard();
    Target = path;
    WriteFailed = false;
    WriteError = 0;
    Appended = 0;
    // A report the user has protected is left alone, as writing over it in
    // place would have failed. Nor can a folder at the target's name be
    // replaced: that is found out before the report is written, not at the
    // rename.
    if (IsReadOnlyFile(path.c_str()) || EntryTypeOf(path.c_str()) == EntryType::Folder) {
        ReportUpdateFailure(path.c_str());
        return false;
    }
    // The temporary file is always a new one of our own, never someone else's
    // file that happens to carry the name.
    for (int n = 0; n < TempNameAttempts && !File; ++n) {
        Temp = path + ".~" + std::to_string(n);
        errno = 0;
        File = CreateNewFile(Temp.c_str());
        if (!File && errno != EEXIST)
            break;
    }
    if (!File) {
        Temp.clear();
        ReportUpdateFailure(path.c_str());
        return false;
    }
    // The text is collected here and handed over in large pieces, each
    // written at its place in the file: the stream only opens and closes it.
    std::setvbuf(File, nullptr, _IONBF, 0);
    Descriptor = StreamDescriptor(File);
    Pending.clear();
    Pending.reserve(PieceSize + PieceSize / 4);
    return true;
}

size_t CReportFile::FileSize(std::string_view text) {
    return text.size() + size_t(std::count(text.begin(), text.end(), '\n'));
}

void CReportFile::AppendFileText(std::string& to, std::string_view text) {
    // A text that ends with its line end (most are one line) is done without
    // a search of the empty rest.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            to.append(text.data() + start, text.size() - start);
            break;
        }
        to.append(text.data() + start, end - start);
        to.append("\r\n", 2);
        start = end + 1;
    }
}

void CReportFile::Write(std::string_view text) {
    if (!File || WriteFailed.load(std::memory_order_relaxed))
        return;
    AppendFileText(Pending, text);
    if (Pending.size() >= PieceSize)
        WritePending();
}

void CReportFile::WriteAt(uint64_t offset, std::string_view bytes) {
    if (!File || bytes.empty() || WriteFailed.load(std::memory_order_relaxed))
        return;
    if (!WriteBytesAt(Descriptor, offset, bytes.data(), bytes.size()))
        NoteWriteFailure();
}

void CReportFile::NoteWriteFailure() {
    int none = 0;
    WriteError.compare_exchange_strong(none, errno ? errno : EIO);
    WriteFailed = true;
}

void CReportFile::WritePending() {
    if (!Pending.empty() && !WriteFailed &&
        !WriteBytesAt(Descriptor, Appended, Pending.data(), Pending.size()))
        NoteWriteFailure();
    Appended += Pending.size();
    Pending.clear();
}

void CReportFile::Print(const char* format, ...) {
    if (!File || WriteFailed)
        return;
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        NoteWriteFailure();
        return;
    }
    if (size_t(n) < sizeof small) {
        va_end(again);
        Write(std::string_view(small, size_t(n)));
        return;
    }
    std::vector<char> large(size_t(n) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    Write(std::string_view(large.data(), size_t(n)));
}

bool CReportFile::Commit() {
    return Finish() && Install();
}

bool CReportFile::Finish() {
    if (!File)
        return false;
    WritePending();
    bool ok = !WriteFailed && std::fflush(File) == 0 && !std::ferror(File);
    if (std::fclose(File) != 0)
        ok = false;
    File = nullptr;
    if (!ok) {
        // The message is worded by what made a write fail, on whichever
        // thread it failed.
        if (WriteFailed && WriteError != 0)
            errno = WriteError;
        const int cause = errno;
        RemoveFile(Temp.c_str());
        Temp.clear();
        errno = cause;
        ReportUpdateFailure(Target.c_str());
        return false;
    }
    Finished = true;
    return true;
}

bool CReportFile::Install() {
    if (!Finished)
        return false;
    Finished = false;
    bool ok = SwapIntoPlace(Temp.c_str(), Target.c_str());
    if (!ok) {
        RemoveFile(Temp.c_str());
        ReportUpdateFailure(Target.c_str());
    }
    Temp.clear();
    return ok;
}

void CReportFile::Discard() {
    if (File)
        std::fclose(File);
    if (File || Finished)
        RemoveFile(Temp.c_str());
    File = nullptr;
    Descriptor = -1;
    Appended = 0;
    Finished = false;
    Pending.clear();
    Temp.clear();
}

void RemoveStaleTemporaries(const std::string* paths, size_t count) {
    if (count == 0)
        return;
    const std::string& first = paths[0];
    const size_t slash = LastPathSeparator(first);
    const std::string folder = slash == std::string::npos ? "./" : first.substr(0, slash + 1);
    ForEachFolderEntry(folder, [&](const char* entryName) {
        const std::string_view name = entryName;
        for (size_t k = 0; k < count; ++k) {
            const size_t at = LastPathSeparator(paths[k]);
            const std::string_view report =
                std::string_view(paths[k]).substr(at == std::string::npos ? 0 : at + 1);
            // "<report>.~<digits>", the names Create gives its temporary files.
            if (name.size() <= report.size() + 2 || !name.starts_with(report) ||
                name.substr(report.size(), 2) != ".~")
                continue;
            const std::string_view digits = name.substr(report.size() + 2);
            if (digits.find_first_not_of("0123456789") != std::string_view::npos)
                continue;
            // The link itself goes, never what a link points to.
            RemoveFile((folder + entryName).c_str());
            break;
        }
    });
}
