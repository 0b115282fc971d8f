// Text helpers where the POSIX file system differs from the one the program
// was made for: what counts as an existing file.
#include "common/TextUtil.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TempDir.h"

TEST(TextUtilFiles, OnlyAFileThatCanBeOpenedForReadingExists) {
    TempDir dir;
    dir.Write("log.nvr", "x");
    std::filesystem::create_directory(dir.File("folder.nvr"));
    const struct {
        const char* name;
        std::string path;
        bool exists;
    } cases[] = {
        {"file", dir.File("log.nvr"), true},
        {"missing", dir.File("missing.nvr"), false},
        // A folder is no file: the log opener must not take it for one.
        {"folder", dir.File("folder.nvr"), false},
        {"folder with separator", dir.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.path.c_str()), c.exists);
    }
}
