// SPDX-License-Identifier: GPL-3.0-or-later
// A unique folder under /tmp for one test, removed with everything in it
// (read-only files and folders included) when the object ends.
#pragma once

#include <filesystem>
#include <string>

#include "common/Platform.h"

// True in the Windows build: a test of a POSIX facility that Windows has not
// (permission bits, symbolic links for every user) skips itself there.
#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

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
