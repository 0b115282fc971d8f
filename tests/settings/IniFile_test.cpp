// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniFile.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/FileOps.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

namespace {

// The tests write an INI file as exact bytes, open it with CIniFile, and check the values read or
// the bytes left on disk. Reads and writes work on the object's own view of the file, and only
// Save touches the disk, so a write can succeed where the later Save fails. The first group covers
// lookup and value rules, the next what a rewrite keeps of the old text. The last group covers
// files and folders that refuse a read, a new file or more room.
class IniFileTest : public ::testing::Test {
  protected:
    std::string Path() const { return Dir.File("test.ini"); }
    void Write(const std::string& bytes) const { Dir.Write("test.ini", bytes); }
    std::string Read() const { return Dir.Read("test.ini"); }

    // GoogleTest builds a new fixture object for each test, so no test finds a file left by
    // another.
    TempDir Dir;
};

} // namespace

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefault) {
    // Built while no file exists: that is an empty set of settings, not an error, and the caller's
    // default comes back.
    CIniFile missing(Path());
    EXPECT_EQ(missing.ReadInteger("A", "b", 42), 42);
    EXPECT_EQ(missing.ReadString("A", "b", "def"), "def");
    EXPECT_FALSE(missing.KeyExists("A", "b"));

    Write("[A]\r\nb=1\r\n");
    CIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("B", "b", 42), 42);
    EXPECT_EQ(ini.ReadInteger("A", "c", 42), 42);
    EXPECT_EQ(ini.ReadInteger("A", "b", 42), 1);
}

// The whole value has to be a number, apart from blanks around it; "12abc" gives the default, not
// 12. Hexadecimal is taken as a 32-bit pattern, so 0xFFFFFFFF is -1, while decimal 2147483648 is
// one above INT32_MAX and gives the default. None of the valid rows yields 99, so a default cannot
// pass for a parsed value.
TEST_F(IniFileTest, ReadInteger) {
    struct Row {
        const char* value;
        int32_t result; // with the default 99
    } rows[] = {
        {"5", 5},
        {"-12", -12},
        {"0x1F", 31},
        {"0XfF", 255},
        {"$10", 16},
        {"0xFFFFFFFF", -1},
        {" 7 ", 7},
        {"", 99},
        {"abc", 99},
        {"12abc", 99},
        {"1.5", 99},
        {"0x", 99},
        {"0xG", 99},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 99},
        {"99999999999999999999", 99},
        {"0x100000000", 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // The value follows '=' directly, so the blanks of " 7 " reach the reader.
        Write(std::string("[S]\nk=") + row.value + "\n");
        EXPECT_EQ(CIniFile(Path()).ReadInteger("S", "k", 99), row.result);
    }
}

// Saved from an editor as UTF-8, the file begins with a byte order mark: its
// first section is read, and a rewrite keeps the mark.
TEST_F(IniFileTest, ByteOrderMarkBeforeTheFirstSectionIsPassedOver) {
    Write("\xEF\xBB\xBF[Define]\r\nCall=JA1ZZZ\r\n[Language]\r\nEnglish=1\r\n");
    CIniFile ini(Path());
    // If the mark counted as part of the line, the line would not begin with '[' and the lookup
    // would give "-".
    EXPECT_EQ(ini.ReadString("Define", "Call", "-"), "JA1ZZZ");
    EXPECT_EQ(ini.ReadInteger("Language", "English", 0), 1);
    EXPECT_TRUE(ini.WriteString("Define", "Call", "JA2AAA"));
    // A new key goes to the end of its own section, here between Call and [Language].
    EXPECT_TRUE(ini.WriteString("Define", "Name", "Taro"));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Read(),
              "\xEF\xBB\xBF[Define]\r\nCall=JA2AAA\r\nName=Taro\r\n[Language]\r\nEnglish=1\r\n");
}

