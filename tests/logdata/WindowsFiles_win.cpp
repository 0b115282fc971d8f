// The Windows side of the core's file access, with the system's own calls:
// a log the logging program holds open, the read-only attribute, locks held
// by two opens, folders deeper than the classic path limit and folder names
// in Shift-JIS.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <windows.h>

#include "cli/Cli.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "logdata/FileLock.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), int(wide.size()));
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

// Needs the Japanese code page (Wine: LC_ALL=ja_JP.UTF-8; tools/test-windows.sh
// runs this once more so).
TEST(WindowsFiles, ShiftJisFolderNamesWithABackslashAsSecondByte) {
    if (GetACP() != 932)
        GTEST_SKIP() << "the system code page is " << GetACP() << ", not Shift-JIS (932)";
    // "表" is 0x95 0x5C and "ソ" is 0x83 0x5C: their second byte is '\'.
    const std::string name = "\x95\x5C \x83\x5C\x83\x74\x83\x67";
    char folder[PathBufferSize];
    FolderOf(folder, ("C:\\" + name + "\\log.nvr").c_str());
    EXPECT_EQ(std::string(folder), "C:\\" + name + "\\");
    // A folder name that ends in such a character still gets its separator,
    // the system's own.
    ASSERT_TRUE(SetProgramFolder("C:\\\x95\x5C"));
    EXPECT_EQ(std::string(ProgramFolder), "C:\\\x95\x5C\\");
    TempDir dir;
    const std::string program = dir.File(name + "\\");
    ASSERT_TRUE(CreateDirectoryW(Wide(program).c_str(), nullptr))
        << program << " error " << GetLastError() << " parent "
        << GetFileAttributesW(Wide(dir.path()).c_str());
    std::string messages;
    EXPECT_EQ(TotalizeIn(program, messages), 0) << messages;
    EXPECT_TRUE(FileExists((program + "JA1ZZZ.txt").c_str()));
    EXPECT_EQ(std::string(LogFolder), program);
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
    if (type == REG_SZ)
        EXPECT_EQ(command, std::string(data, strnlen(data, size)));
}
