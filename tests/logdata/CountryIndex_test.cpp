// SPDX-License-Identifier: GPL-3.0-or-later
// CCountry::Lookup finds its candidates through an index; here it is held
// against a plain walk of the table, written out again below from the rules of
// the prefix table: read the file, cut field 2 into items and ranges, and try
// every candidate of every entry in file order, whole call first, then
// leading part. They must agree on every callsign of the contest call list with
// the shipped table, and on random tables and random junk calls.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logdata/Country.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"

namespace {

bool IsLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes of the character at p: a lead byte and a following byte are one.
size_t CharBytes(const char* p) {
    return IsLead(static_cast<unsigned char>(p[0])) && p[1] ? 2 : 1;
}

struct RefItem {
    std::vector<std::string> candidates;
    // A range whose start and end begin alike yields nothing for a call that
    // begins otherwise.
    bool guarded = false;
    char first = 0;
};

struct RefEntry {
    int number = 0;
    std::vector<RefItem> items;
};

// Cuts field 2 at ',' outside double quotes; an item enclosed in quotes as a
// whole loses them. An empty field has no items, a trailing ',' adds none.
std::vector<std::string> SplitItems(const std::string& field) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < field.size()) {
        std::string item;
        bool quoted = false;
        size_t lastClose = std::string::npos;
        bool cut = false;
        while (i < field.size()) {
            const size_t n = CharBytes(field.c_str() + i);
            if (n == 1 && field[i] == '"') {
                if (quoted)
                    lastClose = item.size();
                quoted = !quoted;
            } else if (n == 1 && field[i] == ',' && !quoted) {
                ++i;
                cut = true;
                break;
            }
            item.append(field, i, n);
            i += n;
        }
        if (!item.empty() && item[0] == '"' && lastClose != std::string::npos &&
            lastClose + 1 == item.size())
            item = item.substr(1, item.size() - 2);
        items.push_back(item);
        (void)cut;
    }
    return items;
}

RefItem MakeItem(const std::string& text) {
    RefItem item;
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        item.candidates.push_back(text);
        return item;
    }
    const std::string start = text.substr(0, dash), end = text.substr(dash + 1);
    item.first = start.empty() ? '\0' : start[0];
    item.guarded = item.first == (end.empty() ? '\0' : end[0]);
    size_t p = 0;
    while (p < start.size() && p < end.size() && start[p] == end[p])
        ++p;
    if (p >= start.size() || p >= end.size())
        return item;
    int n = static_cast<unsigned char>(end[p]) - static_cast<unsigned char>(start[p]) + 1;
    if (n > 26)
        n = 26;
    for (int k = 0; k < n; ++k) {
        std::string c = start;
        c[p] = static_cast<char>(static_cast<unsigned char>(start[p]) + k);
        item.candidates.push_back(c);
    }
    return item;
}

// The table as the program reads ARRL.DX: 511-byte pieces, "$" ends, line end
// and tabs removed, "!" comments, fields at ';' (never a second byte).
std::vector<RefEntry> ReadTable(const std::string& path) {
    std::vector<RefEntry> entries;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return entries;
    char line[512];
    while (entries.size() < 512 && std::fgets(line, sizeof line, f)) {
        if (line[0] == '$')
            break;
        std::string text;
        for (const char* p = line; *p && *p != '\r' && *p != '\n'; ++p)
            if (*p != '\t')
                text += *p;
        if (!text.empty() && text[0] == '!')
            continue;
        RefEntry entry;
        entry.number = int(entries.size()) + 1;
        // Field 2 runs from after the first ';' to the second.
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < text.size() && fields.size() <= 5;) {
            const size_t n = CharBytes(text.c_str() + i);
            if (n == 1 && text[i] == ';') {
                fields.emplace_back();
                ++i;
                continue;
            }
            fields.back().append(text, i, n);
            i += n;
        }
        if (fields.size() > 5)
            fields.resize(5);
        if (fields.size() >= 2) {
            std::string field = fields[1];
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
                field.pop_back();
            for (const std::string& item : SplitItems(field))
                entry.items.push_back(MakeItem(item));
        }
        entries.push_back(std::move(entry));
    }
    std::fclose(f);
    return entries;
}

