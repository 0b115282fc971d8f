// A Windows-style INI file: "[Section]" lines open sections, "Key=Value" lines
// hold keys. Section and key names match without regard to letter case (ASCII
// letters); names and values are trimmed of blanks and tabs; lines starting with
// ';' are comments. The first section of a name and its first key of a name count.
//
// Every call works on the file itself, as the private profile functions do: a
// read opens and reads it, a write reads it, changes the one key and writes it
// back. A write replaces an existing key's line in place, puts a new key after
// the last non-blank line of its section and a new section at the end of the
// file; every other line keeps its bytes, its line end included. New lines take
// the line end of the file's first line (CR LF for a new file, as a Windows INI
// has it). The file is written to a temporary file beside it and renamed into
// place, so a failed write leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class CIniFile {
  public:
    explicit CIniFile(std::string path) : Path(std::move(path)) {}

    // The stored number (decimal, or hexadecimal after "0x" or "$", with an
    // optional sign); def when the key is missing or its value is not a number
    // that fits 32 bits.
    int32_t ReadInteger(const char* section, const char* key, int32_t def) const;

    // The stored text, at most MaxValueLength bytes, without a pair of double
    // quotes that encloses the whole value; def when the key is missing.
    std::string ReadString(const char* section, const char* key, const std::string& def) const;

    // True when the section holds the key.
    bool KeyExists(const char* section, const char* key) const;

    // As ReadString, but enclosing double quotes are kept.
    std::string ReadRawString(const char* section, const char* key, const std::string& def) const;

    // Stores the value as it is; a value is one line, so it is cut at its first
    // carriage return or line feed. False when the file cannot be written: a
    // read-only file (no write permission bit), a folder that cannot take the
    // new file, a full disk.
    bool WriteString(const char* section, const char* key, const std::string& value);
    bool WriteInteger(const char* section, const char* key, int32_t value);

    static constexpr int MaxValueLength = 2047;

  private:
    bool FindValue(const char* section, const char* key, std::string& value) const;

    std::string Path;
};