TEST_F(IniFileTest, ReadStringRules) {
    const std::string longValue(3000, 'x');
    Write("; comment=1\r\n"
          "[Define]\r\n"
          "  Call = JA1ABC  \r\n"
          "quoted=\"  padded  \"\r\n"
          "half=\"open\r\n"
          "empty=\r\n"
          "long=" +
          longValue +
          "\r\n"
          "sjis=\x93\xFA\x96\x7B\x95\x5C\r\n"
          "dup=first\r\n"
          "dup=second\r\n"
          "[define]\r\n"
          "other=later section of the same name\r\n");
    CIniFile ini(Path());
    // Section and key names match without regard to case, and the blanks around key and value are
    // dropped.
    EXPECT_EQ(ini.ReadString("DEFINE", "call", "-"), "JA1ABC");
    // One enclosing pair of quotes is taken off and protects the blanks inside; ReadRawString
    // hands back the quotes as well.
    EXPECT_EQ(ini.ReadString("Define", "quoted", "-"), "  padded  ");
    EXPECT_EQ(ini.ReadRawString("Define", "quoted", "-"), "\"  padded  \"");
    // A quote without its partner is part of the value.
    EXPECT_EQ(ini.ReadString("Define", "half", "-"), "\"open");
    // An empty value is still a value: the result is "" and not the default, and the key counts as
    // existing.
    EXPECT_EQ(ini.ReadString("Define", "empty", "-"), "");
    EXPECT_TRUE(ini.KeyExists("Define", "empty"));
    // ReadString stops at 2047 bytes; of the 3000 written, the last 953 are left out.
    EXPECT_EQ(ini.ReadString("Define", "long", "-"), std::string(2047, 'x'));
    // The last byte is 0x5C, the code of a backslash, and must come back as plain data.
    EXPECT_EQ(ini.ReadString("Define", "sjis", "-"), "\x93\xFA\x96\x7B\x95\x5C");
    EXPECT_EQ(ini.ReadString("Define", "dup", "-"), "first");
    // [define] is the same name as [Define], and only the first section of a name is searched. The
    // key therefore stays unseen although the file holds it.
    EXPECT_EQ(ini.ReadString("Define", "other", "-"), "-");
    EXPECT_EQ(ini.ReadString("", "comment", "-"), "-");
}

// A file made from nothing gets CR LF line ends. A section is placed when its first key is
// written, and the second key of [Define] joins the header already there.
TEST_F(IniFileTest, NewFileTakesSectionsAndKeysInWriteOrder) {
    CIniFile ini(Path());
    EXPECT_TRUE(ini.WriteInteger("Language", "English", 1));
    EXPECT_TRUE(ini.WriteString("Folder", "Log", "/home/u/"));
    EXPECT_TRUE(ini.WriteString("Define", "Call", "JA1ABC"));
    EXPECT_TRUE(ini.WriteString("Define", "Class", "Single-Op."));
    EXPECT_TRUE(ini.WriteInteger("Options", "CheckOver200", 0));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Read(), "[Language]\r\nEnglish=1\r\n"
                      "[Folder]\r\nLog=/home/u/\r\n"
                      "[Define]\r\nCall=JA1ABC\r\nClass=Single-Op.\r\n"
                      "[Options]\r\nCheckOver200=0\r\n");
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsOtherLines) {
    const std::string before = "; my settings\n"
                               "[Language]\n"
                               "English=0\n"
                               "\n"
                               "[define]\n"
                               "; the station\n"
                               "CALL = JA1XYZ\n"
                               "Extra=kept \x93\xFA\n"
                               "\n"
                               "\n"
                               "[Other]\n"
                               "x=1";
    Write(before);
    CIniFile ini(Path());
    // Everything up to and including '=' stays as the user wrote it, and what follows is replaced.
    // "CALL = JA1XYZ" therefore becomes "CALL =JA1ABC", without the blank after the sign.
    EXPECT_TRUE(ini.WriteString("Define", "Call", "JA1ABC"));
    // The new key goes after the last line of the section that holds text, ahead of the two empty
    // lines, so the gap before [Other] stays.
    EXPECT_TRUE(ini.WriteString("Define", "Name", "Taro"));
    // The last line, "x=1", has no line end. It must get one first, or the new header would be
    // joined to it.
    EXPECT_TRUE(ini.WriteString("Options", "CheckOver200", "1"));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Read(), "; my settings\n"
                      "[Language]\n"
                      "English=0\n"
                      "\n"
                      "[define]\n"
                      "; the station\n"
                      "CALL =JA1ABC\n"
                      "Extra=kept \x93\xFA\n"
                      "Name=Taro\n"
                      "\n"
                      "\n"
                      "[Other]\n"
                      "x=1\n"
                      "[Options]\n"
                      "CheckOver200=1\n");
}