bool Match(const char* p, const char* c, bool whole) {
    while (*p) {
        if (*p == '?') {
            if (!*c)
                return false;
            c += CharBytes(c);
            ++p;
        } else if (*p == '\\') {
            if (*c)
                return false;
            ++p;
        } else if (*p == '*') {
            const std::string rest(p + 1);
            // A closing '*' takes one character or more: the rest of the call.
            if (rest.empty())
                return *c != '\0';
            while (*c && std::strncmp(c, rest.c_str(), rest.size()) != 0)
                c += CharBytes(c);
            if (!*c)
                return false;
            const size_t n = CharBytes(rest.c_str());
            p += 1 + n;
            c += n;
        } else {
            const size_t n = CharBytes(p);
            for (size_t k = 0; k < n; ++k)
                if (p[k] != c[k])
                    return false;
            p += n;
            c += n;
        }
    }
    return !whole || !*c;
}

// Only a candidate that begins with '?', '*', '\' or is empty can match a call
// whose first byte differs from its own.
bool MayMatch(const std::string& candidate, char first) {
    return candidate.empty() || candidate[0] == first || candidate[0] == '?' ||
           candidate[0] == '*' || candidate[0] == '\\';
}

// The walk over the table in file order, entry by entry, item by item,
// candidate by candidate. It passes over the candidates that cannot match the
// call's first byte without trying them (which changes no answer): the list of
// the others is made once per first byte by filtering the whole table.
class ReferenceWalk {
  public:
    explicit ReferenceWalk(const std::vector<RefEntry>& table) : Table(table) {}

    int Lookup(const std::string& call) {
        if (Table.empty() || call.empty())
            return 0;
        const auto& steps = StepsFor(call[0]);
        for (const bool whole : {true, false}) {
            for (const Step& step : steps) {
                if (step.item->guarded && step.item->first != call[0])
                    continue;
                if (Match(step.candidate->c_str(), call.c_str(), whole))
                    return step.number;
            }
        }
        return 0;
    }

  private:
    struct Step {
        int number;
        const RefItem* item;
        const std::string* candidate;
    };
    const std::vector<Step>& StepsFor(char first) {
        std::vector<Step>& steps = Steps[static_cast<unsigned char>(first)];
        if (!Made[static_cast<unsigned char>(first)]) {
            for (const RefEntry& entry : Table)
                for (const RefItem& item : entry.items)
                    for (const std::string& candidate : item.candidates)
                        if (MayMatch(candidate, first))
                            steps.push_back({entry.number, &item, &candidate});
            Made[static_cast<unsigned char>(first)] = true;
        }
        return steps;
    }
    const std::vector<RefEntry>& Table;
    std::vector<Step> Steps[256];
    bool Made[256] = {};
};

class CountryIndexTest : public ::testing::Test {
  protected:
    void Load(const std::string& path) {
        Table.LoadTable(path.c_str());
        Reference = ReadTable(path);
        ASSERT_EQ(Table.GetEntityCount(), int(Reference.size()));
    }
    void LoadText(const std::string& text) {
        Dir.Write("ARRL.DX", text);
        Load(Dir.File("ARRL.DX"));
    }
    // Counts disagreements and reports the first few.
    int Compare(const std::vector<std::string>& calls) {
        int wrong = 0;
        ReferenceWalk walk(Reference);
        for (const std::string& call : calls) {
            const int expected = walk.Lookup(call);
            const int actual = Table.Lookup(call.c_str());
            if (expected != actual && ++wrong <= 5)
                ADD_FAILURE() << "call [" << call << "]: expected entity " << expected << ", got "
                              << actual;
        }
        return wrong;
    }

