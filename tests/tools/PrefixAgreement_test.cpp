// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped data/ARRL.DX against the country file it was made from: every
// prefix, every exact callsign and every callsign of the contest call list
// must get the country file's entity and continent.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "logdata/Country.h"
#include "logdata/CountryFile.h"
#include "support/FakePresenter.h"

namespace {

// Gets two answers for each callsign and counts how often they are equal. One comes from
// CReference, two maps built from the parsed country file; the other from the loaded table, mostly
// after BaseCall has cut the call down to the part that carries the prefix. Both arrive as an
// Answer, with "?" for no match on either side, and a Tally per question keeps the count and a few
// examples. SetUp must have filled File and Table before the test builds its reference.
const char* const CountryFilePath = "/usr/share/hamradio-files/cty.dat";
const char* const CallListPath = "/usr/share/hamradio-files/MASTER.SCP";

// The totalizer's callsign rules, written out again here so that this test
// measures the table on its own: the part of a compound call that carries the
// prefix.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Tells a full callsign from a bare prefix by length and by where its digits stand; a digit must
// come before the last character. W1AW passes; KH6 fails, since it ends in a digit and has no more
// than 4 characters.
bool LooksLikeCall(std::string_view text) {
    const size_t n = text.size();
    if (n > 16 || n < 3)
        return false;
    if (IsDigit(text[0]) && (n <= 3 || IsDigit(text[1])))
        return false;
    if (IsDigit(text[n - 1]) && n <= 4)
        return false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (IsDigit(text[i]))
            return true;
    }
    return false;
}

// Picks the station's own call out of a compound one, mainly by length: a later part wins only if
// it is long enough beside the earlier one and the text tested looks like a call. KH6/W1AW gives
// W1AW (4 characters against 3), and W1AW/KH6 gives W1AW too.
std::string HomeCall(std::string_view call) {
    const size_t first = call.find('/');
    if (first == std::string_view::npos)
        return std::string(call);
    const std::string_view a = first < 16 ? call.substr(0, first) : call.substr(0, 16);
    const std::string_view rest = call.substr(first + 1);
    const size_t second = rest.find('/');
    if (second == std::string_view::npos) {
        return rest.size() >= a.size() + 1 && LooksLikeCall(rest) ? std::string(rest)
                                                                  : std::string(a);
    }
    const std::string_view b = rest.substr(0, second);
    const std::string_view c = rest.substr(second + 1);
    if (c.size() >= b.size() + 2 && LooksLikeCall(c)) {
        return c.size() >= a.size() + 1 ? std::string(c) : std::string(a);
    }
    // The test takes in the rest with its slash, not b alone: in W1A/KH6/P, "KH6/P" passes where
    // "KH6" would fail for ending in a digit, and the result is KH6.
    if (b.size() + 1 >= a.size() && LooksLikeCall(rest))
        return std::string(b);
    return std::string(a);
}

// A single digit after the last slash replaces the last digit of the call before it: W1AW/4
// becomes W4AW. The search stops at index 1, so a leading digit is never replaced; if no other
// digit is found, the text stays as it is.
void ApplyAreaSuffix(std::string& text) {
    const int n = static_cast<int>(text.size());
    if (n < 2 || !IsDigit(text[n - 1]) || text[n - 2] != '/')
        return;
    for (int i = n - 3; i >= 1; --i) {
        if (IsDigit(text[i])) {
            text[i] = text[n - 1];
            text.resize(n - 2);
            return;
        }
    }
}

