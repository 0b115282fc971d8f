// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "common/TextUtil.h"

namespace fs = std::filesystem;

// Makes one test's folder, builds paths in it and moves whole files in and out. The constructor
// settles Path, which ends with a separator, so File only has to append a name; Write, Read and
// Exists go through File. When no folder can be made, the test is marked failed but runs on with
// Path as "/tmp/", the value by which the destructor knows not to remove anything.
TempDir::TempDir() {
    std::error_code ec;
    std::string name = (fs::temp_directory_path(ec) / "korvant-test-XXXXXX").string();
    if (ec)
        name = "/tmp/korvant-test-XXXXXX";
    // mkdtemp fills in the X's in place, so it needs a writable copy that ends with a null byte.
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    if (mkdtemp(templ.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
        Path = "/tmp/";
        return;
    }
    // Path is still empty here, so File only turns the separators.
    Path = File(std::string(templ.data()) + "/");
}

std::string TempDir::File(const std::string& name) const {
    std::string file = Path + name;
#ifdef _WIN32
    // No byte of a double-byte character is '/': every one is a separator.
    for (char& c : file)
        if (c == '/')
            c = '\\';
#endif
    return file;
}

TempDir::~TempDir() {
    if (Path == "/tmp/")
        return;
    std::error_code ec;
    // A test may have taken the write permission away; give it back so that
    // everything can be removed.
    fs::permissions(FileSystemPath(Path), fs::perms::owner_all, fs::perm_options::add, ec);
    // A folder comes before its contents in this walk, so it has its permissions back before
    // increment opens it.
    for (auto it = fs::recursive_directory_iterator(FileSystemPath(Path), ec);
         !ec && it != fs::end(it); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FileSystemPath(Path), ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    WriteFile(File(name), bytes);
}

std::string TempDir::Read(const std::string& name) const {
    return ReadFile(File(name));
}

bool TempDir::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(FileSystemPath(File(name)), ec) || FileExists(File(name).c_str());
}

void TempDir::WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(FileSystemPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the check, so that an error in flushing the last bytes also fails the test.
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::string TempDir::ReadFile(const std::string& path) {
    std::ifstream in(FileSystemPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
