// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileOps.h"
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

// A section's name in capitals: the key it is found by.
std::string NameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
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
// file: the room for the new length is taken first (the old content stays
// whole when the disk has none), then the whole new text from the start,
// then the file is cut to its length.
bool ReplaceInPlace(const std::string& path, const std::string& bytes) {
    IFileOps& ops = FileOps();
    const FileHandle handle = ops.OpenFile(path.c_str(), FileAccess::ReadWriteNoFollow);
    if (handle == NoFile)
        return false;
    const int64_t length = int64_t(bytes.size());
    bool ok = ops.Reserve(handle, length) &&
              ops.WriteAt(handle, bytes.data(), bytes.size(), 0) == length &&
              ops.Truncate(handle, length) && ops.Flush(handle);
    if (!ops.CloseFile(handle))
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
    // A large file is mapped rather than copied: most of it is sections
    // that are only ever passed over. A file that is cut short while it is
    // mapped, or that cannot be mapped, is read into memory instead.
    // Windows lets no file be replaced while a view of it is mapped, and Save
    // replaces the file: there the file is always read into memory.
#ifdef _WIN32
    constexpr bool mapLargeFiles = false;
#else
    constexpr bool mapLargeFiles = true;
#endif
    struct stat st;
    if (mapLargeFiles && fstat(file.Fd, &st) == 0 && st.st_size >= MapFrom &&
        uint64_t(st.st_size) <= SIZE_MAX) {
        if (const void* mapped = MapFile(file.Fd, size_t(st.st_size))) {
            Mapped = mapped;
            MappedSize = size_t(st.st_size);
            Bytes = std::string_view(static_cast<const char*>(mapped), MappedSize);
            FindSections();
            if (!MappedFileChanged(Mapped)) {
                close(file.Fd);
                return;
            }
            Sections.clear();
            FirstSection.clear();
            Release();
        }
    }
    if (lseek(file.Fd, 0, SEEK_SET) != 0 || !ReadWholeFile(file.Fd, Read)) {
        Failure = OpenFailure::Other;
        Error = errno;
        Read.clear();
    }
    close(file.Fd);
    if (Failure != OpenFailure::None)
        return;
    Bytes = Read;
    FindSections();
}

CIniFile::~CIniFile() {
    Release();
}

void CIniFile::Release() {
    if (Mapped)
        UnmapFile(Mapped, MappedSize);
    Mapped = nullptr;
    MappedSize = 0;
    Bytes = std::string_view();
}

// One pass over the bytes for the section headers: a header is a line whose
// first byte after blanks is '['. The '[' bytes are few, and each is checked
// for standing at the start of a line.
void CIniFile::FindSections() {
    const std::string_view bytes = Bytes;
    // A file saved by an editor as UTF-8 may begin with its byte order mark:
    // the first line starts after it, and the mark stays before the first
    // section on a rewrite.
    const size_t start = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    size_t at = start;
    while ((at = bytes.find('[', at)) != std::string_view::npos) {
        size_t begin = at;
        while (begin > start && IsBlank(bytes[begin - 1]))
            --begin;
        size_t lineEnd = bytes.find_first_of("\r\n", at);
        if (lineEnd == std::string_view::npos)
            lineEnd = bytes.size();
        if (begin == start || bytes[begin - 1] == '\n' || bytes[begin - 1] == '\r') {
            std::string_view name;
            SectionName(bytes.substr(begin, lineEnd - begin), name);
            if (!Sections.empty())
                Sections.back().End = begin;
            FirstSection.emplace(NameKey(name), Sections.size());
            IniSection section;
            section.Begin = begin;
            section.End = bytes.size();
            Sections.push_back(std::move(section));
        }
        at = lineEnd;
    }
    FileSections = Sections.size();
}

