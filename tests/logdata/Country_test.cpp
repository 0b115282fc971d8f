// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/Country.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

namespace {

class CountryTest : public ::testing::Test {
  protected:
    void SetUp() override { SavedLanguage = Language; }
    void TearDown() override { Language = SavedLanguage; }

    // Loads a table from the given ARRL.DX bytes.
    CCountry& Load(const std::string& bytes) {
        Dir.Write("ARRL.DX", bytes);
        Table.LoadTable(Dir.File("ARRL.DX").c_str());
        return Table;
    }
    std::string Name(const char* call) { return Table.EntityName(Table.Lookup(call)); }

    FakePresenter Presenter;
    ScopedPresenter Installed{&Presenter};
    TempDir Dir;
    CCountry Table;
    int32_t SavedLanguage = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Reading the file

TEST_F(CountryTest, CommentsAndEndLineGiveEmptyTable) {
    Language = 1;
    Load("! prefix table\n!\n$ end\nW;K,W;United States;NA\n");
    EXPECT_EQ(Table.GetEntityCount(), 0);
    EXPECT_EQ(Table.Lookup("K1ABC"), 0);
    EXPECT_STREQ(Table.ContinentOf("K1ABC"), "");
    ASSERT_EQ(Presenter.Boxes.size(), 1u); // a table that gives nothing is told
    EXPECT_NE(Presenter.Boxes[0].Text.find("holds no DXCC entry"), std::string::npos);
}

TEST_F(CountryTest, LinesAfterEndLineAreIgnored) {
    Load("JA;JA;Japan;AS\n$\nW;K,W;United States;NA\n");
    EXPECT_EQ(Table.GetEntityCount(), 1);
    EXPECT_EQ(Table.Lookup("K1ABC"), 0);
}

TEST_F(CountryTest, TabsGoBeforeTheCommentTest) {
    // Tab then "!" is a comment; blank then "!" is an entry.
    Load("\t! comment\n !X;K\nJ\tA;J\tA;Japan;A\tS\n");
    ASSERT_EQ(Table.GetEntityCount(), 2);
    EXPECT_STREQ(Table.EntityName(1), " !X");
    EXPECT_EQ(Table.Lookup("K1"), 1);
    EXPECT_EQ(Name("JA1ABC"), "JA");
    EXPECT_STREQ(Table.ContinentOf("JA1ABC"), "AS");
}

TEST_F(CountryTest, EmptyLineTakesAnEntityNumber) {
    Load("\nJA;JA;Japan;AS\n");
    EXPECT_EQ(Table.GetEntityCount(), 2);
    EXPECT_EQ(Table.Lookup("JA1ABC"), 2);
    EXPECT_STREQ(Table.EntityName(1), "");
}

TEST_F(CountryTest, FieldsAreCutAtSemicolonsAndTrimmedAtTheRight) {
    Load("JA  ; JA,7K ;Japan;AS  ;zone;ignored;more\r\nVE;VE\n");
    EXPECT_STREQ(Table.EntityName(1), "JA");
    EXPECT_STREQ(Table.EntityContinent(1), "AS");
    // The leading blank stays: " JA" is no prefix of JA1ABC.
    EXPECT_EQ(Table.Lookup("JA1ABC"), 0);
    EXPECT_EQ(Table.Lookup("7K1XYZ"), 1);
    // Fewer than four fields: no continent.
    EXPECT_EQ(Table.Lookup("VE3ABC"), 2);
    EXPECT_STREQ(Table.EntityContinent(2), "?");
    EXPECT_STREQ(Table.ContinentOf("VE3ABC"), "?");
    EXPECT_STREQ(Table.ContinentOf("ZZ9ZZ"), "?");
    EXPECT_STREQ(Table.ContinentOf(""), "?");
}

TEST_F(CountryTest, EmptyContinentFieldIsReturnedEmpty) {
    Load("X;X;Somewhere;;\n");
    EXPECT_STREQ(Table.ContinentOf("X1X"), "");
}

TEST_F(CountryTest, OverLongLineIsReadAsSeveralLines) {
    // 511 bytes make one entry, the rest of the line the next one.
    const std::string first = "A;Q" + std::string(508, 'X');
    ASSERT_EQ(first.size(), 511u);
    Load(first + "B;W;;NA\nC;K;;NA\n");
    ASSERT_EQ(Table.GetEntityCount(), 3);
    EXPECT_EQ(Name("W1AW"), "B");
    EXPECT_EQ(Name("K1AR"), "C");
    // A line of exactly 511 bytes and its line feed: the line feed alone is
    // an (empty) entry too.
    Load(first + "\nC;K;;NA\n");
    EXPECT_EQ(Table.GetEntityCount(), 3);
    EXPECT_EQ(Table.Lookup("K1AR"), 3);
}

TEST_F(CountryTest, ReadingStopsAfter512Entries) {
    std::string bytes;
    for (int i = 1; i <= 520; ++i)
        bytes += "E" + std::to_string(i) + ";P" + std::to_string(i) + "\\\n";
    Load(bytes);
    EXPECT_EQ(Table.GetEntityCount(), 512);
    EXPECT_EQ(Table.Lookup("P512"), 512);
    EXPECT_EQ(Table.Lookup("P513"), 0);
}

// Lines left over when the table is full are told with their number, in the
// set language; comments and what follows a '$' line do not count.
TEST_F(CountryTest, EntriesBeyondTheLimitAreTold) {
    std::string full;
    for (int i = 1; i <= 512; ++i)
        full += "E" + std::to_string(i) + ";P" + std::to_string(i) + "\\\n";
    Language = 1;
    Load(full + "! a comment\n$\nX;X\n");
    EXPECT_EQ(Table.GetEntityCount(), 512);
    EXPECT_TRUE(Presenter.Boxes.empty());

    const std::string more = full + "A;A\n! a comment\n\tB;B\n\nC;C\n$\nD;D\n";
    Load(more);
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
    EXPECT_EQ(
        Presenter.Boxes[0].Text,
        "'ARRL.DX' holds more entries than the 512 a table takes: the last 4 lines are not read.");
    Language = 0;
    Presenter.Boxes.clear();
    Load(more);
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Text,
              "'ARRL.DX'のエントリが上限の512を超えています: 最後の4行は読み込まれません.");
    EXPECT_EQ(Table.GetEntityCount(), 512);
}

// A table that gives no entry says so: empty, comments only, binary bytes, or
// lines ended by CR alone (read as one long comment line).
TEST_F(CountryTest, TableWithoutEntriesIsTold) {
    const std::string crOnly = "! table\rJA;JA;Japan;AS\rW;K,W;United States;NA\r";
    const std::string binary("\0\0\x01\x02;\n", 6);
    for (const std::string& bytes :
         {std::string(), std::string("! only\n! comments\n"), crOnly, binary}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        Language = 1;
        Presenter.Boxes.clear();
        Load(bytes);
        if (bytes == binary) {
            // A NUL-led line is an entry with an empty name: the table is not empty.
            EXPECT_EQ(Table.GetEntityCount(), 1);
            EXPECT_TRUE(Presenter.Boxes.empty());
            continue;
        }
        EXPECT_EQ(Table.GetEntityCount(), 0);
        ASSERT_EQ(Presenter.Boxes.size(), 1u);
        EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_EQ(Presenter.Boxes[0].Text,
                  "'ARRL.DX' holds no DXCC entry: every DX QSO stays \"DXCC Unknown\".\r\n\r\n"
                  "The file is empty, holds only comments, is no text file, or its lines do not "
                  "end with LF or CR LF.");
    }
    Language = 0;
    Presenter.Boxes.clear();
    Load(crOnly);
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Text.rfind("'ARRL.DX'にエントリがありません: ", 0), 0u);
}

