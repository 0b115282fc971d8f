// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Platform.h"

namespace {

// Length of the character at p: 2 for a lead byte followed by a byte, else 1.
inline int CharLength(const char* p) {
    return (IsLeadByte(static_cast<unsigned char>(p[0])) && p[1] != '\0') ? 2 : 1;
}

// The opening bracket for a closing-bracket delimiter, 0 for any other delimiter.
char OpeningBracket(char closing) {
    switch (closing) {
    case ']':
        return '[';
    case '}':
        return '{';
    case ')':
        return '(';
    case '>':
        return '<';
    case '\xA3':
        return '\xA2';
    default:
        return 0;
    }
}

} // namespace

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// dst needs n + 1 bytes. src is not read past its first n bytes, so it may be an unterminated
// field; the result points at the first byte not copied, where a next copy can go on.
const char* CopyText(char* dst, const char* src, int n) {
    int i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
    return src + i;
}

std::string DupText(const char* text) {
    return text ? std::string(text) : std::string();
}

void TrimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    text[n] = '\0';
}

char LastChar(const char* text) {
    size_t n = std::strlen(text);
    return n ? text[n - 1] : '\0';
}

void CutAtLineEnd(char* text) {
    text[std::strcspn(text, "\r\n")] = '\0';
}

std::string DropCarriageReturns(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '\r')
            out += *p;
    return out;
}

void UpperCaseSjis(char* text) {
    for (char* p = text; *p;) {
        int len = CharLength(p);
        if (len == 1 && *p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
        p += len;
    }
}

void UpperCaseSjis(std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
        ++i;
    }
}

bool IsAllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsAllDigits(const char* text) {
    return IsAllDigits(std::string_view(text));
}

// The low four bits are taken without a test: "7" (0x37) gives 7 and a blank (0x20) gives 0, so "
// 42" is 42 but "4 2" is 402. A negative n takes the whole text.
int32_t ParseDigits(std::string_view text, int n) {
    // Unsigned arithmetic gives the wrap-around of a 32-bit integer without
    // undefined behaviour.
    uint32_t value = 0;
    size_t count = n < 0 ? text.size() : std::min(text.size(), size_t(n));
    for (size_t i = 0; i < count; ++i)
        value = value * 10u + (static_cast<unsigned char>(text[i]) & 15u);
    return int32_t(value);
}

int32_t ParseDigits(const char* text, int n) {
    if (n < 0)
        return ParseDigits(std::string_view(text), n);
    // Only the first n bytes are looked at: the text may be a field that is
    // not terminated within them.
    size_t len = 0;
    while (len < size_t(n) && text[len] != '\0')
        ++len;
    return ParseDigits(std::string_view(text, len), n);
}

// Writes a null over the first delimiter outside quotes and sets *rest behind it: "a,b",c gives
// the token a,b and the rest c. Without a delimiter *rest points at the terminator, so a further
// call gives an empty token. An unclosed quote hides the delimiters after it.
char* SplitToken(char* text, char delimiter, char** rest) {
    char* token = text;
    char* closeQuote = nullptr; // position of the last closing quote
    int depth = 0;
    char* p = text;
    char* end = nullptr; // where the token ends
    while (*p) {
        int len = CharLength(p);
        if (len == 1) {
            if (*p == '"') {
                if (depth == 0) {
                    depth = 1;
                } else {
                    depth = 0;
                    closeQuote = p;
                }
            } else if (*p == delimiter && depth == 0) {
                *p = '\0';
                end = p;
                *rest = p + 1;
                break;
            }
        }
        p += len;
    }
    if (!end) {
        end = p;
        *rest = p;
    }
    // A token that is enclosed in double quotes as a whole loses them.
    if (token[0] == '"' && closeQuote && closeQuote + 1 == end) {
        *closeQuote = '\0';
        return token + 1;
    }
    return token;
}

// dst needs n + 1 bytes. Brackets may nest: with ']' the text a[b]c]d gives a[b]c and a pointer to
// d. Bytes past n are dropped but still scanned, so the pointer is right even when dst is full.
// Null means that no delimiter was found.
const char* ClipToDelimiter(char* dst, const char* src, char delimiter, int n) {
    const char opening = OpeningBracket(delimiter);
    int depth = 0;
    int copied = 0;
    const char* p = src;
    auto put = [&](char c) {
        if (copied < n)
            dst[copied++] = c;
    };
    while (*p) {
        int len = CharLength(p);
        if (len == 2) {
            put(p[0]);
            put(p[1]);
            p += 2;
            continue;
        }
        if (*p == delimiter) {
            if (depth == 0) {
                dst[copied] = '\0';
                return p + 1;
            }
            --depth;
        } else if (opening && *p == opening) {
            ++depth;
        }
        put(*p);
        ++p;
    }
    dst[copied] = '\0';
    return nullptr;
}

