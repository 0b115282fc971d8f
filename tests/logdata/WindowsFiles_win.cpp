// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of the core's file access, with the system's own calls:
// a log the logging program holds open, the read-only attribute, locks held
// by two opens, folders deeper than the classic path limit and folder names
// that the system's code page cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "cli/Cli.h"
#include "common/Platform.h"
#include "common/Platform_win.h"
#include "common/TextUtil.h"
#include "logdata/FileLock.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// The core's paths are UTF-8 on Windows.
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), int(wide.size()));
    wide.resize(n > 0 ? size_t(n - 1) : 0);
    return wide;
}

// A handle as another program has it: the logging program writing the log.
HANDLE OpenAsLoggingProgram(const std::string& path) {
    return CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Makes every folder of path (absolute, '\' separated) past the classic limit.
bool MakeFolders(const std::string& path) {
    const std::wstring wide = L"\\\\?\\" + Wide(path);
    for (size_t at = wide.find(L'\\', 7); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
        CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadThroughCore(const std::string& path) {
    OPENEDFILE file = OpenRegularFile(path.c_str(), false);
    std::string bytes;
    if (file.Fd >= 0) {
        ReadWholeFile(file.Fd, bytes);
        close(file.Fd);
    }
    return bytes;
}

// The whole totalization run in program (which holds the log as log.nvr).
int TotalizeIn(const std::string& program, std::string& messages) {
    TempDir::WriteFile(program + "ARRL.DX", TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX"));
    TempDir::WriteFile(program + "KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n");
    TempDir::WriteFile(program + "log.nvr",
                       TempDir::ReadFile(KORVANT_SOURCE_DIR "/samples/sample.nvr"));
    std::ostringstream out, err;
    const int status = RunCli({"--folder", program, "--language", "en", program + "log.nvr"},
                              "C:\\nonexistent\\", out, err);
    messages = err.str();
    return status;
}

} // namespace

TEST(WindowsFiles, LogHeldOpenByTheLoggingProgramIsReadAndStaysOpenToIt) {
    TempDir dir;
    const std::string path = LogBuilder()
                                 .Add("JA1AAA", 26, 106, TimeOf(10, 0))
                                 .Add("JA2BBB", 26, 106, TimeOf(10, 1))
                                 .WriteTo(dir.File("log.nvr"));
    HANDLE other = OpenAsLoggingProgram(path);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    FakePresenter presenter;
    ScopedPresenter guard(&presenter);
    {
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        EXPECT_EQ(log.GetCount(), 2);
        // While we read, the logging program can open the log again.
        HANDLE again = OpenAsLoggingProgram(path);
        EXPECT_NE(again, INVALID_HANDLE_VALUE);
        CloseHandle(again);
        log.Close();
    }
    CloseHandle(other);
    EXPECT_TRUE(presenter.Boxes.empty());
}

TEST(WindowsFiles, ReadOnlyAttributeRefusesAChangeButNotAReading) {
    TempDir dir;
    const std::string path =
        LogBuilder().Add("JA1AAA", 26, 106, TimeOf(10, 0)).WriteTo(dir.File("log.nvr"));
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(IsReadOnlyFile(path.c_str()));
    FakePresenter presenter;
    ScopedPresenter guard(&presenter);
    CLogFile log;
    EXPECT_FALSE(log.Open(path.c_str(), true));
    ASSERT_EQ(presenter.Boxes.size(), 1u);
    EXPECT_EQ(presenter.Boxes[0].Text, "'" + path + "' is read-only.");
    EXPECT_TRUE(log.Open(path.c_str(), false));
    log.Close();
    SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(IsReadOnlyFile(path.c_str()));
}

TEST(WindowsFiles, TwoOpensNeverHoldExcludingLocks) {
    TempDir dir;
    const std::string path = dir.File("KORVANT.lock");
    CFileLock first, second;
    ASSERT_EQ(first.Lock(path, true, true, 0), LockResult::Locked);
    EXPECT_EQ(second.Lock(path, true, true, 0), LockResult::Busy);
    EXPECT_EQ(second.Lock(path, false, true, 0), LockResult::Busy);
    // The locked range lies beyond the file: its bytes stay readable to others.
    TempDir::WriteFile(path, "x");
    EXPECT_EQ(TempDir::ReadFile(path), "x");
    first.Release();
    EXPECT_EQ(second.Lock(path, false, true, 0), LockResult::Locked);
    EXPECT_EQ(first.Lock(path, false, true, 0), LockResult::Locked);
    EXPECT_EQ(CFileLock().Lock(path, true, true, 0), LockResult::Busy);
}

TEST(WindowsFiles, SameFileByIdentityNotByName) {
    TempDir dir;
    TempDir::WriteFile(dir.File("a.nvr"), "a");
    TempDir::WriteFile(dir.File("b.nvr"), "b");
    EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("b.nvr")), 0);
    EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("sub/../a.nvr")), 1);
    EXPECT_EQ(CompareFileIdentity(dir.File("a.nvr"), dir.File("missing.nvr")), -1);
}

TEST(WindowsFiles, ProgramFolderIsTheExecutablesFolder) {
    const std::string folder = ExecutableFolder(nullptr);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    ASSERT_TRUE(SetProgramFolder(folder.c_str()));
    EXPECT_EQ(std::string(ProgramFolder), folder); // no '/' put after its '\'
    EXPECT_TRUE(FileExists((folder + "test_logdata.exe").c_str())) << folder;
}

