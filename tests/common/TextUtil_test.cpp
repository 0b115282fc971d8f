// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TextUtil.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// Splits a whole text the way callers walk it: again on the rest until it is empty.
std::vector<std::string> SplitAll(std::string text, char delimiter) {
    std::vector<std::string> tokens;
    // SplitToken works on writable text and hands back pointers into it, so the text is copied
    // into a buffer with its own terminator.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* rest = buffer.data();
    // An empty rest ends the walk, so "a," gives the one token "a" and not a second, empty one,
    // while "a,,b" does give an empty token in the middle.
    while (*rest) {
        char* token = SplitToken(rest, delimiter, &rest);
        tokens.emplace_back(token);
    }
    return tokens;
}

} // namespace

// Lead bytes of double-byte characters lie in two ranges, 81 to 9F and E0 to FC hex. Each end is
// tested together with its neighbour outside the range.
TEST(TextUtil, LeadBytes) {
    EXPECT_FALSE(IsLeadByte(0x80));
    EXPECT_TRUE(IsLeadByte(0x81));
    EXPECT_TRUE(IsLeadByte(0x9F));
    EXPECT_FALSE(IsLeadByte(0xA0));
    EXPECT_FALSE(IsLeadByte(0xDF)); // half-width katakana are single bytes
    EXPECT_TRUE(IsLeadByte(0xE0));
    EXPECT_TRUE(IsLeadByte(0xFC));
    EXPECT_FALSE(IsLeadByte(0xFD));
    EXPECT_FALSE(IsLeadByte('A'));
}

TEST(TextUtil, CopyTextStopsAtLimitOrEnd) {
    char dst[16];
    // The filler leaves no zero byte in the buffer, so the comparisons below hold only if CopyText
    // writes the terminator itself.
    std::memset(dst, 'x', sizeof dst);
    const char* src = "ABCDEFGHIJ";
    // The limit counts characters copied, without the terminator: a limit of 8 needs a buffer of 9
    // bytes. The result points at the first byte not copied, here the "I", so a caller can go on
    // from there.
    const char* rest = CopyText(dst, src, 8);
    EXPECT_STREQ(dst, "ABCDEFGH");
    EXPECT_EQ(rest, src + 8);
    EXPECT_EQ(*rest, 'I');

    const char* shortSrc = "AB";
    rest = CopyText(dst, shortSrc, 8);
    EXPECT_STREQ(dst, "AB");
    EXPECT_EQ(rest, shortSrc + 2);

    // With a limit of 0 the terminator is still written, so the buffer needs at least one byte.
    rest = CopyText(dst, src, 0);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(rest, src);
}

TEST(TextUtil, SmallTextHelpers) {
    // Blanks and tabs go from the end only; the two leading blanks stay.
    char text[32] = "  K1 \t ";
    TrimRight(text);
    EXPECT_STREQ(text, "  K1");

    char blanks[8] = " \t ";
    TrimRight(blanks);
    EXPECT_STREQ(blanks, "");

    EXPECT_EQ(LastChar("JA1/"), '/');
    EXPECT_EQ(LastChar(""), '\0');

    // The text is cut at the first CR or LF, whichever comes first, and what follows is lost to
    // the caller.
    char lines[32] = "first\r\nsecond";
    CutAtLineEnd(lines);
    EXPECT_STREQ(lines, "first");
    char lf[32] = "one\ntwo\r";
    CutAtLineEnd(lf);
    EXPECT_STREQ(lf, "one");

    // Every CR goes, not only one before an LF: the doubled CR after the "b" leaves a single LF.
    EXPECT_EQ(DropCarriageReturns("a\r\nb\r\r\nc"), "a\nb\nc");
    EXPECT_EQ(DupText("abc"), "abc");
    // A null pointer is allowed here and gives an empty string.
    EXPECT_EQ(DupText(nullptr), "");
}

TEST(TextUtil, UpperCaseLeavesDoubleByteCharactersAlone) {
    char call[16] = "ja1abc/p";
    UpperCaseSjis(call);
    EXPECT_STREQ(call, "JA1ABC/P");

    // 82 61 is a double-byte character whose second byte is the code of "a";
    // the "b" after it is single-byte.
    char mixed[16] = "\x82\x61\x62\x83q";
    UpperCaseSjis(mixed);
    EXPECT_STREQ(mixed, "\x82\x61\x42\x83q"); // a lead byte 83 takes the q with it

    // 88 61 and E0 7A are double-byte characters whose second bytes are the codes of "a" and "z".
    // Only the "x" between them stands alone and changes.
    std::string s = "\x88\x61x7\xE0\x7A";
    UpperCaseSjis(s);
    EXPECT_EQ(s, "\x88\x61X7\xE0\x7A");

    // A half-width katakana byte is a character of its own.
    std::string kana = "\xB1"
                       "a";
    UpperCaseSjis(kana);
    EXPECT_EQ(kana, "\xB1"
                    "A");
}