void FolderOf(char* dst, const char* path) {
    const size_t slash = LastPathSeparator(path);
    int len = slash == std::string_view::npos ? 0 : int(slash + 1);
    CopyText(dst, path, len < MaxPathBytes ? len : MaxPathBytes);
}

bool ReadWholeFile(int fd, std::string& bytes) {
    bytes.clear();
    // Read straight into the text, sized from the file's length, so that a
    // large file is neither copied through a buffer nor grown step by step;
    // a file that grows meanwhile is read on to its end all the same.
    struct stat st;
    size_t want = 65536;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        want = size_t(st.st_size) + 1; // one more byte to see the end at once
    size_t used = 0;
    bytes.resize(want);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return false;
        }
        if (n == 0) {
            bytes.resize(used);
            return true;
        }
        used += size_t(n);
    }
}

// error counts for OpenFailure::Other alone; the other cases speak for themselves.
std::string OpenFailureText(OpenFailure failure, int error, bool english) {
    switch (failure) {
    case OpenFailure::None:
        return std::string();
    case OpenFailure::Missing:
        return english ? "it does not exist" : "ファイルがありません";
    case OpenFailure::Folder:
        return english ? "it is a folder" : "フォルダです";
    case OpenFailure::SymbolicLink:
        return english ? "it is a symbolic link" : "シンボリックリンクです";
    case OpenFailure::NotRegular:
        return english ? "it is not a regular file" : "通常のファイルではありません";
    case OpenFailure::Other:
        break;
    }
    if (error == EACCES || error == EPERM)
        return english ? "permission denied" : "読み取りの権限がありません";
    return english ? std::string(std::strerror(error))
                   : std::string("読み取りエラー: ") + std::strerror(error);
}

const char* ExtensionOf(const char* path) {
    size_t n = std::strlen(path);
    // Index 0 is left out, so a dot that begins the text starts no extension: .ini gives the empty
    // text at its end, LOG.TXT gives TXT.
    for (size_t i = n; i-- > 1;)
        if (path[i] == '.')
            return path + i + 1;
    return path + n;
}

// The old dot goes too, so extension brings its own: A.LOG with .TXT becomes A.TXT. A name without
// a dot gets it appended, and the buffer must have room for that.
void SetExtension(char* path, const char* extension) {
    size_t n = std::strlen(path);
    if (n == 0)
        return;
    size_t at = n;
    for (size_t i = n; i-- > 0;)
        if (path[i] == '.') {
            at = i;
            break;
        }
    std::strcpy(path + at, extension);
}

void SetExtension(std::string& path, const char* extension) {
    if (path.empty())
        return;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.erase(dot);
    path += extension;
}

// A quote inside the text is left as it is, since UnescapeIniText takes a quote as the closing one
// just in the last byte: a"b is stored as "a"b" and comes back whole. Two-byte characters are
// copied as pairs, or a second byte equal to "\" would be doubled.
std::string EscapeIniText(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p;) {
        if (CharLength(p) == 2) {
            out.append(p, 2);
            p += 2;
            continue;
        }
        switch (*p) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += *p;
        }
        ++p;
    }
    out += '"';
    return out;
}

std::string UnescapeIniText(const char* text) {
    std::string out;
    const char* p = text;
    const bool quoted = *p == '"';
    if (quoted)
        ++p;
    while (*p) {
        if (CharLength(p) == 2) {
            out.append(p, 2);
            p += 2;
            continue;
        }
        if (*p == '\\') {
            char next = p[1];
            if (next == '\0') // a backslash as the last byte is dropped
                break;
            switch (next) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default: // "\\" and any other escaped byte give that byte
                out += next;
            }
            p += 2;
            continue;
        }
        if (*p == '"' && quoted && p[1] == '\0')
            break;
        out += *p;
        ++p;
    }
    return out;
}

// "%%" gives one percent sign, the first %1 gives argument, and any other % drops out with the
// byte after it. Without %1 the argument is added behind a blank: view with a.txt becomes view
// a.txt.
std::string SubstituteArgument(const char* templ, const char* argument) {
    std::string out;
    bool used = false;
    for (const char* p = templ; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        char next = p[1];
        if (next == '\0')
            break;
        if (next == '%') {
            out += '%';
        } else if (next == '1' && !used) {
            out += argument;
            used = true;
        }
        ++p;
    }
    if (!used) {
        out += ' ';
        out += argument;
    }
    return out;
}

std::string FormatTextV(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), size_t(n) + 1, format, again);
    va_end(again);
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}
