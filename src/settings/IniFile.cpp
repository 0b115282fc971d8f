#include "settings/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/MsgBox.h"
#include "common/Platform.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool SameName(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The section name of a "[Name]" line.
bool SectionName(std::string_view text, std::string_view& name) {
    std::string_view t = Trim(text);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// The key name and value of a "Key=Value" line (not a comment).
bool KeyLine(std::string_view text, std::string_view& key, std::string_view* value) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    std::string_view k = Trim(text.substr(0, eq));
    if (k.empty() || k[0] == ';')
        return false;
    key = k;
    if (value)
        *value = Trim(text.substr(eq + 1));
    return true;
}

// Writes bytes to a temporary file beside path and renames it into place, so
// that the old file stays whole when anything fails. The new file takes the
// given permission bits. *noRoom tells that the temporary file could not be
// made for another reason than a full disk (the folder does not take new files).
bool ReplaceFile(const std::string& path, const std::string& bytes, int mode, bool* noRoom) {
    *noRoom = false;
    std::string name;
    int fd = CreateTemporaryFile(path, name);
    if (fd < 0) {
        *noRoom = !IsDiskFullError(errno);
        return false;
    }
    bool ok = WriteAllAt(fd, bytes) && SetNewFileMode(fd, mode) && SyncFile(fd);
    if (close(fd) != 0)
        ok = false;
    if (ok && !RenameReplacing(name.c_str(), path.c_str()))
        ok = false;
    if (!ok)
        RemoveFile(name.c_str());
    return ok;
}

// Rewrites the file's contents where it lies, for a folder that takes no new
// file: the whole new text from the start, then the file is cut to its length.
bool ReplaceInPlace(const std::string& path, const std::string& bytes) {
    int fd = OpenForRewrite(path.c_str());
    if (fd < 0)
        return false;
    bool ok = WriteAllAt(fd, bytes) && TruncateFile(fd, int64_t(bytes.size())) && SyncFile(fd);
    if (close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

CIniFile::CIniFile(std::string path) : Path(std::move(path)) {
    // A settings file is ours: never reached through a symbolic link.
    OPENEDFILE file = OpenRegularFile(Path.c_str(), true);
    if (file.Fd < 0) {
        Failure = file.Failure;
        Error = file.Error;
        return;
    }
    Existed = true;
    if (!ReadWholeFile(file.Fd, Bytes)) {
        Failure = OpenFailure::Other;
        Error = errno;
        Bytes.clear();
    }
    close(file.Fd);
    if (Failure != OpenFailure::None)
        return;

    // Split once: every line with its own line end.
    const std::string_view bytes(Bytes);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t e = bytes.find_first_of("\r\n", i);
        if (e == std::string_view::npos) {
            Lines.push_back({bytes.substr(i), std::string_view()});
            break;
        }
        size_t endLen = (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ? 2 : 1;
        Lines.push_back({bytes.substr(i, e - i), bytes.substr(e, endLen)});
        i = e + endLen;
    }
}

std::string_view CIniFile::Keep(std::string text) {
    Added.push_back(std::move(text));
    return Added.back();
}

CIniFile::SectionSpan CIniFile::FindSection(const char* section) const {
    SectionSpan span{NoLine, NoLine};
    std::string_view name;
    for (size_t i = 0; i < Lines.size(); ++i) {
        // A section line begins with '[' after blanks: most lines are turned
        // away at their first byte.
        std::string_view text = Lines[i].Text;
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos || text[first] != '[')
            continue;
        if (!SectionName(text, name))
            continue;
        if (span.Header != NoLine) {
            span.End = i;
            return span;
        }
        if (SameName(name, section))
            span.Header = i;
    }
    if (span.Header != NoLine)
        span.End = Lines.size();
    return span;
}

size_t CIniFile::FindKey(const SectionSpan& span, const char* key) const {
    std::string_view name;
    for (size_t i = span.Header + 1; i < span.End; ++i)
        if (KeyLine(Lines[i].Text, name, nullptr) && SameName(name, key))
            return i;
    return NoLine;
}

bool CIniFile::FindValue(const char* section, const char* key, std::string_view& value) const {
    SectionSpan span = FindSection(section);
    if (span.Header == NoLine)
        return false;
    size_t at = FindKey(span, key);
    if (at == NoLine)
        return false;
    std::string_view name;
    KeyLine(Lines[at].Text, name, &value);
    return true;
}

bool CIniFile::KeyExists(const char* section, const char* key) const {
    std::string_view value;
    return FindValue(section, key, value);
}

int32_t CIniFile::ReadInteger(const char* section, const char* key, int32_t def) const {
    std::string_view found;
    if (!FindValue(section, key, found))
        return def;
    const std::string text(found);
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '$') {
        base = 16;
        p += 1;
    }
    if (*p == '\0')
        return def;
    uint64_t value = 0;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return def;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > 0xFFFFFFFFull)
            return def;
    }
    if (base == 16) // hexadecimal gives the 32-bit pattern: 0xFFFFFFFF is -1
        return negative ? int32_t(0u - uint32_t(value)) : int32_t(uint32_t(value));
    if (negative)
        return value <= uint64_t(INT32_MAX) + 1 ? int32_t(-int64_t(value)) : def;
    return value <= uint64_t(INT32_MAX) ? int32_t(value) : def;
}

