// SPDX-License-Identifier: GPL-3.0-or-later
// The country-file reader and the prefix table maker behind korvant-prefixes,
// and the program itself on good and bad input.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logdata/Country.h"
#include "logdata/CountryFile.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

namespace {

// A small country file with the cases the layout must get right: nested
// prefixes of different entities (K, KH6, KH6X), exact calls that beat a
// prefix, an exact call that is another entity's prefix, marks of every kind,
// non-DXCC parts and the version entry.
const char* const SmallCountryFile =
    "United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:\n"
    "    AA,K,N,W,KH6X,=KH6ABC,=KH7(3)[6],=AL7XX/4,\n"
    "    =W1AW/KH6;\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,KH6,KH7,NH6,=W1AW,=K1XYZ<21.0/157.0>~10.0~;\n"
    "Asiatic Russia:           17:  30:  AS:   55.88:   -84.08:    -7.0:  UA9:\n"
    "    R9,UA9,R9F{EU}(16),=R9FA{AS};\n"
    "European Russia:          16:  29:  EU:   53.65:   -41.37:    -4.0:  UA:\n"
    "    R,U,=VERSION;\n"
    "Asiatic Turkey:           20:  39:  AS:   39.18:   -35.65:    -2.0:  TA:\n"
    "    TA,TB;\n"
    "European Turkey:          20:  39:  EU:   41.02:   -28.97:    -2.0:  *TA1:\n"
    "    TA1,TB1,=TA2AB/1;\n"
    "Austria:                  15:  28:  EU:   47.33:   -13.33:    -1.0:  OE:\n"
    "    OE,=4U1VIC,=4U1A;\n"
    "Vienna Intl Ctr:          15:  28:  EU:   48.20:   -16.30:    -1.0:  *4U1V:\n"
    "    =4U1VIC,=4U1A,=4U2U;\n"
    "Conway Reef:              32:  56:  OC:  -22.00:  -175.00:   -12.0:  3D2/c:\n"
    "    =3D2C,=3D2CR;\n";

// A country file of count entities, each with its own two-letter-and-digit
// prefix and one exact call, as long as a whole one.
std::string ManyEntities(int count) {
    // The two letters count in base 26 and the number behind them goes up after each 676 entities,
    // so no two entities share a prefix: 0 gives AA0, 27 gives BB0 and 676 gives AA1.
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string prefix =
            std::string(1, char('A' + i / 26 % 26)) + char('A' + i % 26) + std::to_string(i / 676);
        // Each entity takes two lines, a header and a list closed by ";\n". The cut tests rely on
        // that ending: one byte less loses only the line feed, five bytes less lose "XYZ;\n" and
        // leave the last list open in the middle of a call.
        text += "Land " + std::to_string(i) +
                ":  14:  27:  EU:  50.00:  -10.00:  -1.0:  " + prefix + ":\n    " + prefix + "," +
                prefix + "Z,=" + prefix + "XYZ;\n";
    }
    return text;
}

// Every call the tests try: each prefix and exact call, with a few longer
// calls made from them.
std::vector<std::string> CallsToTry(const CCountryRule& rule) {
    // The calls come from the rule's own prefixes and exact calls, so a new entry in a test's
    // country file is tried without being named here. Duplicates may occur and do no harm.
    std::vector<std::string> calls;
    for (const auto& [prefix, answer] : rule.Prefixes()) {
        // The empty tail tries the prefix itself as a call. The others lengthen it, so that a
        // longer prefix of another entity can take over: K with the tail A1ZZ becomes KA1ZZ.
        for (const char* tail : {"", "1", "1AB", "X", "A1ZZ"})
            calls.push_back(prefix + tail);
    }
    for (const auto& [call, answer] : rule.ExactCalls()) {
        calls.push_back(call);
        // One character more or less must miss this exact call and fall back to a prefix or to
        // another entry. From KH7 come KH7X and KH, which the exact entry KH7 must not answer.
        calls.push_back(call + "X");
        calls.push_back(call.substr(0, call.size() - 1));
    }
    return calls;
}

// The tests share one path: Parse turns text into a COUNTRYFILE, MakeAndLoad lays out its table,
// writes it and loads it into Table, and TableAnswer and RuleAnswer put one call to the table and
// to the country file's rule in the same notation. GoogleTest builds a new fixture for each test,
// so Dir and Table are not carried from one test to the next.
class PrefixesTest : public ::testing::Test {
  protected:
    COUNTRYFILE Parse(const std::string& text) {
        COUNTRYFILE file;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
        // parse the test is marked as failed but goes on with whatever file holds.
        EXPECT_TRUE(ParseCountryFile(text, file, error)) << error;
        return file;
    }

    // Writes the table of the country file and loads it the way the program does.
    PREFIXTABLE MakeAndLoad(const COUNTRYFILE& file) {
        // The returned table holds what the maker reports (Lines, Dropped, the counts), while
        // Table holds what the reader made of the written file. Each call writes the same ARRL.DX
        // again, so tests that loop over several inputs rely on the new load taking the place of
        // the one before.
        PREFIXTABLE table = MakePrefixTable(file);
        std::string error;
        EXPECT_TRUE(
            WritePrefixTable(Dir.File("ARRL.DX").c_str(), {" test table"}, table.Lines, error))
            << error;
        Table.LoadTable(Dir.File("ARRL.DX").c_str());
        return table;
    }

