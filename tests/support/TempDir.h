// SPDX-License-Identifier: GPL-3.0-or-later
// A unique folder under /tmp for one test, removed with everything in it
// (read-only files and folders included) when the object ends.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

// True in the Windows build: a test of a POSIX facility that Windows has not
// (permission bits, symbolic links for every user) skips itself there.
#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// A path as the core holds it as the file system library takes it: on Windows
// the core's paths are UTF-8 (the library would read narrow text in the code
// page), and bytes that are no UTF-8 are the code page's, as the core reads
// them too.
inline std::filesystem::path SystemPath(const std::string& path) {
#ifdef _WIN32
    try {
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    } catch (const std::exception&) {
        return std::filesystem::path(path);
    }
#else
    return std::filesystem::path(path);
#endif
}

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending with its separator (on Windows '\\', as the program
    // writes paths there).
    const std::string& path() const { return Path; }
    // path() + name, with the name's '/' as the system's separator.
    std::string File(const std::string& name) const;

    // Whole files as bytes; name is relative to the folder. Write fails the
    // test (ADD_FAILURE) when the file cannot be written; Read gives the empty
    // text for a missing file.
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // The same on absolute paths.
    static void WriteFile(const std::string& path, const std::string& bytes);
    static std::string ReadFile(const std::string& path);

  private:
    std::string Path;
};