    FakePresenter Presenter;
    ScopedPresenter Installed{&Presenter};
    TempDir Dir;
    CCountry Table;
    std::vector<RefEntry> Reference;
};

std::string RandomText(std::mt19937& rnd, const std::string& alphabet, size_t maxLength) {
    std::string text;
    const size_t n = rnd() % (maxLength + 1);
    while (text.size() < n)
        text += alphabet[rnd() % alphabet.size()];
    return text;
}

// Letters, digits, '/', the pattern characters, lowercase and Shift-JIS bytes
// (lead bytes and a second byte that looks like a backslash).
const std::string JunkAlphabet =
    std::string("AAJKWNV0123459//?*\\-,\"aw\x82\x5c\x88\x9f\xe0") + "\xa0 ";

} // namespace

TEST_F(CountryIndexTest, EveryCallOfTheCallListGetsTheWalksAnswerFromTheShippedTable) {
    const char* const callList = "/usr/share/hamradio-files/MASTER.SCP";
    std::ifstream in(callList);
    if (!in)
        GTEST_SKIP() << callList << " is not installed";
    Load(KORVANT_SOURCE_DIR "/data/ARRL.DX");
    std::vector<std::string> calls;
    std::set<std::string> shortCalls;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        calls.push_back(line);
        // The call as a compound call and cut short, as logs hold them too.
        calls.push_back(line + "/P");
        shortCalls.insert(line.substr(0, 3));
    }
    calls.insert(calls.end(), shortCalls.begin(), shortCalls.end());
    ASSERT_GT(calls.size(), 10000u);
    EXPECT_EQ(Compare(calls), 0);

    std::mt19937 rnd(1);
    std::vector<std::string> junk;
    for (int i = 0; i < 20000; ++i)
        junk.push_back(RandomText(rnd, JunkAlphabet, 18));
    EXPECT_EQ(Compare(junk), 0);
}

TEST_F(CountryIndexTest, HandMadeTableWithRangesWildcardsAndQuotes) {
    LoadText("! every kind of item\n"
             "Guarded;K1-K4,VP2E-VP2M,AA-AL,A0-Z9;;NA\n"
             "Wild;KG4??,KH6\\,*X,?1*,\"Q,R\",;;NA\n"
             "\n"
             "Exact;JA1ABC\\,W1AW\\\\,K*Z;;AS\n"
             "Empty;;;EU\n"
             "Gaps;,,W;;NA\n"
             "Broken;K5-K1,ZZ-ZZ,Z-,-Z,-,\x82\xa0-\x82\xa5;;AF\n"
             "Sjis;\x82\xa0,\x88\x5c*,?\x82\xa2;;AS\n"
             "Later;KH6,JA,W,JA1ABC\\,W1AW\\;;NA\n"
             "Tail*;K\x82*;;OC\n"
             "$\n"
             "After;K;;NA\n");
    std::vector<std::string> calls = {
        "K3", "K3ABC", "K5", "W3", "VP2E", "VP2MXX", "AA", "AL1", "AM", "A5", "KG4AB", "KG4ABC",
        "KG4A", "KH6", "KH6X", "QX", "X", "AX", "Q,R", "\"Q", "JA1ABC", "JA1ABCD", "W1AW", "W1AWX",
        "KZ", "K1Z", "K", "W", "w1aw", "\x82\xa0", "\x82\xa0X",
        "\x88\x5c"
        "A",
        "A\x82\xa2", "\x82\xa2", "K\x82", "K\x82\x40", "11", "?", "*", "\\", "JA",
        // Answered by a wildcard in the leading-part pass only.
        "AXB", "BXX9", "Q1"};
    EXPECT_EQ(Compare(calls), 0);

    std::mt19937 rnd(2);
    std::vector<std::string> junk;
    for (int i = 0; i < 20000; ++i)
        junk.push_back(RandomText(rnd, JunkAlphabet, 8));
    EXPECT_EQ(Compare(junk), 0);
}