// Keys added to an earlier section move every later one down: reads and
// writes after that still find each section's own lines, and the first
// section of a name stays the one that counts.
TEST_F(IniFileTest, SectionsAreFoundAfterLinesWereAddedBeforeThem) {
    Write("[A]\r\na=1\r\n[B]\r\nb=2\r\n[a]\r\na=9\r\n[C]\r\nc=3");
    CIniFile ini(Path());
    // The two new lines take places 2 and 3, counted from 0, and push [B] from 2 to 4. A
    // remembered position that was not moved along would now point at x=10.
    EXPECT_TRUE(ini.WriteString("A", "x", "10"));
    EXPECT_TRUE(ini.WriteString("A", "y", "11"));
    EXPECT_TRUE(ini.WriteString("B", "z", "12"));
    EXPECT_TRUE(ini.WriteString("D", "d", "4"));
    EXPECT_TRUE(ini.WriteString("D", "e", "5"));
    // [D] was added after [C] in the meantime, so C is no longer the last section, and its line is
    // still replaced where it stands.
    EXPECT_TRUE(ini.WriteString("C", "c", "30"));
    // The answer is 1 from the first section; 9 would mean that [a] had taken its place.
    EXPECT_EQ(ini.ReadInteger("a", "A", 0), 1);
    EXPECT_EQ(ini.ReadInteger("B", "b", 0), 2);
    EXPECT_EQ(ini.ReadInteger("B", "z", 0), 12);
    // x belongs to A. Finding it here would mean that B was thought to begin too early.
    EXPECT_FALSE(ini.KeyExists("B", "x"));
    EXPECT_EQ(ini.ReadInteger("C", "c", 0), 30);
    EXPECT_EQ(ini.ReadInteger("D", "e", 0), 5);
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Read(), "[A]\r\na=1\r\nx=10\r\ny=11\r\n[B]\r\nb=2\r\nz=12\r\n[a]\r\na=9\r\n"
                      "[C]\r\nc=30\r\n[D]\r\nd=4\r\ne=5\r\n");
}

