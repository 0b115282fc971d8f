// SPDX-License-Identifier: GPL-3.0-or-later
// The country file (the cty.dat format kept by radio amateurs) and the making
// of an ARRL.DX prefix table from it.
//
// A country file is a list of entities. Each starts with a header line of
// eight fields, each ended by ':':
//   name: CQ zone: ITU zone: continent: latitude: longitude: UTC offset: primary prefix:
// followed by its prefixes and exact callsigns ("=" in front), separated by
// ',' and ended by ';', possibly over several lines. An item can carry
// override marks: (CQ zone) [ITU zone] <lat/lon> {continent} ~UTC offset~.
// Entities whose primary prefix begins with '*' are not DXCC entities but
// parts of one (European Turkey, Sicily, ...).
//
// The prefix table answers a callsign as the country file does: an exact
// callsign first, otherwise the longest matching prefix.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct CTYITEM {
    std::string Text;      // the prefix or callsign, without '=' and marks
    bool Exact = false;    // listed with '=': this callsign only
    std::string Continent; // the {XX} mark, or the entity's continent
    int Line = 0;          // line of the country file, for messages
};

struct CTYENTITY {
    std::string Name, CqZone, ItuZone, Continent, Latitude, Longitude, UtcOffset;
    std::string PrimaryPrefix; // as written, '*' included
    std::vector<CTYITEM> Items;
    int Line = 0;
    // Index of the DXCC entity a '*' part is filed under; its own index for a
    // DXCC entity, and for a part that belongs to none.
    int FiledUnder = -1;

    bool IsDxcc() const { return PrimaryPrefix.empty() || PrimaryPrefix[0] != '*'; }
};

struct COUNTRYFILE {
    std::vector<CTYENTITY> Entities;
    // The entity that lists the exact call "VERSION": the country file names
    // its release that way. Empty when there is none.
    std::string VersionEntity;
    // Problems met while reading (line numbers included); the file was still
    // read as far as it made sense.
    std::vector<std::string> Warnings;
    // The text ends inside an entity: in its header or its list before the
    // ';' that ends it. A whole country file ends with an entity's ';'.
    bool EndsInsideEntity = false;
};

// Reads a country file from its text. Returns false (and the reason in error)
// only when nothing usable was found; every lesser problem becomes a warning.
bool ParseCountryFile(std::string_view text, COUNTRYFILE& file, std::string& error);
// The largest country file read (real ones are well below 1 MB).
constexpr int64_t MaxCountryFileBytes = int64_t(8) << 20;

// The same from a file. A file larger than MaxCountryFileBytes is refused
// (its size said). Only a regular file is read, and the open never waits
// (a FIFO is refused); a folder is told as such.
bool ReadCountryFile(const char* path, COUNTRYFILE& file, std::string& error);

// A country file lists every DXCC entity, some 340; one with fewer than this
// many is taken for a part of one.
constexpr int MinCountryFileEntities = 300;

// True when the file read looks whole: it does not end inside an entity and
// holds at least MinCountryFileEntities DXCC entities. Otherwise reason says
// what is wrong (a table made from it would lack entities).
bool LooksComplete(const COUNTRYFILE& file, std::string& reason);

// Files every '*' part under the DXCC entity it belongs to (sets FiledUnder):
//  1. the DXCC entity that lists most of the part's own prefixes and exact
//     calls (the country file repeats e.g. the Vienna calls under Austria);
//  2. otherwise the DXCC entity whose prefix claims the part's primary prefix
//     without '*' and without a "/x" tag, by the longest-prefix rule (TA1 is
//     Turkey, IT9 Italy, GM/s Scotland);
//  3. otherwise none: the part stays an entity of its own (with a warning).
void FileNonDxccParts(COUNTRYFILE& file);

// The multiplier text of an entity: the primary prefix of the DXCC entity it
// is filed under, without '*', at most 8 bytes; the United States are "W".
std::string MultiplierText(const COUNTRYFILE& file, int entity);

// What the country file says about one callsign or prefix.
struct CTYANSWER {
    int Entity = -1; // index of the DXCC entity (FiledUnder), -1 for none
    int Listed = -1; // index of the entity that lists the item
    int Order = 0;   // position of the listing in the file
    std::string Continent;
};

