#include "reports/ReportFile.h"

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "common/MsgBox.h"

namespace {

// Temporary names tried for one report before giving up: "<target>.~<n>".
constexpr int TempNameAttempts = 100;

} // namespace

CReportFile::~CReportFile() { Discard(); }

bool CReportFile::Create(const std::string& path) {
    Discard();
    Target = path;
    WriteFailed = false;
    // A report the user has protected is left alone, as writing over it in
    // place would have failed.
    if (IsReadOnlyFile(path.c_str())) {
        ReportUpdateFailure(path.c_str());
        return false;
    }
    // "x": the temporary file is always a new one of our own, never someone
    // else's file that happens to carry the name.
    for (int n = 0; n < TempNameAttempts && !File; ++n) {
        Temp = path + ".~" + std::to_string(n);
        errno = 0;
        File = std::fopen(Temp.c_str(), "wbx");
        if (!File && errno != EEXIST)
            break;
    }
    if (!File) {
        Temp.clear();
        ReportUpdateFailure(path.c_str());
        return false;
    }
    return true;
}

void CReportFile::Write(std::string_view text) {
    if (!File || WriteFailed)
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t n = (end == std::string_view::npos ? text.size() : end) - start;
        if (n && std::fwrite(text.data() + start, 1, n, File) != n) {
            WriteFailed = true;
            return;
        }
        if (end == std::string_view::npos)
            break;
        if (std::fwrite("\r\n", 1, 2, File) != 2) {
            WriteFailed = true;
            return;
        }
        start = end + 1;
    }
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
        WriteFailed = true;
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
    if (!File)
        return false;
    bool ok = !WriteFailed && std::fflush(File) == 0 && !std::ferror(File);
    if (std::fclose(File) != 0)
        ok = false;
    File = nullptr;
    if (ok && std::rename(Temp.c_str(), Target.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::remove(Temp.c_str());
        ReportUpdateFailure(Target.c_str());
    }
    Temp.clear();
    return ok;
}

void CReportFile::Discard() {
    if (!File)
        return;
    std::fclose(File);
    File = nullptr;
    std::remove(Temp.c_str());
    Temp.clear();
}