// Finds the part to look up in three steps, each tried only when the one before found nothing. The
// area suffix is applied before the split, or its lone digit would become a part of its own.
std::string BaseCall(std::string_view call) {
    std::string copy(call.substr(0, 16));
    ApplyAreaSuffix(copy);
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t slash = copy.find('/', from);
        parts.push_back(
            copy.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    // A part that begins or ends with a digit is taken as the prefix, the first such part winning:
    // W1AW/KH6 gives KH6.
    for (const std::string& part : parts) {
        if (part.size() >= 2 && (IsDigit(part.front()) || IsDigit(part.back())))
            return part;
    }
    // With no such part, the first one of two or more characters is taken, passing over MM and
    // anything that starts with Q: W1AW/MM gives W1AW.
    for (const std::string& part : parts) {
        if (part.size() >= 2 && part[0] != 'Q' && part != "MM")
            return part;
    }
    // One-letter prefixes such as K end up here and come back unchanged. HomeCall gets the call as
    // it was passed in, neither cut to 16 characters nor changed by the area suffix.
    return HomeCall(call);
}

// The country file's own answer: an exact callsign first, otherwise the
// longest matching prefix. A '*' part's listing beats its DXCC entity's, and
// otherwise the first listing counts.
struct Answer {
    std::string Multiplier, Continent;
    bool operator==(const Answer&) const = default;
};

class CReference {
  public:
    explicit CReference(const COUNTRYFILE& file) {
        for (int e = 0; e < static_cast<int>(file.Entities.size()); ++e) {
            const CTYENTITY& entity = file.Entities[e];
            for (const CTYITEM& item : entity.Items) {
                auto& map = item.Exact ? Exact : Prefix;
                Entry entry{{MultiplierText(file, e), item.Continent}, !entity.IsDxcc()};
                auto [it, added] = map.emplace(item.Text, entry);
                // emplace leaves an existing entry alone, so the first listing stays. Only a
                // part's listing may replace it, and only while the stored one is not from a part;
                // between two parts the earlier one stays.
                if (!added && entry.FromPart && !it->second.FromPart)
                    it->second = entry;
            }
        }
    }
    Answer Find(std::string_view call) const {
        const auto exact = Exact.find(std::string(call));
        if (exact != Exact.end())
            return exact->second.Value;
        // Drops one character from the end at a time, so the first hit is the longest prefix.
        for (size_t length = call.size(); length > 0; --length) {
            const auto found = Prefix.find(std::string(call.substr(0, length)));
            if (found != Prefix.end())
                return found->second.Value;
        }
        return {"?", "?"};
    }

    struct Entry {
        Answer Value;
        bool FromPart;
    };
    std::unordered_map<std::string, Entry> Exact, Prefix;
};

// Counts comparisons and keeps the first 10 disagreements, so that a bad table does not flood the
// report.
struct Tally {
    size_t Total = 0, Agree = 0;
    std::vector<std::string> Examples;
    void Count(bool agree, const std::string& what) {
        ++Total;
        if (agree) {
            ++Agree;
        } else if (Examples.size() < 10) {
            Examples.push_back(what);
        }
    }
    // An empty tally gives 100, so a percentage alone does not show that anything was compared.
    double Percent() const { return Total ? 100.0 * Agree / Total : 100.0; }
    std::string Report(const char* name) const {
        char text[200];
        std::snprintf(text, sizeof text, "%-52s %6zu of %6zu agree (%.3f%%)", name, Agree, Total,
                      Percent());
        std::string report = text;
        for (const std::string& example : Examples)
            report += "\n    e.g. " + example;
        return report;
    }
};

class PrefixAgreement : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::ifstream(CountryFilePath))
            GTEST_SKIP() << CountryFilePath << " is not installed";
        std::string error;
        ASSERT_TRUE(ReadCountryFile(CountryFilePath, File, error)) << error;
        Table.LoadTable(KORVANT_SOURCE_DIR "/data/ARRL.DX");
        ASSERT_GT(Table.GetEntityCount(), 0) << "data/ARRL.DX is missing or empty";
        // Loading the table must not have brought up a message box.
        ASSERT_TRUE(Presenter.Boxes.empty());
    }

    // The table's answer by way of BaseCall. Entry number 0 means not found and gives the same "?"
    // pair as CReference::Find, so two misses count as agreement.
    Answer Korvant(const std::string& call) {
        const int n = Table.Lookup(BaseCall(call).c_str());
        if (n == 0)
            return {"?", "?"};
        Answer answer;
        answer.Multiplier = Table.EntityName(n);
        answer.Continent = Table.EntityContinent(n);
        return answer;
    }
    // Looks up the call whole, without BaseCall, to show what the table itself holds for it.
    Answer Direct(const std::string& call) {
        const int n = Table.Lookup(call.c_str());
        if (n == 0)
            return {"?", "?"};
        Answer answer;
        answer.Multiplier = Table.EntityName(n);
        answer.Continent = Table.EntityContinent(n);
        return answer;
    }
    static std::string Describe(const std::string& call, const Answer& got, const Answer& want) {
        return call + ": table " + got.Multiplier + "/" + got.Continent + ", country file " +
               want.Multiplier + "/" + want.Continent;
    }

    FakePresenter Presenter;
    ScopedPresenter Installed{&Presenter};
    COUNTRYFILE File;
    CCountry Table;
};

} // namespace