TEST(WindowsFiles, RunInAFolderDeeperThanThePathLimit) {
    TempDir dir;
    std::string program = ResolvedPath(dir.path());
    if (program.back() != '\\')
        program += '\\';
    for (int i = 0; program.size() < 400; ++i)
        program += "level" + std::to_string(i) + "-" + std::string(40, 'x') + "\\";
    ASSERT_TRUE(MakeFolders(program)) << program;
    // The test's own file helpers stop at the limit: the files are put there
    // through the core.
    const std::string log = TempDir::ReadFile(KORVANT_SOURCE_DIR "/samples/sample.nvr");
    for (auto [name, bytes] : {std::pair<std::string, std::string>{
                                   "ARRL.DX", TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX")},
                               {"KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n"},
                               {"log.nvr", log}}) {
        std::FILE* file = CreateNewFile((program + name).c_str());
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--folder", program, "--language", "en", program + "log.nvr"},
                     "C:\\nonexistent\\", out, err),
              0)
        << err.str();
    EXPECT_NE(ReadThroughCore(program + "JA1ZZZ.sum").find("JA1ZZZ"), std::string::npos);
    EXPECT_EQ(std::string(LogFolder), program);
}

// tools/test-windows.sh runs these once more on a Japanese system (code page
// 932) and on an English one (code page 1252): a name works whatever the code
// page can hold.
TEST(WindowsFiles, FolderNamesOfAnyScriptWhateverTheCodePage) {
    // "表" and "ソ" have '\' (0x5C) as their second byte in Shift-JIS; Greek
    // and Hangul are in neither code page.
    const std::string name = "表 ソフト ログ Ελλάδα 한국";
    char folder[PathBufferSize];
    FolderOf(folder, ("C:\\" + name + "\\log.nvr").c_str());
    EXPECT_EQ(std::string(folder), "C:\\" + name + "\\");
    // A folder name that ends in such a character still gets its separator,
    // the system's own.
    ASSERT_TRUE(SetProgramFolder("C:\\表"));
    EXPECT_EQ(std::string(ProgramFolder), "C:\\表\\");
    TempDir dir;
    const std::string program = dir.File(name + "\\");
    ASSERT_TRUE(CreateDirectoryW(Wide(program).c_str(), nullptr))
        << program << " error " << GetLastError();
    std::string messages;
    EXPECT_EQ(TotalizeIn(program, messages), 0) << messages;
    EXPECT_TRUE(FileExists((program + "JA1ZZZ.txt").c_str()));
    EXPECT_EQ(std::string(LogFolder), program);
    EXPECT_NE(ResolvedPath(program + "JA1ZZZ.txt").find(name), std::string::npos);
    std::vector<std::string> names;
    ForEachFolderEntry(program, [&](const char* entry) { names.push_back(entry); });
    EXPECT_NE(std::find(names.begin(), names.end(), "JA1ZZZ.sum"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "log.nvr"), names.end());
}

TEST(WindowsFiles, NamesWithoutAUtf8FormAreToldAndPathsOfTheCodePageStillServe) {
    bool exact = true;
    EXPECT_EQ(WideToUtf8(L"ログ", &exact), "ログ");
    EXPECT_TRUE(exact);
    // A lone half of a surrogate pair: a name Windows allows but no UTF-8
    // text holds.
    WideToUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b", &exact);
    EXPECT_FALSE(exact);
    TempDir dir;
    const std::wstring odd = Wide(dir.path()) + wchar_t(0xDC00) + L".nvr";
    HANDLE h = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    int listed = 0;
    ForEachFolderEntry(dir.path(), [&](const char*) { ++listed; });
    EXPECT_EQ(listed, 0) << "a name without a UTF-8 form is passed over";
    // A path stored by an older version in the code page's bytes (a
    // KORVANT.ini of a Japanese system) still names its file.
    if (GetACP() == 932) {
        ASSERT_TRUE(CreateDirectoryW(Wide(dir.File("表")).c_str(), nullptr));
        TempDir::WriteFile(dir.File("表\\log.nvr"), "x");
        EXPECT_TRUE(FileExists((dir.path() + "\x95\x5C\\log.nvr").c_str()));
        char folder[PathBufferSize];
        FolderOf(folder, (dir.path() + "\x95\x5C\\log.nvr").c_str());
        EXPECT_EQ(std::string(folder), dir.path() + "\x95\x5C\\");
    }
}

TEST(WindowsFiles, LanguageFollowsTheUsersLocale) {
    const int expected = PRIMARYLANGID(GetUserDefaultLangID()) == LANG_JAPANESE ? 0 : 1;
    EXPECT_EQ(LanguageFromLocale(), expected);
}

TEST(WindowsFiles, BrowserCommandComesFromTheRegistry) {
    // The handler Wine registers for http addresses, as Windows does for the
    // user's browser.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char data[512];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string command = SystemBrowserCommand();
    EXPECT_NE(command.find("%1"), std::string::npos) << command;
    if (type == REG_SZ) {
        EXPECT_EQ(command, std::string(data, strnlen(data, size)));
    }
}