TEST(TextUtil, DigitsAndNumbers) {
    // An empty text passes, so a caller that needs a number has to test for emptiness as well.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("599"));
    EXPECT_FALSE(IsAllDigits("59 9"));
    EXPECT_FALSE(IsAllDigits("\xB9")); // a byte of 80 hex and above is not a digit
    // The view covers three of the four bytes; the "x" beyond its end must not be looked at.
    EXPECT_TRUE(IsAllDigits(std::string_view("599x", 3)));

    // An n of -1 reads to the end of the text, and an n beyond the end stops there. Characters are
    // not checked: each adds the low four bits of its code, so "5A" gives 5 * 10 + 1 = 51 (A is 41
    // hex) and the blank in "5 9" counts as 0, giving 509. 4294967296 is 2 to the power of 32 and
    // wraps to 0.
    struct Row {
        const char* text;
        int n;
        int32_t value;
    } rows[] = {
        {"595", -1, 595}, {"595", 2, 59},   {"595", 0, 0},  {"", -1, 0},
        {"5A", -1, 51},   {"5 9", -1, 509}, {"12", 10, 12}, {"4294967296", -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " n=" + std::to_string(row.n));
        EXPECT_EQ(ParseDigits(row.text, row.n), row.value);
        // The overload for a view must give the same value as the one for a terminated text.
        EXPECT_EQ(ParseDigits(std::string_view(row.text), row.n), row.value);
    }
    // Only n bytes are read: the field need not be terminated.
    const char field[3] = {'1', '2', '3'};
    EXPECT_EQ(ParseDigits(field, 3), 123);
    EXPECT_EQ(ParseDigits("2147483648", -1), INT32_MIN); // wraps like a 32-bit integer
}