// The lines of a section, split out at the first look.
std::vector<CIniFile::IniLine>& CIniFile::LinesOf(size_t section) const {
    IniSection& s = Sections[section];
    if (!s.Split) {
        const std::string_view bytes = Bytes.substr(s.Begin, s.End - s.Begin);
        size_t i = 0;
        while (i < bytes.size()) {
            size_t e = bytes.find_first_of("\r\n", i);
            if (e == std::string_view::npos) {
                s.Lines.push_back({bytes.substr(i), std::string_view()});
                break;
            }
            size_t endLen =
                (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ? 2 : 1;
            s.Lines.push_back({bytes.substr(i, e - i), bytes.substr(e, endLen)});
            i = e + endLen;
        }
        s.Split = true;
    }
    return s.Lines;
}

std::string_view CIniFile::Keep(std::string text) {
    Added.push_back(std::move(text));
    return Added.back();
}

// New lines take the line end of the file's first line (CR LF for a new file
// or one of a single line without one).
std::string_view CIniFile::NewLineEnd() const {
    const std::string_view bytes = Bytes;
    const size_t e = bytes.find_first_of("\r\n");
    if (e == std::string_view::npos)
        return "\r\n";
    if (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n')
        return bytes.substr(e, 2);
    return bytes.substr(e, 1);
}

size_t CIniFile::FindSection(const char* section) const {
    auto found = FirstSection.find(NameKey(section));
    return found == FirstSection.end() ? NoSection : found->second;
}

size_t CIniFile::FindKey(const std::vector<IniLine>& lines, const char* key) {
    std::string_view name;
    for (size_t i = 1; i < lines.size(); ++i)
        if (KeyLine(lines[i].Text, name, nullptr) && SameName(name, key))
            return i;
    return NoLine;
}

bool CIniFile::FindValue(const char* section, const char* key, std::string_view& value) const {
    const size_t at = FindSection(section);
    if (at == NoSection)
        return false;
    const std::vector<IniLine>& lines = LinesOf(at);
    const size_t line = FindKey(lines, key);
    if (line == NoLine)
        return false;
    std::string_view name;
    KeyLine(lines[line].Text, name, &value);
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
    const std::string_view newline = NewLineEnd();

    const size_t at = FindSection(section);
    if (at == NoSection) {
        // A new section goes at the end of the file, on a line of its own.
        if (!Sections.empty()) {
            std::vector<IniLine>& last = LinesOf(Sections.size() - 1);
            if (!last.empty() && last.back().End.empty())
                last.back().End = newline;
        } else if (!Bytes.empty() && Bytes.back() != '\n' && Bytes.back() != '\r') {
            LeadNeedsEnd = true;
        }
        FirstSection.emplace(NameKey(section), Sections.size());
        IniSection added;
        added.Split = true;
        added.Lines.push_back({Keep(std::string("[") + section + "]"), newline});
        added.Lines.push_back({Keep(std::string(key) + "=" + oneLine), newline});
        Sections.push_back(std::move(added));
        return true;
    }
    std::vector<IniLine>& lines = LinesOf(at);
    const size_t line = FindKey(lines, key);
    if (line != NoLine) {
        // Keep the key as it is spelled in the file; only the value changes.
        std::string_view text = lines[line].Text;
        lines[line].Text = Keep(std::string(text.substr(0, text.find('=') + 1)) + oneLine);
        return true;
    }
    // A new key goes after the section's last line that is not blank.
    size_t last = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (!Trim(lines[i].Text).empty())
            last = i;
    if (lines[last].End.empty())
        lines[last].End = newline;
    lines.insert(lines.begin() + std::ptrdiff_t(last + 1),
                 IniLine{Keep(std::string(key) + "=" + oneLine), newline});
    return true;
}

bool CIniFile::WriteInteger(const char* section, const char* key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool CIniFile::Save() {
    if (!Readable())
        return false;
    // A file cut short under its mapping since it was read: its bytes are
    // no longer what was read, and writing them back would lose the rest.
    if (Mapped && MappedFileChanged(Mapped))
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

    // The bytes before the first section, then every section: as it was
    // read when it was never looked at, else its lines.
    std::string out;
    const size_t lead = FileSections > 0 ? Sections[0].Begin : Bytes.size();
    out.reserve(Bytes.size() + 4096);
    out.append(Bytes.substr(0, lead));
    if (LeadNeedsEnd)
        out += NewLineEnd();
    for (const IniSection& section : Sections) {
        if (!section.Split) {
            out.append(Bytes.substr(section.Begin, section.End - section.Begin));
            continue;
        }
        for (const IniLine& line : section.Lines) {
            out += line.Text;
            out += line.End;
        }
    }
    bool noRoom = false;
    if (ReplaceFile(Path, out, mode, &noRoom))
        return true;
    // A folder that takes no new file still lets its files be written.
    return entry != EntryType::Missing && noRoom && ReplaceInPlace(Path, out);
}