std::string CIniFile::ReadRawString(const char* section, const char* key,
                                    const std::string& def) const {
    std::string_view value;
    if (!FindValue(section, key, value))
        return def;
    return std::string(value.substr(0, MaxValueLength));
}

std::string CIniFile::ReadString(const char* section, const char* key, const std::string& def,
                                 size_t limit) const {
    std::string_view value;
    if (!FindValue(section, key, value))
        return def;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, limit));
}

bool CIniFile::WriteString(const char* section, const char* key, const std::string& value) {
    if (!Readable())
        return false;
    const std::string oneLine = value.substr(0, value.find_first_of("\r\n"));
    const std::string_view newline =
        Lines.empty() || Lines[0].End.empty() ? std::string_view("\r\n") : Lines[0].End;

    SectionSpan span = FindSection(section);
    if (span.Header == NoLine) {
        if (!Lines.empty() && Lines.back().End.empty())
            Lines.back().End = newline;
        Lines.push_back({Keep(std::string("[") + section + "]"), newline});
        Lines.push_back({Keep(std::string(key) + "=" + oneLine), newline});
        return true;
    }
    size_t at = FindKey(span, key);
    if (at != NoLine) {
        // Keep the key as it is spelled in the file; only the value changes.
        std::string_view text = Lines[at].Text;
        Lines[at].Text = Keep(std::string(text.substr(0, text.find('=') + 1)) + oneLine);
        return true;
    }
    size_t last = span.Header;
    for (size_t i = span.Header + 1; i < span.End; ++i)
        if (!Trim(Lines[i].Text).empty())
            last = i;
    if (Lines[last].End.empty())
        Lines[last].End = newline;
    Lines.insert(Lines.begin() + std::ptrdiff_t(last + 1),
                 IniLine{Keep(std::string(key) + "=" + oneLine), newline});
    return true;
}

bool CIniFile::WriteInteger(const char* section, const char* key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool CIniFile::Save() {
    if (!Readable())
        return false;
    int mode = -1; // a new file's permission
    const EntryType entry = EntryTypeOf(Path.c_str());
    if (entry == EntryType::Unreachable)
        return false;
    if (entry != EntryType::Missing) {
        // Never written through a link, and never a folder, FIFO or device.
        if (entry != EntryType::Regular)
            return false;
        if (IsReadOnlyFile(Path.c_str()))
            return false;
        mode = FileMode(Path.c_str());
    }

    std::string out;
    size_t size = 0;
    for (const IniLine& line : Lines)
        size += line.Text.size() + line.End.size();
    out.reserve(size);
    for (const IniLine& line : Lines) {
        out += line.Text;
        out += line.End;
    }
    bool noRoom = false;
    if (ReplaceFile(Path, out, mode, &noRoom))
        return true;
    // A folder that takes no new file still lets its files be written.
    return entry != EntryType::Missing && noRoom && ReplaceInPlace(Path, out);
}
