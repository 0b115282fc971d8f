// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers on zero-terminated byte text (Shift-JIS) and on file names.
//
// Every helper that walks text character by character takes a Shift-JIS lead
// byte and the byte after it as one unit: the second byte is never taken for a
// delimiter, quote, bracket, backslash or letter. Lengths and limits are byte
// counts. A file name's folder separators are the system's: '/' on POSIX,
// '\\' and '/' on Windows (LastPathSeparator in Platform.h finds the last).
#pragma once

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

// The first byte of a Shift-JIS double-byte character (81-9F, E0-FC hex).
bool IsLeadByte(unsigned char c);

// Copies at most n bytes of src (fewer when it ends) and a terminator into dst
// (which holds n + 1 bytes); returns the position in src after the last copied byte.
const char* CopyText(char* dst, const char* src, int n);

// An owned copy of the text (nullptr gives the empty text).
std::string DupText(const char* text);

// Removes trailing blanks and tabs.
void TrimRight(char* text);

// The last byte of the text, 0 for the empty text.
char LastChar(const char* text);

// Ends the text at its first carriage return or line feed.
void CutAtLineEnd(char* text);

// A copy of the text without its carriage-return bytes.
std::string DropCarriageReturns(const char* text);

// Turns the single-byte letters a-z into A-Z; double-byte characters stay.
void UpperCaseSjis(char* text);
void UpperCaseSjis(std::string& text);

// The byte with a-z turned into A-Z (every other byte as it is).
inline char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
// The same bytes but for the letter case of a-z and A-Z.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

// True when every byte is one of 0-9; true for the empty text.
bool IsAllDigits(const char* text);
bool IsAllDigits(std::string_view text);

// value = value * 10 + (byte & 15) over at most n bytes (all bytes when n < 0),
// without testing for digits; wraps like a 32-bit integer.
int32_t ParseDigits(const char* text, int n);
int32_t ParseDigits(std::string_view text, int n);

// Cuts the next token off text (changed in place) at the first delimiter outside
// double quotes; a token enclosed in double quotes loses them. Returns the token;
// *rest points after the delimiter, or at the end of the text without one.
char* SplitToken(char* text, char delimiter, char** rest);

// Copies src into dst up to the first delimiter that is not nested (a closing
// bracket delimiter counts its opening bracket: [] {} () <> and the half-width
// corner brackets A2/A3 hex). At most n bytes are copied, then a terminator.
// Returns the position after the ending delimiter, or nullptr when src ended first.
const char* ClipToDelimiter(char* dst, const char* src, char delimiter, int n);

// The longest path the system's file calls take, in bytes (without the
// terminator); a buffer of PathBufferSize bytes holds any of them. At least
// 4096 bytes: Windows, whose PATH_MAX is the classic 260, takes far longer
// paths through its long-path form.
constexpr int PathBufferSize = PATH_MAX > 4096 ? PATH_MAX : 4096;
constexpr int MaxPathBytes = PathBufferSize - 1;

// True when the file can be opened for reading and is not a folder. The test
// never waits: a FIFO without a writer does not hang it.
bool FileExists(const char* path);

// The folder part of path up to and including its last '/', whole (at most
// MaxPathBytes bytes); the empty text for a bare file name. dst holds at least
// PathBufferSize bytes.
void FolderOf(char* dst, const char* path);

// Why a file could not be opened for reading as a regular file.
enum class OpenFailure { None, Missing, Folder, SymbolicLink, NotRegular, Other };

struct OPENEDFILE {
    int Fd = -1; // the open file, -1 when it could not be opened
    OpenFailure Failure = OpenFailure::None;
    int Error = 0; // errno of an OpenFailure::Other
};

// Opens path for reading when it is a regular file. The open never waits (a
// FIFO or a device is refused, not read); with noLinks a symbolic link is
// refused too. The caller closes Fd.
OPENEDFILE OpenRegularFile(const char* path, bool noLinks);

// Reads the rest of an open file into bytes; false on a read error (errno set).
bool ReadWholeFile(int fd, std::string& bytes);

// The reason of a failed OpenRegularFile or read, as a short phrase in English
// or Japanese: "it is a folder", "it is not a regular file", ... For
// OpenFailure::Other the system's text of Error.
std::string OpenFailureText(OpenFailure failure, int error, bool english);

// The part after the last '.' of the path, searched from the end down to the
// second byte; the empty text when there is none. Separators are not looked at.
const char* ExtensionOf(const char* path);

// Replaces the last '.' and all after it by extension (which brings its own '.',
// or is empty to remove it), or appends it when the path has no '.'. An empty
// path stays empty. The char* form relies on the caller's room.
void SetExtension(char* path, const char* extension);
void SetExtension(std::string& path, const char* extension);

// The stored form of a multi-line setting: in double quotes, CR LF tab and
// backslash written as \r \n \t \\ (double-byte characters unchanged).
std::string EscapeIniText(const char* text);
// The inverse of EscapeIniText.
std::string UnescapeIniText(const char* text);

// A command line from a browser template: "%%" gives "%", the first "%1" the
// argument, any other pair nothing; without a "%1" a blank and the argument are
// appended.
std::string SubstituteArgument(const char* templ, const char* argument);

// printf-style into a text of any length; FormatTextV takes the arguments
// as a va_list, for functions of their own variable arguments.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