TEST_F(CountryIndexTest, RandomTablesAgreeOnRandomCalls) {
    std::mt19937 rnd(3);
    const std::string itemAlphabet = "AAAKKWJ0123?*\\\"a\x82\xa0";
    for (int table = 0; table < 60; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        std::string text;
        const int lines = 1 + int(rnd() % 40);
        for (int l = 0; l < lines; ++l) {
            if (rnd() % 10 == 0)
                text += "!comment";
            text += "E" + std::to_string(l);
            if (rnd() % 8) {
                text += ';';
                const int items = int(rnd() % 6);
                for (int i = 0; i < items; ++i) {
                    if (i)
                        text += ',';
                    text += RandomText(rnd, itemAlphabet, 4);
                    if (rnd() % 4 == 0)
                        text += "-" + RandomText(rnd, itemAlphabet, 4);
                }
                if (rnd() % 5 == 0)
                    text += ',';
                text += ";;AS";
            }
            text += rnd() % 3 ? "\n" : "\r\n";
        }
        LoadText(text);
        std::vector<std::string> calls;
        for (int i = 0; i < 400; ++i)
            calls.push_back(RandomText(rnd, "AKWJ0123a\x82\xa0", 6));
        if (Compare(calls) != 0)
            break;
    }
}

// Calls made from the shipped table's own texts, so that nearly every one
// meets some of them: each text alone, lengthened, cut short, in lower case,
// behind a portable prefix; and random calls of callsign bytes.
TEST_F(CountryIndexTest, CallsMadeFromTheShippedTablesTextsGetTheWalksAnswer) {
    Load(KORVANT_SOURCE_DIR "/data/ARRL.DX");
    std::mt19937 rnd(4);
    const std::string callBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
    std::vector<std::string> calls;
    for (const RefEntry& entry : Reference) {
        for (const RefItem& item : entry.items) {
            for (std::string text : item.candidates) {
                while (!text.empty() && text.back() == '\\')
                    text.pop_back();
                if (text.empty())
                    continue;
                calls.push_back(text);
                calls.push_back(text + RandomText(rnd, callBytes, 4));
                calls.push_back(text.substr(0, text.size() - 1));
                std::string lower = text;
                for (char& c : lower)
                    if (c >= 'A' && c <= 'Z')
                        c = char(c - 'A' + 'a');
                calls.push_back(lower);
                calls.push_back("KH6/" + text);
            }
        }
    }
    for (int i = 0; i < 30000; ++i)
        calls.push_back(RandomText(rnd, callBytes, 16));
    ASSERT_GT(calls.size(), 60000u);
    EXPECT_EQ(Compare(calls), 0);
}

// Plain texts and exact calls that share leading parts, with bytes that are
// no letters, digits or '/' among them, so that the tree's nodes hold children
// of both kinds.
TEST_F(CountryIndexTest, RandomPlainAndExactTablesWithOtherBytesAgree) {
    std::mt19937 rnd(5);
    const std::string itemAlphabet = "KKHW60/a. #_~\x7f";
    const std::string callAlphabet = "KKHW60/a. #_~\x7fZ";
    for (int table = 0; table < 40; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        std::string text;
        const int lines = 1 + int(rnd() % 30);
        for (int l = 0; l < lines; ++l) {
            text += "E" + std::to_string(l) + ";";
            const int items = 1 + int(rnd() % 8);
            for (int i = 0; i < items; ++i) {
                if (i)
                    text += ',';
                text += RandomText(rnd, itemAlphabet, 5);
                if (rnd() % 2)
                    text += rnd() % 4 ? "\\" : "\\\\";
            }
            text += ";;AS\n";
        }
        LoadText(text);
        std::vector<std::string> calls;
        for (int i = 0; i < 500; ++i)
            calls.push_back(RandomText(rnd, callAlphabet, 6));
        if (Compare(calls) != 0)
            break;
    }
}