// Where sections begin: only a '[' that starts a line (after blanks) opens
// one, whatever the line end before it; sections never looked at are written
// back as they were read.
TEST_F(IniFileTest, SectionHeadersAreFoundWhereverALineBegins) {
    struct Row {
        const char* name;
        const char* before;
        const char* after; // with B.k set to 7
    };
    // A file that has line ends keeps its own kind, down to lone carriage returns. One without
    // any, such as the single comment or the empty file, gets CR LF for the added lines. A last
    // line without an end stays so as long as nothing is put after it, as "y=2" shows.
    const Row rows[] = {
        {"bracket inside a value", "[A]\nv=x [B]\n[B]\nk=1\n", "[A]\nv=x [B]\n[B]\nk=7\n"},
        {"blanks before the header", "[A]\n \t[B]\nk=1\n", "[A]\n \t[B]\nk=7\n"},
        {"lone carriage returns", "[A]\rx=1\r[B]\rk=1\r[C]\ry=2", "[A]\rx=1\r[B]\rk=7\r[C]\ry=2"},
        {"header on the first line after a comment", "; c [B]\n[B]\nk=1", "; c [B]\n[B]\nk=7"},
        {"comments only, no line end", "; only a comment", "; only a comment\r\n[B]\r\nk=7\r\n"},
        {"empty file", "", "[B]\r\nk=7\r\n"},
        {"section without a closing bracket", "[B\nk=1\n[A]\n", "[B\nk=7\n[A]\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(row.before);
        CIniFile ini(Path());
        // Looking for another section first must not disturb the write that follows, nor may the k
        // of [B] be taken for one of A.
        EXPECT_FALSE(ini.KeyExists("A", "k"));
        EXPECT_TRUE(ini.WriteString("B", "k", "7"));
        EXPECT_TRUE(ini.Save());
        EXPECT_EQ(Read(), row.after);
    }
}

// A large file (mapped rather than read) gives the same values and is
// written back the same way as a small one.
TEST_F(IniFileTest, LargeFileReadsAndSavesAsASmallOne) {
    std::string foreign;
    // The loop runs until the text has reached 600 KB, whatever number of sections that takes. The
    // entries contain brackets inside their values, which must not open sections.
    for (int i = 0; foreign.size() < 600 * 1024; ++i)
        foreign += "[Station log " + std::to_string(i) + "]\r\nEntry=QSO with JA1ABC [" +
                   std::to_string(i) + "]\r\n";
    const std::string program = "[Define]\r\nCall=JA1ZZZ\r\nName=Taro";
    const std::pair<const char*, std::string> files[] = {
        {"the program's section first", program + "\r\n" + foreign},
        {"the program's section last, without a line end", foreign + program}};
    for (const auto& [name, before] : files) {
        SCOPED_TRACE(name);
        Write(before);
        CIniFile ini(Path());
        EXPECT_EQ(ini.ReadString("Define", "Call", ""), "JA1ZZZ");
        EXPECT_EQ(ini.ReadString("Station log 77", "Entry", ""), "QSO with JA1ABC [77]");
        EXPECT_TRUE(ini.WriteString("Define", "Name", "Hanako"));
        EXPECT_TRUE(ini.WriteString("Options", "CheckOver200", "1"));
        EXPECT_TRUE(ini.Save());
        // The expected text is the old one with two edits: the 9 characters of "Name=Taro" are
        // exchanged, and the new section is appended.
        std::string after = before;
        after.replace(after.find("Name=Taro"), 9, "Name=Hanako");
        // Only the second file lacks the last line end, and Save has to supply it before the new
        // header.
        if (!after.ends_with("\r\n"))
            after += "\r\n";
        after += "[Options]\r\nCheckOver200=1\r\n";
        // A plain comparison, so that a failure does not print two texts of over 600 KB.
        EXPECT_TRUE(Read() == after);
    }
}

TEST_F(IniFileTest, MixedLineEndsAreKeptLineByLine) {
    Write("[A]\r\nk=1\nm=2\r\n");
    CIniFile ini(Path());
    // The line keeps the CR LF it had, while the LF of the line before is left alone. The added
    // line ends in CR LF too.
    EXPECT_TRUE(ini.WriteString("A", "m", "3"));
    EXPECT_TRUE(ini.WriteString("A", "n", "4"));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Read(), "[A]\r\nk=1\nm=3\r\nn=4\r\n");
}

TEST_F(IniFileTest, ValueIsOneLine) {
    CIniFile ini(Path());
    // The value is cut at the first line break. Written whole, its rest would read back as a
    // section [B] with a key of its own.
    EXPECT_TRUE(ini.WriteString("A", "k", "first\r\n[B]\r\nx=1"));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Read(), "[A]\r\nk=first\r\n");
}

TEST_F(IniFileTest, ReadOnlyFileFailsAndStaysUnchanged) {
    const std::string before = "[A]\r\nk=1\r\n";
    Write(before);
    // The folder still takes new files, so replacing this one by renaming would be possible. Save
    // has to refuse because of the file's own mode.
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    CIniFile ini(Path());
    // Writes change the settings in memory and succeed; the refusal comes from Save.
    EXPECT_TRUE(ini.WriteString("A", "k", "2"));
    EXPECT_TRUE(ini.WriteString("A", "new", "2"));
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(Read(), before);
}