// A folder or a FIFO of that name cannot be read: said so (not "was not
// found"), and a FIFO without a writer does not hang the start-up.
TEST_F(CountryTest, FileThatCannotBeReadIsTold) {
    if (OnWindows)
        GTEST_SKIP() << "Windows has no FIFOs and gives symbolic links to privileged users only";
    ASSERT_EQ(mkdir(Dir.File("FOLDER.DX").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(Dir.File("FIFO.DX").c_str(), 0644), 0);
    struct Row {
        const char* name;
        int32_t language;
        const char* text;
    } rows[] = {
        {"FOLDER.DX", 1,
         "'ARRL.DX' cannot be read: it is a folder.\r\n\r\nYou cannot use a re-creating DX "
         "entity function.\r\nThis is not a problem if you do not need it"},
        {"FIFO.DX", 1,
         "'ARRL.DX' cannot be read: it is not a regular file.\r\n\r\nYou cannot use a "
         "re-creating DX entity function.\r\nThis is not a problem if you do not need it"},
        {"FOLDER.DX", 0,
         "'ARRL.DX'を読めません: フォルダです.\r\n\r\nDXエンティティの再構築機能は使用できません."},
        {"FIFO.DX", 0,
         "'ARRL.DX'を読めません: 通常のファイルではありません.\r\n\r\n"
         "DXエンティティの再構築機能は使用できません."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Load("JA;JA;Japan;AS\n");
        Language = row.language;
        Presenter.Boxes.clear();
        Table.LoadTable(Dir.File(row.name).c_str());
        ASSERT_EQ(Presenter.Boxes.size(), 1u);
        EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_EQ(Presenter.Boxes[0].Text, row.text);
        EXPECT_EQ(Table.GetEntityCount(), 0);
    }
}

TEST_F(CountryTest, SecondByteOfDoubleByteCharacterIsNoSeparator) {
    // 81 3B and 81 2C: a lead byte followed by ';' or ','.
    Load("\x81;X;\x81,K,W;Name;EU\nQ;\"A,B\",\"C\";;AS\n");
    ASSERT_EQ(Table.GetEntityCount(), 2);
    EXPECT_STREQ(Table.EntityName(1), "\x81;X");
    EXPECT_STREQ(Table.EntityContinent(1), "EU");
    EXPECT_EQ(Table.Lookup("W1AW"), 1);
    EXPECT_EQ(Table.Lookup("K1AR"), 0); // K belongs to the item \x81,K
    EXPECT_EQ(Table.Lookup("\x81,K1"), 1);
    // Quoted items keep their comma and lose their quotes.
    EXPECT_EQ(Table.Lookup("A,B1"), 2);
    EXPECT_EQ(Table.Lookup("C1"), 2);
}

TEST_F(CountryTest, LoadingAgainReplacesTheTable) {
    Load("JA;JA;Japan;AS\n");
    Load("W;K,W;United States;NA\n");
    EXPECT_EQ(Table.GetEntityCount(), 1);
    EXPECT_EQ(Name("W1AW"), "W");
    Table.ClearTable();
    EXPECT_EQ(Table.GetEntityCount(), 0);
    EXPECT_EQ(Table.Lookup("W1AW"), 0);
}

TEST_F(CountryTest, MissingFileWarnsInTheSetLanguage) {
    struct Row {
        int32_t language;
        const char* text;
    } rows[] = {
        {1, "'ARRL.DX' was not found.\r\n\r\nYou cannot use a re-creating DX entity function.\r\n"
            "This is not a problem if you do not need it"},
        {0, "'ARRL.DX'が見つかりません.\r\n\r\nDXエンティティの再構築機能は使用できません."},
    };
    Load("JA;JA;Japan;AS\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        Language = row.language;
        Presenter.Boxes.clear();
        Table.LoadTable(Dir.File("NOSUCH.DX").c_str());
        ASSERT_EQ(Presenter.Boxes.size(), 1u);
        EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_EQ(Presenter.Boxes[0].Text, row.text);
        EXPECT_EQ(Table.GetEntityCount(), 0);
        EXPECT_EQ(Table.Lookup("JA1ABC"), 0);
        EXPECT_STREQ(Table.ContinentOf("JA1ABC"), "");
    }
}

// ---------------------------------------------------------------------------
// Lookup

TEST_F(CountryTest, WholeCallPassComesBeforeLeadingPart) {
    Load("W;K,W;United States;NA\nKH6;KH6;Hawaii;OC\n");
    EXPECT_EQ(Table.Lookup("KH6XX"), 1); // leading part: the first entry wins
    EXPECT_EQ(Table.Lookup("KH6"), 2);   // the whole call
    EXPECT_EQ(Table.Lookup(""), 0);
    EXPECT_STREQ(Table.EntityName(0), "?");
    EXPECT_STREQ(Table.EntityContinent(0), "?");
}

TEST_F(CountryTest, EmptyTableAnswersNothing) {
    EXPECT_EQ(Table.GetEntityCount(), 0);
    EXPECT_EQ(Table.Lookup("JA1ABC"), 0);
    EXPECT_STREQ(Table.ContinentOf("JA1ABC"), "");
}

TEST_F(CountryTest, EmptyItemMatchesEveryCallInTheLeadingPass) {
    Load("DL;DL;Germany;EU\nX;K,,W;Anywhere;NA\nJA;JA1ABC;Japan;AS\n");
    EXPECT_EQ(Table.Lookup("JA1ABC"), 3); // whole-call pass first
    EXPECT_EQ(Table.Lookup("JA1XYZ"), 2);
    EXPECT_EQ(Table.Lookup("DL1ABC"), 1); // an earlier entry in the leading pass
    // Only two commas make the empty item; a trailing comma and an empty
    // field make none.
    Load("A;K,;;\nB;;;\nC;W;;\n");
    EXPECT_EQ(Table.Lookup("JA1XYZ"), 0);
}

TEST_F(CountryTest, LowercaseCallsMatchOnlyLowercasePatterns) {
    Load("JA;ja;Japan;AS\n");
    EXPECT_EQ(Table.Lookup("ja1abc"), 1);
    EXPECT_EQ(Table.Lookup("JA1ABC"), 0);
}

TEST_F(CountryTest, Patterns) {
    struct Row {
        const char* pattern;
        const char* call;
        bool matches; // the entry is found (by either pass)
    } rows[] = {
        // '?' is any one character; a double-byte character counts as one.
        {"KG4??", "KG4AB", true},
        {"KG4??", "KG4ABC", true},
        {"KG4??", "KG4A", false},
        {"A?B",
         "A\x82\xA0"
         "B",
         true},
        // '\' only where the call has ended.
        {"KH6\\", "KH6", true},
        {"KH6\\", "KH6A", false},
        // '*' skips to the first place where the rest of the pattern follows.
        {"K*H6", "KAH6", true},
        {"K*H6", "KAH6X", true},
        {"K*H6", "KH6", true},
        {"K*H6", "KAH7", false},
        {"K*H6\\", "KAH6X", false},
        {"*H6", "KH6", true},
        {"?H6", "KH6", true},
        // A '*' that ends the pattern needs one more character and takes the rest.
        {"K*", "KH6ABC", true},
        {"K*", "K", false},
        {"KH6*", "KH6", false},
        // Ranges.
        {"K1-K4", "K3", true},
        {"K1-K4", "K3ABC", true},
        {"K1-K4", "K5", false},
        {"K1-K4", "W3", false},
        {"VP2E-VP2M", "VP2MXX", true},
        {"VP2E-VP2M", "VP2N", false},
        {"AA-AL", "AL1", true},  // the 12th candidate
        {"AA-AL", "AM1", false}, // there is no 13th
        {"KA-K_", "KZ", true},   // 31 apart: only 26 candidates, KA to KZ
        {"KA-K_", "K[", false},
        // Different first characters: the differing position is the first.
        {"AA-BB", "BA1", true},
        {"AA-BB", "BB1", false},
        // Start and end share their first character, which the call lacks:
        // no candidates, even where a wildcard would have matched.
        {"?A1-?A3", "KA2", false},
        {"?A1", "KA1", true},
        // Malformed ranges give nothing.
        {"K1-K1", "K1", false},
        {"K5-K1", "K3", false},
        {"K-K1", "K1", false},
        {"K1-K", "K1", false},
        // A quoted range is still a range.
        {"\"K1-K4\"", "K2", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " / " + row.call);
        Load(std::string("X;") + row.pattern + ";Test;EU\nLAST;;;\n");
        EXPECT_EQ(Table.Lookup(row.call) == 1, row.matches);
    }
}

TEST_F(CountryTest, PatternsMatchInTheirPass) {
    // KH6\ and KG4?? claim their call in the whole-call pass, before the
    // leading-part K of the first entry; a longer call goes by the leading part.
    Load("W;K,W;United States;NA\nKH6;KH6\\;Hawaii;OC\nKG4;KG4??;Guantanamo;NA\n");
    EXPECT_EQ(Table.Lookup("KH6"), 2);
    EXPECT_EQ(Table.Lookup("KH6A"), 1);
    EXPECT_EQ(Table.Lookup("KG4AB"), 3);
    EXPECT_EQ(Table.Lookup("KG4ABC"), 1);
    // A malformed range does not stop the walk.
    Load("A;K5-K1,W;;NA\nB;K;;NA\n");
    EXPECT_EQ(Table.Lookup("K3"), 2);
    EXPECT_EQ(Table.Lookup("W3"), 1);
}

// A folder in the place of ARRL.DX cannot be opened as the table: the user is
// warned as for a missing file, instead of getting an empty table silently.
TEST_F(CountryTest, FolderInThePlaceOfThePrefixTableIsWarnedAbout) {
    std::filesystem::create_directory(Dir.File("ARRL.DX"));
    Table.LoadTable(Dir.File("ARRL.DX").c_str());
    EXPECT_EQ(Table.GetEntityCount(), 0);
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
}

TEST_F(CountryTest, LinesThatAreNoEntryAreCountedAndMatchNothing) {
    Language = 1;
    // A table damaged by random bytes: lines without a multiplier and its
    // prefixes, or with control bytes, would otherwise catch calls ("*").
    std::string bytes = "JA;JA;Japan;AS\n";
    bytes += std::string("\x01\x9f*;*;x\n", 8);
    bytes += "no semicolon at all\n";
    bytes += ";W;empty multiplier;NA\n";
    bytes += "\n"; // an empty line is no damage
    bytes += "W;K,W;United States;NA\n";
    Load(bytes);
    EXPECT_EQ(Table.GetEntityCount(), 6) << "every line keeps its entity number";
    EXPECT_EQ(Name("JA1ABC"), "JA");
    EXPECT_EQ(Name("W1AW"), "W");
    EXPECT_EQ(Table.Lookup("ZZ9ZZ"), 0);
    ASSERT_EQ(Presenter.Boxes.size(), 1u);
    EXPECT_EQ(Presenter.Boxes[0].Kind, BoxKind::Warning);
    EXPECT_NE(Presenter.Boxes[0].Text.find("The prefix table '" + Dir.File("ARRL.DX") +
                                           "' looks damaged: 3 of its 6 lines are no entry"),
              std::string::npos)
        << Presenter.Boxes[0].Text;
    // A sound table says nothing.
    Presenter.Boxes.clear();
    Load(TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX"));
    EXPECT_TRUE(Presenter.Boxes.empty());
}