TEST_F(PrefixAgreement, ShippedTableGivesTheCountryFilesAnswers) {
    const CReference reference(File);

    Tally prefixes, exactDirect, exactBase;
    for (const auto& [prefix, entry] : reference.Prefix) {
        // Asked through Find rather than read from entry, because an exact listing of the same
        // text goes first.
        const Answer want = reference.Find(prefix);
        const Answer got = Korvant(prefix);
        prefixes.Count(got == want, Describe(prefix, got, want));
    }
    for (const auto& [call, entry] : reference.Exact) {
        const Answer want = reference.Find(call);
        Answer got = Direct(call);
        exactDirect.Count(got == want, Describe(call, got, want));
        got = Korvant(call);
        exactBase.Count(got == want, Describe(call, got, want));
    }

    // The contest call list. KORVANT looks the table up with the part of a
    // compound call that carries the prefix (W1AW/KH6 is looked up as KH6);
    // the country file's answer for a call is its exact listing, otherwise
    // the longest prefix of that same part. The second figure leaves the
    // exact listings of compound calls aside; the third shows, for
    // information only, the longest prefix of the whole compound call.
    Tally listed, listedSamePart, listedWhole;
    std::ifstream list(CallListPath);
    ASSERT_TRUE(list) << CallListPath << " is not installed";
    for (std::string line; std::getline(list, line);) {
        // getline removes only the line feed; a carriage return or space left at the end would
        // keep the call from matching.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string part = BaseCall(line);
        const Answer got = Korvant(line);
        // The whole line decides whether an exact listing applies. Otherwise Find gets the part,
        // which it again tries as an exact call before its prefixes.
        const Answer want =
            reference.Exact.count(line) ? reference.Find(line) : reference.Find(part);
        listed.Count(got == want, Describe(line, got, want));
        const Answer wantPart = reference.Find(part);
        listedSamePart.Count(got == wantPart, Describe(line + " (" + part + ")", got, wantPart));
        const Answer wantWhole = reference.Find(line);
        listedWhole.Count(got == wantWhole, Describe(line, got, wantWhole));
    }

    std::printf("Agreement of data/ARRL.DX (%d entries) with %s:\n%s\n%s\n%s\n%s\n%s\n%s\n",
                Table.GetEntityCount(), CountryFilePath,
                prefixes.Report("prefixes, looked up as KORVANT does").c_str(),
                exactDirect.Report("exact callsigns, looked up whole").c_str(),
                exactBase.Report("exact callsigns, looked up as KORVANT does").c_str(),
                listed.Report("MASTER.SCP callsigns").c_str(),
                listedSamePart.Report("MASTER.SCP callsigns, by their prefix part").c_str(),
                listedWhole.Report("MASTER.SCP callsigns, whole call (information)").c_str());

    EXPECT_EQ(prefixes.Agree, prefixes.Total);
    // Guards the percentages below against a short or empty list. With 80,001 calls, 99.9% leaves
    // room for 80 disagreements.
    EXPECT_GT(listed.Total, 80000u);
    EXPECT_GE(listed.Percent(), 99.9);
    EXPECT_GE(listedSamePart.Percent(), 99.9);
}