TEST_F(IniFileTest, ReadOnlyFolderFails) {
    if (OnWindows)
        GTEST_SKIP() << "Windows files and folders carry no POSIX permission bits";
    // Permission bits do not hold back the superuser, so the body runs as an ordinary user, who is
    // given the folder.
    AsOrdinaryUser({Dir.path()}, [&] {
        ASSERT_EQ(chmod(Dir.path().c_str(), 0555), 0);
        CIniFile ini(Path());
        EXPECT_TRUE(ini.WriteString("A", "k", "1"));
        EXPECT_FALSE(ini.Save());
        EXPECT_FALSE(Dir.Exists("test.ini"));
    });
}

TEST_F(IniFileTest, MissingFolderFails) {
    CIniFile ini(Dir.File("no/such/folder/test.ini"));
    // A file that does not exist is readable as an empty one, even where its folder is missing.
    // Save does not make folders, so it fails.
    EXPECT_TRUE(ini.Readable());
    EXPECT_TRUE(ini.WriteInteger("A", "k", 1));
    EXPECT_FALSE(ini.Save());
}

TEST_F(IniFileTest, RewriteKeepsPermissionsAndLeavesNoTemporaryFile) {
    if (OnWindows)
        GTEST_SKIP() << "Windows files and folders carry no POSIX permission bits";
    Write("[A]\nk=1\n");
    // The group may read and others may not, so the check below fails if the new file simply gets
    // a usual default such as 0644 or 0600.
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    CIniFile ini(Path());
    EXPECT_TRUE(ini.WriteString("A", "k", "2"));
    EXPECT_TRUE(ini.Save());
    struct stat st;
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(Dir.path())) {
        (void)entry;
        ++files;
    }
    // Just the settings file itself; a temporary file left behind would make it two.
    EXPECT_EQ(files, 1);
}

// A folder that takes no new file: the temporary file cannot be made there.
// As the superuser ignores permissions, the name does it: the file's name
// with the temporary file's ending is longer than a file name can be.
TEST_F(IniFileTest, FolderWithoutRoomForANewFileIsRewrittenInPlace) {
    if (OnWindows)
        GTEST_SKIP() << "the test looks at the file with the C run-time's stat, which stops at 260 "
                        "characters and gives no file number on Windows";
    // 250 + 4 = 254 characters. That fits the usual limit of 255 for a name, but leaves room for
    // just one more character.
    const std::string name = std::string(250, 'k') + ".ini";
    const std::string before = "[A]\r\nk=1\r\nlonger=line that goes\r\n";
    Dir.Write(name, before);
    struct stat st;
    ASSERT_EQ(stat(Dir.File(name).c_str(), &st), 0);

    CIniFile ini(Dir.File(name));
    EXPECT_TRUE(ini.WriteString("A", "k", "2"));
    // The new text is shorter than the old, so a rewrite in place must also cut the file, or the
    // tail of the old text would remain.
    EXPECT_TRUE(ini.WriteString("A", "longer", "short"));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Dir.Read(name), "[A]\r\nk=2\r\nlonger=short\r\n");
    struct stat after;
    ASSERT_EQ(stat(Dir.File(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino); // the same file, not a new one
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.path()), {}), 1);

    // No file to rewrite: nothing is made.
    const std::string missing = std::string(250, 'm') + ".ini";
    CIniFile fresh(Dir.File(missing));
    EXPECT_TRUE(fresh.WriteString("A", "k", "1"));
    EXPECT_FALSE(fresh.Save());
    EXPECT_FALSE(Dir.Exists(missing));
}