    // The table's answer for the call, as "multiplier/continent" or "?/?".
    std::string TableAnswer(const std::string& call) {
        // Lookup gives 0 for a call that no entry covers, so entity numbers here start at 1. The
        // rule's Entity is an index from 0 and uses a negative value for the same case; both
        // become "?/?" so that the two answers can be compared as text.
        const int n = Table.Lookup(call.c_str());
        if (n == 0)
            return "?/?";
        // The multiplier may hold a slash itself: 3D2/c in OC reads "3D2/c/OC".
        std::string answer = Table.EntityName(n);
        return answer + "/" + Table.EntityContinent(n);
    }
    static std::string RuleAnswer(const COUNTRYFILE& file, const CCountryRule& rule,
                                  const std::string& call) {
        const CTYANSWER answer = rule.Find(call);
        if (answer.Entity < 0)
            return "?/?";
        // The multiplier is that of the entity the answer is filed under, but the continent is the
        // answer's own. TA1ABC therefore reads "TA/EU", although TA itself is in Asia.
        return MultiplierText(file, answer.Entity) + "/" + answer.Continent;
    }

    // Every tried call gets the country file's answer from the table.
    void ExpectTableAgrees(const COUNTRYFILE& file, const std::vector<std::string>& dropped = {}) {
        // The rule built straight from the country file is the yardstick here. The table is a
        // second form of the same data and may not differ from it for a tried call.
        const CCountryRule rule(file);
        for (const std::string& call : CallsToTry(rule)) {
            if (std::find(dropped.begin(), dropped.end(), call) != dropped.end())
                continue;
            EXPECT_EQ(TableAnswer(call), RuleAnswer(file, rule, call)) << call;
        }
    }

    static void ExpectWellFormed(const PREFIXTABLE& table) {
        // These are the limits a table must keep to whatever its content, so the check needs no
        // country file. It runs on ordinary, random and overfull tables.
        EXPECT_LE(table.Lines.size(), static_cast<size_t>(PrefixTableMaxLines));
        for (const std::string& line : table.Lines) {
            EXPECT_LE(line.size(), static_cast<size_t>(PrefixTableMaxLineBytes))
                << line.substr(0, 40);
            // ASSERT leaves this helper at the first empty line, before its first character is
            // looked at; the calling test goes on.
            ASSERT_FALSE(line.empty());
            // WritePrefixTable starts its comment lines with '!', so an entry that began with it
            // could not be told from a comment.
            EXPECT_NE(line[0], '!');
            EXPECT_NE(line[0], '$');
            // A line break inside an entry would split it into two lines in the written file.
            EXPECT_EQ(line.find_first_of("\t\r\n"), std::string::npos);
        }
    }

    // Installed is given the address of Presenter, so Presenter must be declared first. Members
    // are built in this order and destroyed in reverse, which keeps the presenter alive for as
    // long as it is installed.
    FakePresenter Presenter;
    ScopedPresenter Installed{&Presenter};
    TempDir Dir;
    CCountry Table;
};

