// SPDX-License-Identifier: GPL-3.0-or-later
// The platform functions the core reaches the system through, on the system
// the tests run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/Platform.h"
#include "common/StandardText.h"
#include "common/TextUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// The result is 1 for the same file, 0 for two different files and -1 when they cannot be
// compared, so it must not be used as a plain truth value: -1 would count as true.
TEST(PlatformTest, FilesAreKnownByIdentityNotByName) {
    TempDir dir;
    dir.Write("a.nvr", "a");
    dir.Write("b.nvr", "b");
    // The folder has to exist, or the path "sub/../a.nvr" would not resolve on a POSIX system.
    fs::create_directory(dir.File("sub"));
    EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("b.nvr")), 0);
    EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("sub/../a.nvr")), 1);
    EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("missing.nvr")), -1);
    // Taking the error code keeps a file system without hard links from failing the test by an
    // exception; the check is then left out.
    std::error_code ec;
    fs::create_hard_link(dir.File("a.nvr"), dir.File("hard.nvr"), ec);
    if (!ec) {
        EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("hard.nvr")), 1);
    }
}

TEST(PlatformTest, EntryTypes) {
    TempDir dir;
    dir.Write("log.nvr", "x");
    fs::create_directory(dir.File("sub"));
    EXPECT_EQ(EntryTypeOf(dir.File("log.nvr").c_str()), EntryType::Regular);
    EXPECT_EQ(EntryTypeOf(dir.File("sub").c_str()), EntryType::Folder);
    EXPECT_EQ(EntryTypeOf(dir.File("missing").c_str()), EntryType::Missing);
    // A name below a file is missing too, not a failure to reach it.
    EXPECT_EQ(EntryTypeOf(dir.File("log.nvr/x").c_str()), EntryType::Missing);
    if (OnWindows)
        return; // symbolic links need a privilege there
    fs::create_directory_symlink(dir.File("sub"), dir.File("link"));
    // By default the link itself is judged, which gives Other. Passing true follows it to the
    // folder.
    EXPECT_EQ(EntryTypeOf(dir.File("link").c_str()), EntryType::Other);
    EXPECT_EQ(EntryTypeOf(dir.File("link").c_str(), true), EntryType::Folder);
}

TEST(PlatformTest, NewFilesAndReplacingRenames) {
    TempDir dir;
    dir.Write("taken.txt", "old");
    errno = 0;
    EXPECT_EQ(CreateNewFile(dir.File("taken.txt").c_str()), nullptr);
    EXPECT_EQ(errno, EEXIST);
    // The refused call must not have truncated the file that was in the way.
    EXPECT_EQ(dir.Read("taken.txt"), "old");

    std::FILE* file = CreateNewFile(dir.File("new.txt").c_str());
    ASSERT_NE(file, nullptr);
    // Binary: a line end reaches the disk as it was written.
    std::fputs("line\r\nnext\n", file);
    // Closing flushes the buffered text, which the read below needs.
    std::fclose(file);
    EXPECT_EQ(dir.Read("new.txt"), "line\r\nnext\n");

    // A rename over an existing file replaces it (a report written anew).
    EXPECT_TRUE(RenameReplacing(dir.File("new.txt").c_str(), dir.File("taken.txt").c_str()));
    EXPECT_EQ(dir.Read("taken.txt"), "line\r\nnext\n");
    EXPECT_FALSE(dir.Exists("new.txt"));
}

// A report put in place: the old file goes, a link at the name is replaced
// rather than followed, and a folder at the name is refused with the new file
// left where it was.
TEST(PlatformTest, SwapIntoPlaceReplacesFilesAndLinksOnly) {
    TempDir dir;
    dir.Write("new.txt", "new");
    EXPECT_TRUE(SwapIntoPlace(dir.File("new.txt").c_str(), dir.File("absent.txt").c_str()));
    EXPECT_EQ(dir.Read("absent.txt"), "new");

    dir.Write("new.txt", "newer");
    EXPECT_TRUE(SwapIntoPlace(dir.File("new.txt").c_str(), dir.File("absent.txt").c_str()));
    EXPECT_EQ(dir.Read("absent.txt"), "newer");
    EXPECT_FALSE(dir.Exists("new.txt"));

    fs::create_directory(dir.File("folder"));
    dir.Write("new.txt", "x");
    EXPECT_FALSE(SwapIntoPlace(dir.File("new.txt").c_str(), dir.File("folder").c_str()));
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    EXPECT_EQ(dir.Read("new.txt"), "x");

#ifndef _WIN32
    dir.Write("elsewhere.txt", "someone's");
    fs::create_symlink(dir.File("elsewhere.txt"), dir.File("link.txt"));
    EXPECT_TRUE(SwapIntoPlace(dir.File("new.txt").c_str(), dir.File("link.txt").c_str()));
    EXPECT_FALSE(fs::is_symlink(dir.File("link.txt")));
    EXPECT_EQ(dir.Read("link.txt"), "x");
    EXPECT_EQ(dir.Read("elsewhere.txt"), "someone's");
#endif
}