TEST_F(IniFileTest, FolderWithoutWritePermissionIsRewrittenInPlace) {
    if (OnWindows)
        GTEST_SKIP() << "Windows files and folders carry no POSIX permission bits";
    Write("[A]\nk=1\n");
    AsOrdinaryUser({Dir.path()}, [&] {
        ASSERT_EQ(chmod(Dir.path().c_str(), 0555), 0);
        CIniFile ini(Path());
        EXPECT_TRUE(ini.WriteString("A", "k", "2"));
        EXPECT_TRUE(ini.Save());
        // Write permission comes back so that the folder can be emptied when the test ends.
        chmod(Dir.path().c_str(), 0755);
    });
    EXPECT_EQ(Read(), "[A]\nk=2\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.path()), {}), 1);
}

// The settings file is only ever a regular file reached by its own name: a
// link, a folder or a FIFO is neither read nor written, and never waited on.
TEST_F(IniFileTest, OnlyARegularFileOfItsOwnNameIsReadAndWritten) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    Dir.Write("real.ini", "[A]\nk=1\n");
    ASSERT_EQ(symlink(Dir.File("real.ini").c_str(), Path().c_str()), 0);
    {
        CIniFile ini(Path());
        EXPECT_FALSE(ini.Readable());
        EXPECT_EQ(ini.ReadFailure(), OpenFailure::SymbolicLink);
        // The file behind the link holds 1; the default shows that the link was not followed.
        EXPECT_EQ(ini.ReadInteger("A", "k", 7), 7);
        // Here the write itself is refused, unlike with a read-only file, because there the
        // contents could be read.
        EXPECT_FALSE(ini.WriteString("A", "k", "2"));
        EXPECT_FALSE(ini.Save());
    }
    struct stat st;
    // lstat looks at the link itself. stat would follow it and could not tell whether Save had put
    // a file in its place.
    ASSERT_EQ(lstat(Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Dir.Read("real.ini"), "[A]\nk=1\n");

    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a wrong way
    // of opening would hang the test.
    ASSERT_EQ(mkfifo(Dir.File("fifo.ini").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Dir.File("folder.ini").c_str(), 0755), 0);
    for (const char* name : {"fifo.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        CIniFile ini(Dir.File(name));
        EXPECT_FALSE(ini.Readable());
        // The second letter tells the two names apart: "fifo" has an 'i', "folder" an 'o'.
        EXPECT_EQ(ini.ReadFailure(),
                  name[1] == 'i' ? OpenFailure::NotRegular : OpenFailure::Folder);
        EXPECT_FALSE(ini.Save());
    }
    ASSERT_EQ(lstat(Dir.File("fifo.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniFileTest, InPlaceRewriteWithoutRoomLeavesTheOldFileWhole) {
    if (OnWindows)
        GTEST_SKIP() << "a name this long is cut by the C run-time's calls on Windows";
    // A folder that takes no new file (the temporary name is too long), on a
    // disk without room for the longer text.
    class DiskFull : public CSystemFileOps {
      public:
        bool Reserve(FileHandle, int64_t) override {
            errno = ENOSPC;
            return false;
        }
        int Writes = 0;
        int64_t WriteAt(FileHandle h, const void* b, size_t n, int64_t at) override {
            ++Writes;
            return CSystemFileOps::WriteAt(h, b, n, at);
        }
    } full;
    // Declared after full and so destroyed before it: the replacement ends while the object it
    // refers to still exists.
    ScopedFileOps guard(&full);
    const std::string name = std::string(250, 'k') + ".ini";
    std::string before = "[A]\r\n";
    for (int i = 0; i < 100; ++i)
        before += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    before += "[B]\r\nlast=1\r\n";
    Dir.Write(name, before);
    CIniFile ini(Dir.File(name));
    // 70000 bytes make the new text far longer than the old, so the rewrite needs room that the
    // disk does not have.
    EXPECT_TRUE(ini.WriteString("A", "key0", std::string(70000, 'v')));
    EXPECT_FALSE(ini.Save());
    // Room has to be reserved before the first byte is overwritten. A single write before the
    // failure could already have damaged the only copy.
    EXPECT_EQ(full.Writes, 0);
    EXPECT_EQ(Dir.Read(name), before);
}