// A large random country file: entities with nested prefixes that cross
// between entities, continent marks, and exact calls.
std::string RandomCountryFile(unsigned seed, int entities, int exactPerEntity) {
    // The C++ standard fixes the numbers mt19937 gives for a seed, and plain remainders are used
    // instead of the library's distributions, whose results may differ between libraries. A seed
    // that fails can thus be run again with the same file.
    std::mt19937 random(seed);
    auto pick = [&](const char* set) { return set[random() % std::strlen(set)]; };
    const char* continents[] = {"AF", "AS", "EU", "NA", "OC", "SA"};
    std::string text;
    for (int e = 0; e < entities; ++e) {
        // The primary prefixes P0, P1 and so on begin with a letter that no listed item begins
        // with. Each entity so keeps a name of its own, however much the items of different
        // entities overlap.
        text += "Entity " + std::to_string(e) + ": 1: 2: " + continents[random() % 6] +
                ": 0.0: 0.0: 0.0: P" + std::to_string(e) + ":\n    ";
        const int prefixes = 1 + random() % 6;
        for (int p = 0; p < prefixes; ++p) {
            // One letter out of five and up to three characters out of six leave few possible
            // prefixes. Entities therefore often nest in each other, such as K in one and KH6 in
            // another, or even list the same prefix.
            std::string prefix(1, pick("ABKNW"));
            const int length = random() % 4;
            for (int i = 0; i < length; ++i)
                prefix += pick("AH0126");
            text += prefix;
            if (random() % 5 == 0)
                text += std::string("{") + continents[random() % 6] + "}";
            text += ",";
        }
        for (int x = 0; x < exactPerEntity; ++x) {
            std::string call = "=";
            call += pick("ABKNW");
            call += pick("AH0126");
            // About one call in eight stays at two or three characters, such as =KH or =KH6. The
            // others get a digit, three letters and sometimes /P, as in =KH7ABC/P.
            if (random() % 8 == 0) {
                // As short as a prefix: may be another entity's prefix too.
                if (random() % 2)
                    call += pick("AH0126");
            } else {
                call += pick("0123456789");
                for (int i = 0; i < 3; ++i)
                    call += pick("ABCDEFGHXYZ");
                if (random() % 4 == 0)
                    call += "/P";
            }
            text += call + ",";
        }
        // Turns the comma after the last item into the closing semicolon. Each entity has at least
        // one prefix, so the text does end in a comma here even when exactPerEntity is 0.
        text.back() = ';';
        text += "\n";
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading a country file

TEST_F(PrefixesTest, ReadsEntitiesItemsAndMarks) {
    const COUNTRYFILE file = Parse(SmallCountryFile);
    // The text after << is evaluated only when the check fails, and then there is a first warning
    // to show. On an empty list Warnings[0] is never reached.
    EXPECT_TRUE(file.Warnings.empty()) << file.Warnings[0];
    ASSERT_EQ(file.Entities.size(), 9u);
    const CTYENTITY& us = file.Entities[0];
    EXPECT_EQ(us.Name, "United States");
    EXPECT_EQ(us.CqZone, "05");
    EXPECT_EQ(us.Continent, "NA");
    EXPECT_EQ(us.PrimaryPrefix, "K");
    // The list goes on over two lines of the file and counts as one: eight items on the first and
    // W1AW/KH6 on the second.
    ASSERT_EQ(us.Items.size(), 9u);
    // The marks are taken off the text: "=KH7(3)[6]" leaves KH7, with the equals sign kept as
    // Exact.
    EXPECT_EQ(us.Items[6].Text, "KH7");
    EXPECT_TRUE(us.Items[6].Exact);
    EXPECT_EQ(us.Items[8].Text, "W1AW/KH6");
    EXPECT_EQ(us.Items[8].Line, 3);

    const CTYENTITY& russia = file.Entities[2];
    // R9F{EU}(16) has two marks in a row. The continent is kept with the item and not with the
    // entity, whose other items stay in AS.
    EXPECT_EQ(russia.Items[2].Text, "R9F");
    EXPECT_EQ(russia.Items[2].Continent, "EU");
    EXPECT_EQ(russia.Items[3].Continent, "AS");
    EXPECT_EQ(file.Entities[1].Items[5].Text, "K1XYZ");

    // The version entry names the release and is no callsign of the table.
    EXPECT_EQ(file.VersionEntity, "European Russia (UA)");
    // The list reads R,U,=VERSION, so only two items remain once the version entry is taken out.
    EXPECT_EQ(file.Entities[3].Items.size(), 2u);
}

TEST_F(PrefixesTest, NonDxccPartsAreFiledUnderTheirEntity) {
    const COUNTRYFILE file = Parse(SmallCountryFile);
    // European Turkey by its primary prefix TA1 (Asiatic Turkey's TA);
    // Vienna by the calls Austria lists too.
    EXPECT_EQ(file.Entities[5].FiledUnder, 4);
    // Vienna's primary prefix 4U1V leads to no other entity, but 4U1VIC and 4U1A stand in both
    // lists, and that ties it to Austria. 4U2U is Vienna's alone and follows it there.
    EXPECT_EQ(file.Entities[7].FiledUnder, 6);
    EXPECT_EQ(MultiplierText(file, 5), "TA");
    EXPECT_EQ(MultiplierText(file, 7), "OE");
    // The multiplier is not simply the primary prefix: the United States have K in the header and
    // W as multiplier.
    EXPECT_EQ(MultiplierText(file, 0), "W");
    EXPECT_EQ(MultiplierText(file, 8), "3D2/c");

    // A part that nothing claims stays an entity of its own, with a warning.
    const COUNTRYFILE lonely = Parse("Somewhere: 1: 2: EU: 0: 0: 0: *XZ9:\n  XZ9;\n"
                                     "Long Name: 1: 2: EU: 0: 0: 0: ABCDEFGHIJ:\n  AB;\n");
    // An entity that is filed under itself stands for itself. The star that marks a non-DXCC part
    // is not carried into the multiplier, which reads XZ9.
    EXPECT_EQ(lonely.Entities[0].FiledUnder, 0);
    EXPECT_EQ(MultiplierText(lonely, 0), "XZ9");
    // The multiplier is cut to eight characters, from ABCDEFGHIJ to ABCDEFGH. This gives no
    // warning, since the one counted below is about XZ9.
    EXPECT_EQ(MultiplierText(lonely, 1), "ABCDEFGH");
    ASSERT_EQ(lonely.Warnings.size(), 1u);
    EXPECT_NE(lonely.Warnings[0].find("belongs to no DXCC entity"), std::string::npos);
}

// Each row holds one fault next to the same good entity, A Land with AL and AM. Whatever the
// fault, that entity must come out first and with both items, so one set of checks serves all
// rows.
TEST_F(PrefixesTest, BadInputGivesWarningsAndKeepsTheRest) {
    struct Row {
        const char* name;
        std::string text;
        const char* warning; // part of the one expected warning
    } rows[] = {
        {"missing final ;", "A Land: 1: 2: EU: 0: 0: 0: AL:\n  AL,AM\n", "not ended by ';'"},
        {"missing ; before next entity",
         "A Land: 1: 2: EU: 0: 0: 0: AL:\n  AL,AM\nB Land: 1: 2: AS: 0: 0: 0: BL:\n  BL;\n",
         "not ended by ';'"},
        {"entity without prefixes",
         "Empty: 1: 2: EU: 0: 0: 0: EM:\n  ;\nA Land: 1: 2: EU: 0: 0: 0: AL:\n  AL,AM;\n",
         "has no prefixes"},
        {"unknown mark", "A Land: 1: 2: EU: 0: 0: 0: AL:\n  AL(5)#3,AM(1;\n", "unknown mark"},
        {"unknown continent mark", "A Land: 1: 2: EU: 0: 0: 0: AL:\n  AL{XYZ},AM;\n",
         "unknown continent"},
        {"unusable characters", "A Land: 1: 2: EU: 0: 0: 0: AL:\n  AL,AM,A-B,A?,A*,A\"B;\n",
         "cannot carry"},
        {"short header", "A Land: 1: 2: EU:\n  XX;\nA Land: 1: 2: EU: 0: 0: 0: AL:\n  AL,AM;\n",
         "not an entity header"},
        {"CR LF", "A Land: 1: 2: EU: 0: 0: 0: AL:\r\n  AL,\r\n  AM;\r\n", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const COUNTRYFILE file = Parse(row.text);
        ASSERT_FALSE(file.Entities.empty());
        // In the rows where a faulty entity stands before A Land, index 0 also shows that the
        // faulty one was left out and did not stay as an empty entry.
        const CTYENTITY& land = file.Entities[0];
        EXPECT_EQ(land.Name, "A Land");
        ASSERT_GE(land.Items.size(), 2u);
        EXPECT_EQ(land.Items[0].Text, "AL");
        EXPECT_EQ(land.Items[1].Text, "AM");
        // A null warning means that the row must be read without complaint: CR LF line ends are
        // ordinary input.
        if (row.warning) {
            ASSERT_FALSE(file.Warnings.empty());
            // The expected text may stand in any of the warnings, because one fault may give more
            // than one.
            bool found = false;
            for (const std::string& warning : file.Warnings)
                found |= warning.find(row.warning) != std::string::npos;
            EXPECT_TRUE(found) << file.Warnings[0];
        } else {
            EXPECT_TRUE(file.Warnings.empty()) << file.Warnings[0];
        }
        // Whatever was wrong, the table made from the rest works.
        MakeAndLoad(file);
        // AM is the second item and not the primary prefix, so this answer needs both the kept
        // list and the header's multiplier and continent.
        EXPECT_EQ(TableAnswer("AM1X"), "AL/EU");
    }
}

// The last text has a sound header but an empty list. An entity without prefixes is dropped, and
// as nothing else is left the whole file is refused, where other rows of bad input end in a
// warning.
TEST_F(PrefixesTest, NothingUsableIsAnError) {
    for (const char* text :
         {"", "\n\n", "just some text\n", "A Land: 1: 2: EU: 0: 0: 0: AL:\n  ;\n"}) {
        SCOPED_TRACE(text);
        COUNTRYFILE file;
        std::string error;
        EXPECT_FALSE(ParseCountryFile(text, file, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(PrefixesTest, CountryFileLargerThanAnyRealOneIsRefusedWithItsSize) {
    Dir.Write("huge.dat", "");
    // resize_file lengthens the empty file to one byte over the limit without the test having to
    // write that much data. The content is of no interest, because the size alone must lead to the
    // refusal.
    std::filesystem::resize_file(Dir.File("huge.dat"), uintmax_t(MaxCountryFileBytes) + 1);
    COUNTRYFILE file;
    std::string error;
    EXPECT_FALSE(ReadCountryFile(Dir.File("huge.dat").c_str(), file, error));
    EXPECT_NE(
        error.find(std::to_string(MaxCountryFileBytes + 1) + " bytes, more than any country file"),
        std::string::npos)
        << error;
}

TEST_F(PrefixesTest, VeryLongAliasIsFoundByItsLeadingParts) {
    // One alias of 300,000 bytes beside ordinary prefixes: the lookups and
    // the table's layout walk its leading parts once each (this took minutes
    // when every length was hashed afresh).
    const std::string alias = "ZZ" + std::string(300000, 'A');
    const std::string text = "Land A:  14:  27:  EU:  50.00:  -10.00:  -1.0:  ZA:\n    ZA,ZZ;\n"
                             "Land B:  14:  27:  EU:  50.00:  -10.00:  -1.0:  ZB:\n    ZB," +
                             alias + ";\n";
    COUNTRYFILE file;
    std::string error;
    ASSERT_TRUE(ParseCountryFile(text, file, error)) << error;
    const CCountryRule rule(file);
    // Listed is the index of the entity whose entry matched. The full alias with one more
    // character belongs to Land B (1); only its first 1000 characters no longer reach the alias
    // and fall back to ZZ of Land A (0).
    EXPECT_EQ(rule.FindByPrefix(alias + "1").Listed, 1);
    EXPECT_EQ(rule.FindByPrefix(alias.substr(0, 1000)).Listed, 0);
    EXPECT_EQ(rule.FindByPrefix("ZZ1").Listed, 0);
    const PREFIXTABLE table = MakePrefixTable(file);
    EXPECT_TRUE(table.Error.empty()) << table.Error;
}

// A country file cut anywhere looks cut short: it ends inside an entity, or
// (cut between entities) it holds far fewer entities than a country file.
TEST_F(PrefixesTest, CutShortCountryFileIsKnown) {
    // Twenty entities above the minimum, so that the whole file passes and a refusal further down
    // comes from the cut and not from a file that was too small from the start.
    const std::string whole = ManyEntities(MinCountryFileEntities + 20);
    COUNTRYFILE file;
    std::string error, reason;
    ASSERT_TRUE(ParseCountryFile(whole, file, error)) << error;
    EXPECT_TRUE(LooksComplete(file, reason)) << reason;
    ASSERT_TRUE(ParseCountryFile(whole.substr(0, whole.size() - 1), file, error));
    EXPECT_TRUE(LooksComplete(file, reason)) << "a last line without its line feed is whole";

    // The 32 cuts lie at 1/33 to 32/33 of the text, so neither the empty text nor the whole one is
    // among them. They fall at places of no special kind, in headers, in lists or between
    // entities.
    for (int k = 1; k <= 32; ++k) {
        const size_t cut = whole.size() * size_t(k) / 33;
        SCOPED_TRACE(cut);
        if (!ParseCountryFile(whole.substr(0, cut), file, error))
            continue; // nothing usable: refused anyway
        EXPECT_FALSE(LooksComplete(file, reason));
        // Either sign is enough. A cut that happens to fall between two entities leaves no open
        // list, and then only the low number of entities gives it away.
        EXPECT_TRUE(file.EndsInsideEntity || reason.find("DXCC entities") != std::string::npos);
    }
    // Between two entities: whole entities, but too few of them.
    const std::string some = ManyEntities(MinCountryFileEntities - 1);
    // One entity below the minimum, and the text ends cleanly. Only the count can refuse it, which
    // pins down the limit itself.
    ASSERT_TRUE(ParseCountryFile(some, file, error));
    EXPECT_FALSE(file.EndsInsideEntity);
    EXPECT_FALSE(LooksComplete(file, reason));
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // reason starts with this text.
    EXPECT_EQ(
        reason.rfind("only " + std::to_string(MinCountryFileEntities - 1) + " DXCC entities", 0),
        0u)
        << reason;
    // Cut inside a header line and inside a list.
    for (const std::string& cut :
         {whole + "Land X:  14:  27:", whole + "Land X:  14:  27:  EU:  50.00:  "
                                               "-10.00:  -1.0:  XX:\n    XX,"}) {
        // The opposite case: more than enough entities stand before the cut, so the refusal must
        // come from the open end alone. The first text stops in a header, the second after a comma
        // in a list.
        ASSERT_TRUE(ParseCountryFile(cut, file, error));
        EXPECT_TRUE(file.EndsInsideEntity);
        EXPECT_FALSE(LooksComplete(file, reason));
        EXPECT_NE(reason.find("ends inside an entity"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Laying out the table

TEST_F(PrefixesTest, TableGivesTheCountryFilesAnswers) {
    const COUNTRYFILE file = Parse(SmallCountryFile);
    const PREFIXTABLE table = MakeAndLoad(file);
    ExpectWellFormed(table);
    EXPECT_TRUE(table.Dropped.empty());
    // This compares the table with the rule for a great many calls, but a mistake common to both
    // would pass. The answers written out below are fixed by hand and do not depend on the rule.
    ExpectTableAgrees(file);

    // The cases spelled out.
    EXPECT_EQ(TableAnswer("K1ABC"), "W/NA");
    // Both K and KH6 lead this call, and the longer prefix wins.
    EXPECT_EQ(TableAnswer("KH6AB"), "KH6/OC");
    EXPECT_EQ(TableAnswer("KH6XY"), "W/NA");  // KH6X beats KH6 beats K
    EXPECT_EQ(TableAnswer("KH6ABC"), "W/NA"); // exact call beats KH6
    // One letter more than the exact call KH6ABC, which then no longer applies; the next best
    // entry is Hawaii's KH6.
    EXPECT_EQ(TableAnswer("KH6ABCD"), "KH6/OC");
    EXPECT_EQ(TableAnswer("KH7"), "W/NA"); // exact call, also Hawaii's prefix
    EXPECT_EQ(TableAnswer("KH7AA"), "KH6/OC");
    EXPECT_EQ(TableAnswer("W1AW"), "KH6/OC");
    EXPECT_EQ(TableAnswer("W1AWX"), "W/NA");
    EXPECT_EQ(TableAnswer("R9FZ"), "UA9/EU"); // continent mark
    // R9FA is listed as an exact call with {AS}, which beats the EU mark of the prefix R9F that
    // answers R9FZ.
    EXPECT_EQ(TableAnswer("R9FA"), "UA9/AS");
    EXPECT_EQ(TableAnswer("TA1ABC"), "TA/EU"); // part filed under Turkey, its own continent
    EXPECT_EQ(TableAnswer("TA2ABC"), "TA/AS");
    // This call stands only in Vienna's list, so the answer shows that the part's calls moved to
    // Austria with it.
    EXPECT_EQ(TableAnswer("4U2U"), "OE/EU");
    EXPECT_EQ(TableAnswer("3D2CR"), "3D2/c/OC");
    // Conway Reef lists exact calls only, and the 3D2/c of its header is a name and no prefix to
    // match. A longer call therefore finds nothing.
    EXPECT_EQ(TableAnswer("3D2CX"), "?/?");
    EXPECT_EQ(TableAnswer("VERSION"), "?/?");
    EXPECT_EQ(TableAnswer("ZZ1ZZ"), "?/?");
}

TEST_F(PrefixesTest, RandomCountryFilesGiveTheirAnswers) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Forty entities with eight exact calls each make 320 calls at most. That is little enough
        // for the table to hold them all, so nothing may be dropped.
        const COUNTRYFILE file = Parse(RandomCountryFile(seed, 40, 8));
        const PREFIXTABLE table = MakeAndLoad(file);
        ExpectWellFormed(table);
        EXPECT_TRUE(table.Dropped.empty());
        ExpectTableAgrees(file);
    }
}

TEST_F(PrefixesTest, FullTableDropsCompoundCallsFirst) {
    // One entity with far more exact calls than 512 lines hold; compound calls
    // (with '/') are the first to go, prefixes are all kept.
    const std::string tail(20, 'X');
    // Away's exact calls all begin with HM, which is Home's prefix. A kept call thus answers AW/AS
    // and a dropped one HM/EU, so the two can be told apart. The twenty letters at the end of each
    // call make the lines fill up early.
    std::string text = "Home: 1: 2: EU: 0: 0: 0: HM:\n  HM;\nAway: 1: 2: AS: 0: 0: 0: AW:\n  AW";
    for (int i = 0; i < 12000; ++i)
        text += ",=HM" + std::to_string(i) + tail;
    for (int i = 0; i < 1000; ++i)
        text += ",=HM" + std::to_string(i) + tail + "/P";
    text += ";\n";
    // A hundred small entities, each with one prefix and one short exact call such as HM7Y,
    // compete with Away for lines. They must not lose their entries to its mass of calls.
    for (int e = 0; e < 100; ++e) {
        text += "Land " + std::to_string(e) + ": 1: 2: EU: 0: 0: 0: L" + std::to_string(e) +
                ":\n  L" + std::to_string(e) + ",=HM" + std::to_string(e) + "Y;\n";
    }
    const COUNTRYFILE file = Parse(text);
    const PREFIXTABLE table = MakeAndLoad(file);
    ExpectWellFormed(table);
    ASSERT_FALSE(table.Dropped.empty());
    // Calls may be dropped only when there is no line left to use, so a table with dropped calls
    // must have reached the limit.
    EXPECT_EQ(table.Lines.size(), static_cast<size_t>(PrefixTableMaxLines));
    int compound = 0;
    for (const std::string& call : table.Dropped)
        compound += call.find('/') != std::string::npos;
    // All 1000 compound calls are gone and, as the next check shows, plain ones too. Plain calls
    // are thus given up only after the compound ones.
    EXPECT_EQ(compound, 1000);
    EXPECT_GT(table.Dropped.size(), 1000u);
    // HM, AW and the hundred L prefixes make 102. The exact calls are 12000 plain, 1000 compound
    // and 100 of the small entities, 13100 in all, and each must be either kept or reported as
    // dropped.
    EXPECT_EQ(table.PrefixCount, 102);
    EXPECT_EQ(table.ExactCount + static_cast<int>(table.Dropped.size()), 13100);

    // Kept calls and prefixes get their answers; a dropped call is answered
    // by its prefix.
    for (int e = 0; e < 100; ++e) {
        EXPECT_EQ(TableAnswer("HM" + std::to_string(e) + "Y"), "L" + std::to_string(e) + "/EU");
        EXPECT_EQ(TableAnswer("L" + std::to_string(e) + "Z"), "L" + std::to_string(e) + "/EU");
    }
    const CCountryRule rule(file);
    int kept = 0;
    // Each 37th call gives 325 samples. Looking up a call in Dropped walks the whole list, so
    // trying all 12000 would take much longer.
    for (int i = 0; i < 12000; i += 37) {
        const std::string call = "HM" + std::to_string(i) + tail;
        const bool dropped =
            std::find(table.Dropped.begin(), table.Dropped.end(), call) != table.Dropped.end();
        EXPECT_EQ(TableAnswer(call), dropped ? "HM/EU" : "AW/AS") << call;
        kept += !dropped;
    }
    // Without this check a table that had dropped each sampled call would pass the loop above.
    EXPECT_GT(kept, 0);
}

TEST_F(PrefixesTest, TooManyEntitiesIsAnError) {
    std::string text;
    // Each entity needs at least one line of its own, so 600 of them cannot fit. Dropping exact
    // calls does not help here, which is why this is an error and not a shorter table.
    for (int e = 0; e < 600; ++e) {
        text += "Land " + std::to_string(e) + ": 1: 2: EU: 0: 0: 0: L" + std::to_string(e) +
                ":\n  L" + std::to_string(e) + "A;\n";
    }
    const PREFIXTABLE table = MakePrefixTable(Parse(text));
    EXPECT_NE(table.Error.find("600 lines"), std::string::npos) << table.Error;
    // No partial table comes back with the error, so a caller cannot write one by mistake.
    EXPECT_TRUE(table.Lines.empty());
}

// ---------------------------------------------------------------------------
// Writing the table

TEST_F(PrefixesTest, WritesCommentsAndLines) {
    std::string error;
    ASSERT_TRUE(WritePrefixTable(Dir.File("ARRL.DX").c_str(), {" made today", "two\r\nlines"},
                                 {"JA;JA;Japan;AS", "W;K,W;;NA"}, error))
        << error;
    // Each comment gets a '!' in front, and its CR and LF become one space each, hence the two
    // spaces in "two  lines". Otherwise the second half would stand in the file as an entry.
    EXPECT_EQ(Dir.Read("ARRL.DX"), "! made today\n!two  lines\nJA;JA;Japan;AS\nW;K,W;;NA\n");
    // Counts the entries of the folder: the table alone, with no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.path()), {}), 1);
}

TEST_F(PrefixesTest, FailedWriteLeavesTheOldTable) {
    Dir.Write("ARRL.DX", "JA;JA;Japan;AS\n");
    // 400 lines of 500 characters and a line feed make 200,400 bytes, far more than the 10,000
    // allowed below.
    const std::vector<std::string> lines(400, std::string(500, 'X'));
    std::string error;
    {
        // Files may grow to 10 kB only: the write fails half way.
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        // Only the soft limit is lowered. A process without special rights may raise that again up
        // to the hard limit, but could not win back a lowered hard limit.
        small.rlim_cur = 10000;
        // A write beyond the limit raises SIGXFSZ, which ends the process by default. While it is
        // ignored the write fails with an error instead, so this must come before the limit is
        // set.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        // EXPECT and not ASSERT: the function must go on to restore the limit and the signal
        // handler, or later tests in this process would run under them.
        EXPECT_FALSE(WritePrefixTable(Dir.File("ARRL.DX").c_str(), {}, lines, error));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(Dir.Read("ARRL.DX"), "JA;JA;Japan;AS\n");
    // The failed write has to clear away its unfinished temporary file as well, so only the old
    // table remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.path()), {}), 1);

    // The folder does not exist, so the failure comes earlier than above: not in writing the data,
    // but in making the temporary file.
    EXPECT_FALSE(WritePrefixTable(Dir.File("no/such/ARRL.DX").c_str(), {}, lines, error));
    EXPECT_NE(error.find("temporary file"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------
// The program

class PrefixesProgram : public PrefixesTest {
  protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so a build without the program reports
    // these tests as skipped and not as failed.
    void SetUp() override {
        if (!std::filesystem::exists(Program))
            GTEST_SKIP() << Program << " is not built";
    }
    // Runs the program; its standard error goes to Dir/stderr.txt.
    int Run(const std::string& arguments) {
        // The shell empties stderr.txt at the start of each run, so Errors() holds the messages of
        // the latest run only and must be read before the next one.
        const std::string command = Program + " " + arguments + " 2>" + Dir.File("stderr.txt");
        const int status = std::system(command.c_str());
        // -1 stands for a program that a signal ended, and cannot be taken for one of the exit
        // codes 0 to 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Errors() { return Dir.Read("stderr.txt"); }

    const std::string Program = KORVANT_BUILD_DIR "/korvant-prefixes";
};

TEST_F(PrefixesProgram, MakesATableFromACountryFile) {
    // The small file holds few entities: only --force takes it.
    Dir.Write("cty.dat", SmallCountryFile);
    ASSERT_EQ(Run("--force " + Dir.File("cty.dat") + " " + Dir.File("ARRL.DX")), 0) << Errors();
    const std::string written = Dir.Read("ARRL.DX");
    // Only the beginning of the first line is compared, since what follows "on" changes from run
    // to run.
    EXPECT_EQ(written.rfind("! DXCC prefix table for KORVANT, made by korvant-prefixes on ", 0), 0u)
        << written;
    EXPECT_NE(written.find("version entry: European Russia (UA)"), std::string::npos);
    // Table is loaded from the file the program wrote, not from one made by MakeAndLoad, so this
    // covers the way from the command line to the answer.
    Table.LoadTable(Dir.File("ARRL.DX").c_str());
    EXPECT_EQ(TableAnswer("KH6XY"), "W/NA");
    EXPECT_EQ(TableAnswer("TA1ABC"), "TA/EU");
}

TEST_F(PrefixesProgram, BadInputStopsWithoutTouchingTheOutput) {
    Dir.Write("ARRL.DX", "JA;JA;Japan;AS\n");
    Dir.Write("empty.dat", "");
    // Exit code 1 means that the input was refused, 2 that the command line was wrong, as in the
    // run further down that names no output.
    EXPECT_EQ(Run(Dir.File("empty.dat") + " " + Dir.File("ARRL.DX")), 1);
    EXPECT_NE(Errors().find("no table written"), std::string::npos) << Errors();
    EXPECT_EQ(Run(Dir.File("missing.dat") + " " + Dir.File("ARRL.DX")), 1);
    EXPECT_NE(Errors().find("cannot read"), std::string::npos) << Errors();
    EXPECT_EQ(Run(Dir.File("empty.dat")), 2);
    EXPECT_NE(Errors().find("usage: korvant-prefixes [--force] COUNTRY_FILE OUTPUT"),
              std::string::npos);
    // Checked once after all three runs: if any of them had written to the output, the old line
    // would be gone.
    EXPECT_EQ(Dir.Read("ARRL.DX"), "JA;JA;Japan;AS\n");
}

TEST_F(PrefixesProgram, CutShortFileIsRefusedUnlessForced) {
    const std::string old = "JA;JA;Japan;AS\n";
    const std::string whole = ManyEntities(MinCountryFileEntities + 20);
    Dir.Write("cty.dat", whole);
    // A complete file must pass without --force and without a word about it; otherwise the
    // refusals below would prove nothing.
    ASSERT_EQ(Run(Dir.File("cty.dat") + " " + Dir.File("ARRL.DX")), 0) << Errors();
    EXPECT_EQ(Errors().find("--force"), std::string::npos) << Errors();

    for (size_t cut : {size_t(100), size_t(10000), whole.size() / 2, whole.size() - 5}) {
        SCOPED_TRACE(cut);
        // The good run above wrote a real table, so the old content is put back before each
        // refusal. A changed output then points to that very run.
        Dir.Write("ARRL.DX", old);
        Dir.Write("cty.dat", whole.substr(0, cut));
        EXPECT_EQ(Run(Dir.File("cty.dat") + " " + Dir.File("ARRL.DX")), 1);
        EXPECT_NE(Errors().find("no table written (--force writes it anyway)"), std::string::npos)
            << Errors();
        EXPECT_EQ(Dir.Read("ARRL.DX"), old);
    }
    // Whole entities, too few of them.
    Dir.Write("cty.dat", ManyEntities(40));
    EXPECT_EQ(Run(Dir.File("cty.dat") + " " + Dir.File("ARRL.DX")), 1);
    EXPECT_NE(Errors().find("only 40 DXCC entities"), std::string::npos) << Errors();
    EXPECT_EQ(Dir.Read("ARRL.DX"), old);

    // --force writes what is there, and says so.
    std::string text = SmallCountryFile;
    // The text now ends after "=3D2C,", inside the last list. The call before the cut must still
    // be found in the table made from the rest.
    text.resize(text.find("=3D2CR"));
    Dir.Write("cty.dat", text);
    // The option stands between the two file names here and before them in the earlier test; both
    // places must work.
    ASSERT_EQ(Run(Dir.File("cty.dat") + " --force " + Dir.File("ARRL.DX")), 0) << Errors();
    EXPECT_NE(Errors().find("is the file cut short?"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("written all the same (--force)"), std::string::npos) << Errors();
    Table.LoadTable(Dir.File("ARRL.DX").c_str());
    EXPECT_EQ(TableAnswer("3D2C"), "3D2/c/OC");
    EXPECT_EQ(TableAnswer("KH6AB"), "KH6/OC");
}

// A folder is called a folder; a FIFO is refused at once, not waited on.
TEST_F(PrefixesProgram, OnlyARegularCountryFileIsRead) {
    Dir.Write("ARRL.DX", "JA;JA;Japan;AS\n");
    ASSERT_EQ(mkdir(Dir.File("folder.dat").c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
    // here, so a program that simply opened it would hang this test.
    ASSERT_EQ(mkfifo(Dir.File("fifo.dat").c_str(), 0644), 0);
    EXPECT_EQ(Run(Dir.File("folder.dat") + " " + Dir.File("ARRL.DX")), 1);
    EXPECT_NE(Errors().find("'" + Dir.File("folder.dat") + "' is a folder, not a country file"),
              std::string::npos)
        << Errors();
    // The folder has a message of its own and must not also get the general guess that the file is
    // no country file.
    EXPECT_EQ(Errors().find("not a country file?"), std::string::npos) << Errors();
    EXPECT_EQ(Run(Dir.File("fifo.dat") + " " + Dir.File("ARRL.DX")), 1);
    EXPECT_NE(Errors().find("it is not a regular file"), std::string::npos) << Errors();
    EXPECT_EQ(Dir.Read("ARRL.DX"), "JA;JA;Japan;AS\n");
}
