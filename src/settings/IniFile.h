// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows-style INI file: "[Section]" lines open sections, "Key=Value" lines
// hold keys. Section and key names match without regard to letter case (ASCII
// letters); names and values are trimmed of blanks and tabs; lines starting with
// ';' are comments. The first section of a name and its first key of a name count.
//
// The file is read once, when the object is made, and one pass over its bytes
// notes where every section lies; a section is split into lines only when a
// key of it is looked for, so that a large file of foreign sections costs
// little more than reading it. Reads and writes work on those lines, and Save
// writes the file back whole, the sections never looked at as they were read. A
// write replaces an existing key's line in place, puts a new key after the last
// non-blank line of its section and a new section at the end of the file; every
// other line keeps its bytes, its line end included. New lines take the line
// end of the file's first line (CR LF for a new file, as a Windows INI has it).
//
// The file is only ever a regular file reached by its own name: a symbolic
// link, a folder, a FIFO or a device is neither read nor written, and opening
// never waits. Save writes to a temporary file beside the file and renames it
// into place, so a failed write leaves the old file as it was; where no new
// file can be made in the folder (a folder without write permission) the
// file's contents are replaced in place instead.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/TextUtil.h"

class CIniFile {
  public:
    // Reads the file. A missing file is an empty one; a file that cannot be
    // read leaves the object empty, and Readable() tells why.
    explicit CIniFile(std::string path);
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // False when the file is there but could not be read; ReadFailure and
    // ReadError say why (as OpenRegularFile gives it).
    bool Readable() const {
        return Failure == OpenFailure::None || Failure == OpenFailure::Missing;
    }
    OpenFailure ReadFailure() const { return Failure; }
    int ReadError() const { return Error; }

    // The stored number (decimal, or hexadecimal after "0x" or "$", with an
    // optional sign); def when the key is missing or its value is not a number
    // that fits 32 bits.
    int32_t ReadInteger(const char* section, const char* key, int32_t def) const;

    // The stored text, at most limit bytes, without a pair of double quotes
    // that encloses the whole value; def when the key is missing.
    std::string ReadString(const char* section, const char* key, const std::string& def,
                           size_t limit = MaxValueLength) const;

    // True when the section holds the key.
    bool KeyExists(const char* section, const char* key) const;

    // As ReadString, but enclosing double quotes are kept.
    std::string ReadRawString(const char* section, const char* key, const std::string& def) const;

    // Stores the value as it is in the lines; a value is one line, so it is cut
    // at its first carriage return or line feed. False when the file could not
    // be read: a file that was not read is never overwritten.
    bool WriteString(const char* section, const char* key, const std::string& value);
    bool WriteInteger(const char* section, const char* key, int32_t value);

    // Writes the lines back to the file. False when it cannot be written: it
    // could not be read, it is read-only (no write permission bit), it is not a
    // regular file of its own name, the folder cannot take it, the disk is full.
    bool Save();

    static constexpr size_t MaxValueLength = 2047;

  private:
    // One line of a section: its text and its own line end ("\r\n", "\n",
    // "\r" or none for a last line without one). Both point into Bytes or Added.
    struct IniLine {
        std::string_view Text;
        std::string_view End;
    };
    // One section: the bytes [Begin, End) of the file from its header line on
    // (none for a section added by a write), and its lines, header first, once
    // they have been split out.
    struct IniSection {
        size_t Begin = 0;
        size_t End = 0;
        bool Split = false;
        std::vector<IniLine> Lines;
    };
    static constexpr size_t NoSection = size_t(-1);
    static constexpr size_t NoLine = size_t(-1);

    void FindSections();
    size_t FindSection(const char* section) const;
    std::vector<IniLine>& LinesOf(size_t section) const;
    static size_t FindKey(const std::vector<IniLine>& lines, const char* key);
    bool FindValue(const char* section, const char* key, std::string_view& value) const;
    std::string_view Keep(std::string text);
    std::string_view NewLineEnd() const;

    std::string Path;
    OpenFailure Failure = OpenFailure::None;
    int Error = 0;
    bool Existed = false;
    // The file's bytes: a mapping of a large file, else the text read.
    std::string_view Bytes;
    std::string Read;
    const void* Mapped = nullptr;
    size_t MappedSize = 0;
    // Files from this size on are mapped; a small one costs less to read.
    static constexpr int64_t MapFrom = 256 * 1024;
    void Release();
    std::deque<std::string> Added; // texts of changed and new lines
    // The file's sections in their order; lines are split out of a section
    // when it is first looked at, also by a read, hence mutable.
    mutable std::vector<IniSection> Sections;
    size_t FileSections = 0; // the sections read from the file, first in Sections
    // The first section of each name, by the name in capitals (names match
    // without regard to letter case).
    std::unordered_map<std::string, size_t> FirstSection;
    // The bytes before the first section need a line end before a section
    // added behind them (a file of comments whose last line has none).
    bool LeadNeedsEnd = false;
};
