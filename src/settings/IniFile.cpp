#include "settings/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/MsgBox.h"

namespace {

// One line of the file: its text and its own line end ("\r\n", "\n", "\r" or
// none for a last line without one).
struct IniLine {
    std::string Text;
    std::string End;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b) {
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

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::vector<IniLine> SplitLines(const std::string& bytes) {
    std::vector<IniLine> lines;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t e = bytes.find_first_of("\r\n", i);
        if (e == std::string::npos) {
            lines.push_back({bytes.substr(i), std::string()});
            break;
        }
        size_t endLen = (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ? 2 : 1;
        lines.push_back({bytes.substr(i, e - i), bytes.substr(e, endLen)});
        i = e + endLen;
    }
    return lines;
}

// The section name of a "[Name]" line.
bool SectionName(const std::string& text, std::string& name) {
    std::string t = Trim(text);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key name and value of a "Key=Value" line (not a comment).
bool KeyLine(const std::string& text, std::string& key, std::string* value) {
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    std::string k = Trim(text.substr(0, eq));
    if (k.empty() || k[0] == ';')
        return false;
    key = k;
    if (value)
        *value = Trim(text.substr(eq + 1));
    return true;
}

// Where a section lies in the lines: its header and the line after its last line.
struct SectionSpan {
    size_t Header = SIZE_MAX;
    size_t End = SIZE_MAX;
};

SectionSpan FindSection(const std::vector<IniLine>& lines, const char* section) {
    SectionSpan span;
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i].Text, name))
            continue;
        if (span.Header != SIZE_MAX) {
            span.End = i;
            return span;
        }
        if (SameName(name, section))
            span.Header = i;
    }
    if (span.Header != SIZE_MAX)
        span.End = lines.size();
    return span;
}

size_t FindKey(const std::vector<IniLine>& lines, const SectionSpan& span, const char* key) {
    std::string name;
    for (size_t i = span.Header + 1; i < span.End; ++i)
        if (KeyLine(lines[i].Text, name, nullptr) && SameName(name, key))
            return i;
    return SIZE_MAX;
}

// Writes bytes to a temporary file beside path and renames it into place, so
// that the old file stays whole when anything fails. The new file keeps the
// old one's permission bits.
bool ReplaceFile(const std::string& path, const std::string& bytes, mode_t mode) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (ok && fchmod(fd, mode) != 0)
        ok = false;
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && std::rename(name.data(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(name.data());
    return ok;
}

} // namespace

bool CIniFile::FindValue(const char* section, const char* key, std::string& value) const {
    std::string bytes;
    if (!ReadWholeFile(Path, bytes))
        return false;
    std::vector<IniLine> lines = SplitLines(bytes);
    SectionSpan span = FindSection(lines, section);
    if (span.Header == SIZE_MAX)
        return false;
    size_t at = FindKey(lines, span, key);
    if (at == SIZE_MAX)
        return false;
    std::string name;
    KeyLine(lines[at].Text, name, &value);
    return true;
}

bool CIniFile::KeyExists(const char* section, const char* key) const {
    std::string value;
    return FindValue(section, key, value);
}

int32_t CIniFile::ReadInteger(const char* section, const char* key, int32_t def) const {
    std::string text;
    if (!FindValue(section, key, text))
        return def;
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
    std::string value;
    if (!FindValue(section, key, value))
        return def;
    if (value.size() > size_t(MaxValueLength))
        value.resize(size_t(MaxValueLength));
    return value;
}

std::string CIniFile::ReadString(const char* section, const char* key,
                                 const std::string& def) const {
    std::string value;
    if (!FindValue(section, key, value))
        return def;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.size() > size_t(MaxValueLength))
        value.resize(size_t(MaxValueLength));
    return value;
}

bool CIniFile::WriteString(const char* section, const char* key, const std::string& value) {
    const std::string oneLine = value.substr(0, value.find_first_of("\r\n"));

    // Through a symbolic link the file it points at is replaced, not the link.
    std::string target = Path;
    if (char* real = realpath(Path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }

    std::string bytes;
    mode_t mode = 0666 & ~[] {
        mode_t mask = umask(0);
        umask(mask);
        return mask;
    }();
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (IsReadOnlyFile(target.c_str()))
            return false;
        if (!ReadWholeFile(target, bytes))
            return false;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }

    std::vector<IniLine> lines = SplitLines(bytes);
    const std::string newline = lines.empty() || lines[0].End.empty() ? "\r\n" : lines[0].End;

    SectionSpan span = FindSection(lines, section);
    if (span.Header == SIZE_MAX) {
        if (!lines.empty() && lines.back().End.empty())
            lines.back().End = newline;
        lines.push_back({std::string("[") + section + "]", newline});
        lines.push_back({std::string(key) + "=" + oneLine, newline});
    } else {
        size_t at = FindKey(lines, span, key);
        if (at != SIZE_MAX) {
            // Keep the key as it is spelled in the file; only the value changes.
            std::string& text = lines[at].Text;
            text = text.substr(0, text.find('=') + 1) + oneLine;
        } else {
            size_t last = span.Header;
            for (size_t i = span.Header + 1; i < span.End; ++i)
                if (!Trim(lines[i].Text).empty())
                    last = i;
            if (lines[last].End.empty())
                lines[last].End = newline;
            lines.insert(lines.begin() + std::ptrdiff_t(last + 1),
                         IniLine{std::string(key) + "=" + oneLine, newline});
        }
    }

    std::string out;
    for (const IniLine& line : lines)
        out += line.Text + line.End;
    return ReplaceFile(target, out, mode);
}

bool CIniFile::WriteInteger(const char* section, const char* key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}