TEST(TextUtil, SplitTokenRespectsQuotes) {
    // A delimiter between quotes does not split, wherever in the token the quotes open. The quotes
    // are taken off only when they enclose the whole token: "b,c" loses them, while x"y,z" and
    // "ab"c keep theirs. A quote that is never closed takes in the rest of the text, delimiters
    // included, and stays in the token.
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;
    } rows[] = {
        {"quoted delimiter", "a,\"b,c\",d", {"a", "b,c", "d"}},
        {"two delimiters", "a,,b", {"a", "", "b"}},
        {"trailing delimiter", "a,", {"a"}},
        {"no delimiter", "abc", {"abc"}},
        {"quote inside keeps quotes", "x\"y,z\",w", {"x\"y,z\"", "w"}},
        {"unclosed quote", "\"ab,c", {"\"ab,c"}},
        {"quote not at end", "\"ab\"c,d", {"\"ab\"c", "d"}},
        {"lone quote", "\",a", {"\",a"}},
        {"empty quoted", "\"\",a", {"", "a"}},
        // 81 2C: the second byte has the code of the delimiter.
        {"double-byte",
         "\x81\x2C"
         "b,c",
         {"\x81\x2C"
          "b",
          "c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SplitAll(row.text, ','), row.tokens);
    }

    char text[] = "a,";
    char* rest = nullptr;
    EXPECT_STREQ(SplitToken(text, ',', &rest), "a");
    // After the last token the rest points at the terminator and is not null, so callers test the
    // character it points at, as SplitAll does.
    EXPECT_EQ(rest, text + 2);
    EXPECT_EQ(*rest, '\0');
}

TEST(TextUtil, ClipToDelimiter) {
    // Round, square and half-width corner brackets (A2 and A3 hex) nest when the delimiter is the
    // closing one: in "f(a)b)c" the first ")" closes the "(" and the second ends the text. With
    // any other delimiter brackets mean nothing, so "a(b;c);d" is cut inside them.
    struct Row {
        const char* name;
        const char* src;
        char delimiter;
        int n;
        const char* clipped;
        const char* rest; // nullptr: no delimiter found
    } rows[] = {
        {"plain", "abc;def", ';', 32, "abc", "def"},
        {"none", "abc", ';', 32, "abc", nullptr},
        {"nested", "f(a)b)c", ')', 32, "f(a)b", "c"},
        {"nested square", "[x[y]z]w]v", ']', 32, "[x[y]z]w", "v"},
        {"cut", "abcdef;g", ';', 3, "abc", "g"},
        {"cut no rest", "abcdef", ';', 2, "ab", nullptr},
        {"corner brackets",
         "\xA2"
         "a\xA3"
         "b\xA3"
         "c",
         '\xA3', 32,
         "\xA2"
         "a\xA3"
         "b",
         "c"},
        {"no nesting for other", "a(b;c);d", ';', 32, "a(b", "c);d"},
        {"double-byte",
         "\x83\x3B"
         "x;y",
         ';', 32,
         "\x83\x3B"
         "x",
         "y"},
        {"empty", "", ';', 32, "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char dst[64];
        std::memset(dst, 'x', sizeof dst);
        // The limit n bounds only what is copied; the search for the delimiter goes on past it.
        // "abcdef;g" with n = 3 gives "abc" and still finds the rest "g".
        const char* rest = ClipToDelimiter(dst, row.src, row.delimiter, row.n);
        EXPECT_STREQ(dst, row.clipped);
        // A missing delimiter is told by a null rest, unlike SplitToken, whose rest then points at
        // the terminator.
        if (row.rest)
            EXPECT_STREQ(rest, row.rest);
        else
            EXPECT_EQ(rest, nullptr);
    }
}

TEST(TextUtil, FileNames) {
    char folder[PathBufferSize];
    FolderOf(folder, "/home/ja1abc/logs/2024.nvr");
    EXPECT_STREQ(folder, "/home/ja1abc/logs/");
    FolderOf(folder, "file.nvr");
    EXPECT_STREQ(folder, "");
    FolderOf(folder, "/x");
    EXPECT_STREQ(folder, "/");
    // A deep folder is taken whole, never cut to another one.
    const std::string longFolder = "/" + std::string(200, 'a') + "/" + std::string(3000, 'b') + "/";
    // The folder is 1 + 200 + 1 + 3000 + 1 = 3203 bytes long, so PathBufferSize has to leave room
    // for that and a terminator.
    FolderOf(folder, (longFolder + "c.nvr").c_str());
    EXPECT_EQ(std::string(folder), longFolder);

    // A period in the first byte starts no extension, and separators do not end the search: a
    // period in a folder's name counts when the file's own name has none. The result comes without
    // its period.
    EXPECT_STREQ(ExtensionOf(".TXT"), "");
    EXPECT_STREQ(ExtensionOf("A.TXT"), "TXT");
    EXPECT_STREQ(ExtensionOf("C:\\A.B\\C"), "B\\C");
    EXPECT_STREQ(ExtensionOf("/a.b/c"), "b/c");
    EXPECT_STREQ(ExtensionOf("NOEXT"), "");
    EXPECT_STREQ(ExtensionOf(""), "");

    // Here the extension is given with its period. It replaces everything from the last period on,
    // is appended when there is none, and an empty one just removes the old: "A.B.C" becomes
    // "A.B". An empty path stays empty.
    struct Row {
        const char* path;
        const char* extension;
        const char* result;
    } rows[] = {
        {"C:\\LOG\\TEMP", ".TXT", "C:\\LOG\\TEMP.TXT"},
        {"A.B.C", "", "A.B"},
        {"JA1ABC.txt", ".sum", "JA1ABC.sum"},
        {".TXT", ".sum", ".sum"}, // a "." in the first byte counts here
        {"", ".TXT", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // SetExtension lengthens the text in place, so the buffer must have room for the longer
        // result: "C:\LOG\TEMP" grows from 11 to 15 characters.
        char buffer[64];
        std::strcpy(buffer, row.path);
        SetExtension(buffer, row.extension);
        EXPECT_STREQ(buffer, row.result);
        std::string s = row.path;
        SetExtension(s, row.extension);
        EXPECT_EQ(s, row.result);
    }
}

TEST(TextUtil, FileExists) {
    TempDir dir;
    dir.Write("a.txt", "x");
    EXPECT_TRUE(FileExists(dir.File("a.txt").c_str()));
    EXPECT_FALSE(FileExists(dir.File("missing.txt").c_str()));
    // A folder is there but is no file, so the answer is no.
    EXPECT_FALSE(FileExists(dir.path().c_str()));
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs";
    // A FIFO without a writer is answered at once.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    // A plain open of a FIFO for reading waits until a writer comes; a FileExists that did so
    // would hang this test rather than fail it.
    EXPECT_TRUE(FileExists(dir.File("fifo").c_str()));
}

TEST(TextUtil, OpenRegularFile) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    TempDir dir;
    dir.Write("a.txt", "abc");
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(dir.File("a.txt").c_str(), dir.File("link").c_str()), 0);
    // The same link is tried twice: it opens as the file it leads to unless noLinks is set. The
    // empty name stands for the temporary folder itself.
    struct Row {
        const char* name;
        bool noLinks;
        OpenFailure failure;
        const char* english;
        const char* japanese;
    } rows[] = {
        {"a.txt", true, OpenFailure::None, "", ""},
        {"link", false, OpenFailure::None, "", ""},
        {"link", true, OpenFailure::SymbolicLink, "it is a symbolic link",
         "シンボリックリンクです"},
        {"fifo", false, OpenFailure::NotRegular, "it is not a regular file",
         "通常のファイルではありません"},
        {"", false, OpenFailure::Folder, "it is a folder", "フォルダです"},
        {"missing", false, OpenFailure::Missing, "it does not exist", "ファイルがありません"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OPENEDFILE file = OpenRegularFile(dir.File(row.name).c_str(), row.noLinks);
        EXPECT_EQ(file.Failure, row.failure);
        EXPECT_EQ(OpenFailureText(file.Failure, file.Error, true), row.english);
        EXPECT_EQ(OpenFailureText(file.Failure, file.Error, false), row.japanese);
        if (row.failure == OpenFailure::None) {
            ASSERT_GE(file.Fd, 0);
            std::string bytes;
            // ReadWholeFile leaves the descriptor open; closing it is up to whoever opened the
            // file.
            EXPECT_TRUE(ReadWholeFile(file.Fd, bytes));
            EXPECT_EQ(bytes, "abc");
            close(file.Fd);
        } else {
            // After a refusal there is no descriptor to close; Failure and Error carry the reason.
            EXPECT_EQ(file.Fd, -1);
        }
    }
    // For a failure without a kind of its own, the text comes from the system's error number.
    EXPECT_EQ(OpenFailureText(OpenFailure::Other, EACCES, true), "permission denied");
}

TEST(TextUtil, EscapeIniText) {
    EXPECT_EQ(EscapeIniText(""), "\"\"");
    EXPECT_EQ(UnescapeIniText("\"\""), "");
    // CR, LF, tab and backslash become two-character escapes, but a quote inside stays as it is.
    // That is enough because reading takes off only the outermost pair.
    EXPECT_EQ(EscapeIniText("a\r\nb\tc\\d\"e"), "\"a\\r\\nb\\tc\\\\d\"e\"");
    // 95 5C is a double-byte character whose second byte is the backslash code.
    EXPECT_EQ(EscapeIniText("\x95\x5C"
                            "x"),
              "\"\x95\x5C"
              "x\"");

    // The last quote is dropped only if the text also began with one. A backslash before a
    // character without a special meaning gives that character, so \q becomes q, and a backslash
    // at the very end is dropped.
    struct Row {
        const char* name;
        const char* text;
        const char* result;
    } unescapes[] = {
        {"unquoted", "a\\nb", "a\nb"},
        {"other escape", "\\q\\\"", "q\""},
        {"trailing backslash", "\"ab\\", "ab"},
        {"unquoted keeps last quote", "ab\"", "ab\""},
        {"quote in middle", "\"a\"b\"", "a\"b"},
        {"double-byte backslash", "\"\x95\x5Cn\"", "\x95\x5Cn"},
    };
    for (const Row& row : unescapes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnescapeIniText(row.text), row.result);
    }

    // These are the texts most easily damaged on the way. One ending in a backslash is written
    // with two before the closing quote, so that quote is not taken for an escaped one. One with
    // quotes of its own gets a second pair, and only that pair is removed.
    const char* roundTrips[] = {
        "",           "line 1\r\nline 2",         "back\\slash",
        "say \"hi\"", "\x95\x5C\t\\\r\n\x8A\xBF", "\"quoted\"",
        "\\",         "ends with backslash\\",
    };
    for (const char* text : roundTrips) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UnescapeIniText(EscapeIniText(text).c_str()), text);
    }
}

TEST(TextUtil, SubstituteArgument) {
    // The first %1 takes the argument, and a later %1 or another number gives nothing. %% gives
    // one percent sign, and a lone one at the end disappears. If no %1 took the argument, it is
    // appended after a blank, so "end %" becomes "end ", a further blank and the address.
    struct Row {
        const char* templ;
        const char* result;
    } rows[] = {
        {"browser \"%1\"", "browser \"http://x/\""},
        {"browser", "browser http://x/"},
        {"a %% b %1", "a % b http://x/"},
        {"a %2 %1", "a  http://x/"},
        {"%1 %1", "http://x/ "},
        {"end %", "end  http://x/"},
        {"", " http://x/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.templ);
        EXPECT_EQ(SubstituteArgument(row.templ, "http://x/"), row.result);
    }
}

// What counts as an existing file where the POSIX file system differs from
// the one the program was made for.
TEST(TextUtilFiles, OnlyAFileThatCanBeOpenedForReadingExists) {
    TempDir dir;
    dir.Write("log.nvr", "x");
    // The folder's name ends like a log's, so only the type of the entry can tell the two apart.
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