TEST(PlatformTest, TemporaryFileBesideItsTarget) {
    TempDir dir;
    std::string first, second;
    const int a = CreateTemporaryFile(dir.File("KORVANT.ini"), first);
    const int b = CreateTemporaryFile(dir.File("KORVANT.ini"), second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(first, second);
    // The temporary name begins with the full path of its target, so both lie in the same folder
    // and a later rename stays within one file system.
    EXPECT_EQ(first.rfind(dir.File("KORVANT.ini"), 0), 0u) << first;
    EXPECT_TRUE(WriteAllAt(a, "[Define]\r\n"));
    EXPECT_TRUE(SyncFile(a));
    // Each write starts at the beginning of the file, not after the last one. The 5 new bytes over
    // the old 10 give "[Def]ne]\r\n", and only the truncation to 5 removes the old rest.
    EXPECT_TRUE(WriteAllAt(a, "[Def]"));
    EXPECT_TRUE(TruncateFile(a, 5));
    close(a);
    close(b);
    EXPECT_EQ(TempDir::ReadFile(first), "[Def]");
}

TEST(PlatformTest, FolderEntriesAreListed) {
    TempDir dir;
    dir.Write("JA1ZZZ.txt", "");
    dir.Write("JA1ZZZ.txt.~3", "");
    fs::create_directory(dir.File("sub"));
    std::vector<std::string> names;
    ForEachFolderEntry(dir.path(), [&](const char* name) { names.push_back(name); });
    // A folder is listed in no fixed order. The comparison also shows that "." and ".." are not
    // reported.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"JA1ZZZ.txt", "JA1ZZZ.txt.~3", "sub"}));
}

TEST(PlatformTest, FolderPartOfAPath) {
    const std::string separator = OnWindows ? "\\" : "/";
    char folder[PathBufferSize];
    FolderOf(folder, ("logs" + separator + "2026" + separator + "my.nvr").c_str());
    EXPECT_EQ(std::string(folder), "logs" + separator + "2026" + separator);
    FolderOf(folder, "my.nvr");
    EXPECT_EQ(std::string(folder), "");
    // Positions count from 0, so the second slash of "a/b/c" is at 3. The forward slash is a
    // separator on Windows too.
    EXPECT_EQ(LastPathSeparator("a/b/c"), 3u);
}

TEST(PlatformTest, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = ExecutableFolder(nullptr);
    // An empty text would make size() - 1 below wrap around.
    ASSERT_FALSE(folder.empty());
    // The folder ends with its separator, so a file name can be appended as it is.
    EXPECT_EQ(LastPathSeparator(folder), folder.size() - 1);
    EXPECT_TRUE(FileExists((folder + (OnWindows ? "test_common.exe" : "test_common")).c_str()))
        << folder;
    EXPECT_EQ(ResolvedPath(folder + "."), ResolvedPath(folder.substr(0, folder.size() - 1)));
}

TEST(PlatformTest, MappedFileCutShortReadsAsZerosAndIsTold) {
    TempDir dir;
    dir.Write("big", std::string(1 << 20, 'x'));
    const std::string path = dir.File("big");
    OPENEDFILE opened = OpenRegularFile(path.c_str(), false);
    ASSERT_GE(opened.Fd, 0);
    const size_t size = 1 << 20;
    const char* bytes = static_cast<const char*>(MapFile(opened.Fd, size));
    close(opened.Fd);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_FALSE(MappedFileChanged(bytes));
#ifndef _WIN32
    // Another program cuts the file while it is mapped: a read past the new
    // end would end the program (SIGBUS).
    std::filesystem::resize_file(path, 4096);
    size_t zeros = 0;
    for (size_t at = 8192; at < size; at += 4096)
        zeros += bytes[at] == 0;
    EXPECT_EQ(zeros, (size - 8192) / 4096);
    EXPECT_TRUE(MappedFileChanged(bytes));
#endif
    UnmapFile(bytes, size);
    // A new mapping starts unchanged.
    dir.Write("small", "abc");
    opened = OpenRegularFile(dir.File("small").c_str(), false);
    const char* again = static_cast<const char*>(MapFile(opened.Fd, 3));
    close(opened.Fd);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(MappedFileChanged(again));
    UnmapFile(again, 3);
}

// Standard text goes out in whole lines: a character is never split between
// two writes (a Windows console converts each write on its own), and what is
// left goes when the stream ends.
TEST(PlatformTest, StandardTextGoesOutInWholeLines) {
    TempDir dir;
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* capture = std::fopen(dir.File("err").c_str(), "wb");
    ASSERT_NE(capture, nullptr);
    ASSERT_GE(dup2(fileno(capture), 2), 0);
    auto written = [&] {
        std::fflush(stderr);
        std::string text = TempDir::ReadFile(dir.File("err"));
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    std::string afterPart, afterLine;
    {
        CStandardTextStream err(2);
        err << "ログ";
        err.flush();
        afterPart = written();
        err << " 集計\nnext";
        afterLine = written();
    }
    const std::string atEnd = written();
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    EXPECT_EQ(afterPart, "");
    EXPECT_EQ(afterLine, "ログ 集計\n");
    EXPECT_EQ(atEnd, "ログ 集計\nnext");
}