// Keys (prefix texts) found by the leading parts of a text in time linear in
// the text: every leading part's hash comes from the one before it, and only
// the lengths some key has are looked up.
template <class V> class CLeadingIndex {
  public:
    void Add(const std::string& key, const V& value) {
        if (key.empty())
            return;
        if (key.size() >= hasLength.size())
            hasLength.resize(key.size() + 1, false);
        hasLength[key.size()] = true;
        const uint64_t h = HashOf(key);
        for (auto [at, end] = entries.equal_range(h); at != end; ++at)
            if (at->second.first == key)
                return; // the first value of a key stays
        entries.emplace(h, std::make_pair(key, value));
    }
    // The value of every key that is a leading part of text at most limit
    // bytes long, shortest first; visit returns false to stop.
    template <class F> void ForEachLeading(std::string_view text, size_t limit, F visit) const {
        const size_t n =
            std::min({text.size(), limit, hasLength.empty() ? 0 : hasLength.size() - 1});
        uint64_t h = Basis;
        for (size_t length = 1; length <= n; ++length) {
            h = Step(h, text[length - 1]);
            if (!hasLength[length])
                continue;
            if (const V* value = Lookup(h, text.substr(0, length)))
                if (!visit(length, *value))
                    return;
        }
    }
    // The value of the longest key that is a leading part of text; nullptr
    // when none is.
    const V* Longest(std::string_view text) const {
        const size_t n = std::min(text.size(), hasLength.empty() ? 0 : hasLength.size() - 1);
        std::vector<uint64_t> hashes(n + 1);
        hashes[0] = Basis;
        for (size_t length = 1; length <= n; ++length)
            hashes[length] = Step(hashes[length - 1], text[length - 1]);
        for (size_t length = n; length > 0; --length)
            if (hasLength[length])
                if (const V* value = Lookup(hashes[length], text.substr(0, length)))
                    return value;
        return nullptr;
    }

  private:
    static constexpr uint64_t Basis = 0xcbf29ce484222325ull;
    static uint64_t Step(uint64_t h, char c) {
        return (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    static uint64_t HashOf(std::string_view text) {
        uint64_t h = Basis;
        for (char c : text)
            h = Step(h, c);
        return h;
    }
    const V* Lookup(uint64_t h, std::string_view key) const {
        for (auto [at, end] = entries.equal_range(h); at != end; ++at)
            if (at->second.first == key)
                return &at->second.second;
        return nullptr;
    }
    std::unordered_multimap<uint64_t, std::pair<std::string, V>> entries;
    std::vector<bool> hasLength;
};

// The country file's own rule over the items that go into a table: an exact
// callsign first, otherwise the longest matching prefix. An item listed more
// than once counts once: a '*' part's listing wins over its DXCC entity's
// (it is the more detailed one), otherwise the first in file order.
class CCountryRule {
  public:
    explicit CCountryRule(const COUNTRYFILE& file);
    CTYANSWER Find(std::string_view call) const;
    CTYANSWER FindByPrefix(std::string_view call) const;

    const std::map<std::string, CTYANSWER>& Prefixes() const { return prefixes; }
    const std::map<std::string, CTYANSWER>& ExactCalls() const { return exactCalls; }
    // Items listed again with another answer ("kept" first), for messages.
    const std::vector<std::string>& Conflicts() const { return conflicts; }

  private:
    std::map<std::string, CTYANSWER> prefixes, exactCalls;
    CLeadingIndex<CTYANSWER> prefixIndex;
    std::vector<std::string> conflicts;
};

// True when the text can stand in an ARRL.DX prefix list as it is: letters,
// digits and '/' only (no wildcard, range, quote or separator characters).
bool IsPlainPrefixText(std::string_view text);

struct PREFIXTABLE {
    std::vector<std::string> Lines; // the entries, without line ends
    int PrefixCount = 0, ExactCount = 0;
    // Prefixes and exact callsigns the table answers rightly without a
    // pattern of their own (a shorter prefix gives the same answer).
    int RedundantPrefixes = 0, RedundantCalls = 0;
    // Exact callsigns left out because the table had no room for them.
    std::vector<std::string> Dropped;
    // Set when not even the prefixes fit in the table (no lines then).
    std::string Error;
};

constexpr int PrefixTableMaxLines = 512;
// A line and its line feed fit in the 511 bytes that the table reader takes at once.
constexpr int PrefixTableMaxLineBytes = 510;

// Lays out the table: exact callsigns that the prefixes do not already answer
// rightly, and the prefixes, in lines ordered so that the first match of the
// table's lookup is the country file's answer.
PREFIXTABLE MakePrefixTable(const COUNTRYFILE& file);

// The comment lines at the head of a table made from the country file at
// source: the day it was made, the country file's name, date and version
// entry, and what the fields mean.
std::vector<std::string> PrefixTableComments(const char* source, const COUNTRYFILE& file);

// Writes the comment lines ("!" is added) and the entries to path through a
// temporary file beside it, renamed into place only when complete. On failure
// nothing is left at path (an older file there stays) and error says why.
bool WritePrefixTable(const char* path, const std::vector<std::string>& comments,
                      const std::vector<std::string>& lines, std::string& error);
