// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/CountryFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <sys/stat.h>
#include <tuple>

#include "common/Platform.h"
#include "common/TextUtil.h"

namespace {

// '\n' is not in the set because ParseCountryFile cuts the text there before looking at a line.
// '\r' is, so lines ending in CR LF need no other handling.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

// True for an empty text as well, so an empty line and a header with nothing after its last colon
// both count as blank.
bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsBlank);
}

std::string AtLine(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Checks the form only: two capital letters. "na" and "N1" fail, while any pair of capitals
// passes.
bool IsContinentCode(const std::string& text) {
    return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z';
}

// Reads one item of an entity's list ("=K1ABC(4)[7]{NA}"), adds it to the
// entity or notes why not.
void AddItem(std::string_view raw, int line, CTYENTITY& entity, COUNTRYFILE& file) {
    // Blanks are taken out everywhere in the item, not just at its ends. An item that is then
    // empty, as after the comma closing a line, is dropped without a warning.
    std::string text;
    for (char c : raw) {
        if (!IsBlank(c))
            text += c;
    }
    if (text.empty())
        return;

    CTYITEM item;
    item.Line = line;
    // The entity's continent is the starting value; a valid {..} mark further down replaces it for
    // this item alone.
    item.Continent = entity.Continent;
    size_t pos = 0;
    if (text[0] == '=') {
        item.Exact = true;
        pos = 1;
    }
    // The text ends at the first opening mark. Without a mark, markStart is npos, the whole rest
    // is the text and the loop below does not run.
    const size_t markStart = text.find_first_of("([<{~", pos);
    item.Text =
        text.substr(pos, markStart == std::string::npos ? std::string::npos : markStart - pos);

    // Override marks: only the continent matters to the prefix table.
    pos = markStart;
    // Each round handles one mark and moves past its closing character. In "=K1ABC(4)[7]{NA}" pos
    // goes from 6 to 9 to 12 to 16, which is the end, and the continent becomes NA.
    while (pos != std::string::npos && pos < text.size()) {
        const char open = text[pos];
        const char close = open == '('   ? ')'
                           : open == '[' ? ']'
                           : open == '<' ? '>'
                           : open == '{' ? '}'
                           : open == '~' ? '~'
                                         : '\0';
        // A character that opens no mark and a mark that is not closed both give npos. The rest of
        // the marks is then given up, but the item itself is kept with the text and continent
        // found so far.
        const size_t end = close ? text.find(close, pos + 1) : std::string::npos;
        if (end == std::string::npos) {
            file.Warnings.push_back(AtLine(line) + "unknown mark \"" + text.substr(pos) +
                                    "\" in \"" + text + "\": ignored");
            break;
        }
        if (open == '{') {
            const std::string continent = text.substr(pos + 1, end - pos - 1);
            if (IsContinentCode(continent)) {
                item.Continent = continent;
            } else {
                file.Warnings.push_back(AtLine(line) + "unknown continent {" + continent +
                                        "} in \"" + text + "\": ignored");
            }
        }
        pos = end + 1;
    }

    // This entry carries the file's version through the entity it stands under. It is noted and
    // not added as a callsign, so an entity listing nothing else still counts as having no
    // prefixes.
    if (item.Exact && item.Text == "VERSION") {
        file.VersionEntity = entity.Name + " (" + entity.PrimaryPrefix + ")";
        return;
    }
    if (item.Text.empty()) {
        file.Warnings.push_back(AtLine(line) + "\"" + text +
                                "\" has no prefix or callsign: ignored");
        return;
    }
    // Characters such as '?', '*', '-' and '\' have a meaning of their own in the table's prefix
    // list. Written there as part of a text, they would turn one prefix into a pattern or a range.
    if (!IsPlainPrefixText(item.Text)) {
        file.Warnings.push_back(AtLine(line) + "\"" + item.Text +
                                "\" holds characters a prefix table cannot carry: left out");
        return;
    }
    entity.Items.push_back(std::move(item));
}

} // namespace

// Letters of both cases, digits and '/' pass; an empty text does not. AddItem relies on this for
// every item and ParseCountryFile for the primary prefix, which keeps separators and wildcards out
// of the first two fields of a table line.
bool IsPlainPrefixText(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
        if (!ok)
            return false;
    }
    return true;
}

// Goes through the text line by line with three states: Header waits for an entity header, Items
// collects the list of the current entity, Skip passes over the list of a rejected one. Problems
// in single entities or items become warnings and parsing goes on; the result is false only when
// no entity with prefixes remains, and only then is error set.
bool ParseCountryFile(std::string_view text, COUNTRYFILE& file, std::string& error) {
    file = COUNTRYFILE{};
    enum class State { Header, Items, Skip } state = State::Header;
    CTYENTITY current;

    // Closes the current entity, whether it is stored or left out. The fresh CTYENTITY at the end
    // matters in both cases: a moved-from entity has no defined contents, and one left out must
    // not pass its fields on to the next.
    auto finish = [&] {
        if (current.Items.empty()) {
            file.Warnings.push_back(AtLine(current.Line) + "the entity \"" + current.Name +
                                    "\" has no prefixes: left out");
        } else {
            file.Entities.push_back(std::move(current));
        }
        current = CTYENTITY{};
    };

    int lineNumber = 0;
    size_t start = 0;
    // Whether the last line that was not blank ended an entity with ';'.
    bool lastEndedEntity = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its line end. It then runs to the end of the text, and start
        // lands one past the size, which ends the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (IsBlankText(line))
            continue;
        // Cleared for each line with text and set again only at a ';'. A header or a list line
        // that breaks off at the end of the file therefore leaves it false, while blank lines
        // after the last ';' change nothing.
        lastEndedEntity = false;

        // A colon makes the line a header in any state, so parsing finds its feet again after a
        // missing ';'. The entity still open is closed first, with the items it has so far.
        if (line.find(':') != std::string_view::npos) {
            if (state == State::Items) {
                file.Warnings.push_back(AtLine(current.Line) + "the entity \"" + current.Name +
                                        "\" is not ended by ';'");
                finish();
            }
            std::vector<std::string> fields;
            size_t from = 0;
            // The size test comes before the search, so after the eighth field from stays just
            // behind the eighth colon. The check for text after the primary prefix below depends
            // on that position.
            for (size_t colon;
                 fields.size() < 8 && (colon = line.find(':', from)) != std::string_view::npos;
                 from = colon + 1) {
                fields.push_back(Trim(line.substr(from, colon - from)));
            }
            // Only the name and the primary prefix must hold text. Empty zones, coordinates or
            // offset are accepted as they are.
            if (fields.size() < 8 || fields[0].empty() || fields[7].empty()) {
                file.Warnings.push_back(AtLine(lineNumber) +
                                        "not an entity header (eight fields ending with ':'): "
                                        "the entity is left out");
                // In Skip the items of the following lines are passed over until ';' or the next
                // header, so they cannot end up under another entity.
                state = State::Skip;
                continue;
            }
            if (!IsBlankText(line.substr(from))) {
                file.Warnings.push_back(AtLine(lineNumber) +
                                        "text after the primary prefix: ignored");
            }
            const std::string& primary = fields[7];
            // A leading '*' is set aside for the check. Reading primary[0] is allowed because an
            // empty field 8 was refused above; a lone "*" leaves an empty text and fails here.
            if (!IsPlainPrefixText(primary[0] == '*' ? std::string_view(primary).substr(1)
                                                     : std::string_view(primary))) {
                file.Warnings.push_back(AtLine(lineNumber) + "the primary prefix \"" + primary +
                                        "\" cannot be a multiplier: the entity is left out");
                state = State::Skip;
                continue;
            }
            current.Name = fields[0];
            current.CqZone = fields[1];
            current.ItuZone = fields[2];
            current.Continent = fields[3];
            current.Latitude = fields[4];
            current.Longitude = fields[5];
            current.UtcOffset = fields[6];
            current.PrimaryPrefix = primary;
            current.Line = lineNumber;
            // A bad continent does not cost the entity its place. The "?" set here is also what
            // AddItem gives to each item without a valid continent mark of its own.
            if (!IsContinentCode(current.Continent)) {
                file.Warnings.push_back(AtLine(lineNumber) + "unknown continent \"" +
                                        current.Continent + "\" of \"" + current.Name +
                                        "\": written as \"?\"");
                current.Continent = "?";
            }
            state = State::Items;
            continue;
        }

        if (state == State::Header) {
            file.Warnings.push_back(AtLine(lineNumber) + "text outside an entity: ignored");
            continue;
        }
        // An item list: items end at ',' or at the end of the line, the list at ';'.
        size_t itemStart = 0;
        // The loop goes one step past the line and acts as if a ',' stood there, so the last item
        // needs no code of its own. For "K,W" items end at i = 1 and i = 3.
        for (size_t i = 0; i <= line.size(); ++i) {
            const char c = i < line.size() ? line[i] : ',';
            if (c != ',' && c != ';')
                continue;
            // In Skip the separators are still looked at but nothing is stored; the ';' has to be
            // seen to get back to Header.
            if (state == State::Items)
                AddItem(line.substr(itemStart, i - itemStart), lineNumber, current, file);
            itemStart = i + 1;
            if (c == ';') {
                if (state == State::Items)
                    finish();
                state = State::Header;
                lastEndedEntity = true;
                if (i + 1 < line.size() && !IsBlankText(line.substr(i + 1))) {
                    file.Warnings.push_back(AtLine(lineNumber) + "text after ';': ignored");
                }
                break;
            }
        }
    }
    // The last entity is kept even without its ';'. Whether the file may be cut short is left to
    // LooksComplete, which reads EndsInsideEntity.
    if (state == State::Items) {
        file.Warnings.push_back(AtLine(current.Line) + "the entity \"" + current.Name +
                                "\" is not ended by ';' (is the file cut short?)");
        finish();
    }
    file.EndsInsideEntity = !lastEndedEntity;
    if (file.Entities.empty()) {
        error = "no entity with prefixes found: not a country file?";
        return false;
    }
    // Runs once all entities are stored, because FiledUnder holds places in file.Entities and a
    // part may stand before the entity it belongs to.
    FileNonDxccParts(file);
    return true;
}

// Opens, measures, reads and parses in turn, and closes the descriptor on each way out once it is
// open. The file is emptied first, so a failure before parsing leaves no entities of an earlier
// call behind.
bool ReadCountryFile(const char* path, COUNTRYFILE& file, std::string& error) {
    file = COUNTRYFILE{};
    const OPENEDFILE opened = OpenRegularFile(path, false);
    if (opened.Fd < 0) {
        if (opened.Failure == OpenFailure::Folder)
            error = std::string("'") + path + "' is a folder, not a country file";
        else if (opened.Failure == OpenFailure::NotRegular)
            error = std::string("cannot read '") + path + "': it is not a regular file";
        else
            error = std::string("cannot read '") + path + "': " +
                    std::strerror(opened.Failure == OpenFailure::Missing ? ENOENT : opened.Error);
        return false;
    }
    // No country file comes near this size: a larger file is refused, not
    // read into memory whole.
    auto tooLarge = [&](int64_t size) {
        error = std::string("'") + path + "' is " + std::to_string(size) +
                " bytes, more than any country file (at most " +
                std::to_string(MaxCountryFileBytes / (1024 * 1024)) + " MB are read)";
        return false;
    };
    struct stat info {};
    // Tested before reading, so that the size alone can refuse the file. If fstat fails, the check
    // after reading still applies.
    if (fstat(opened.Fd, &info) == 0 && int64_t(info.st_size) > MaxCountryFileBytes) {
        close(opened.Fd);
        return tooLarge(int64_t(info.st_size));
    }
    std::string bytes;
    const bool read = ReadWholeFile(opened.Fd, bytes);
    // Saved before close, which may change errno and so spoil the message below.
    const int readError = errno;
    close(opened.Fd);
    if (!read) {
        error = std::string("cannot read '") + path + "': " + std::strerror(readError);
        return false;
    }
    // Checked again on the bytes really read: the file may have grown since fstat, or fstat may
    // have failed.
    if (int64_t(bytes.size()) > MaxCountryFileBytes)
        return tooLarge(int64_t(bytes.size()));
    return ParseCountryFile(bytes, file, error);
}

// A sanity check apart from parsing: a file cut off in the middle can still parse with true. The
// reason is set only when the result is false.
bool LooksComplete(const COUNTRYFILE& file, std::string& reason) {
    if (file.EndsInsideEntity) {
        reason = "the file ends inside an entity (is it cut short?)";
        return false;
    }
    // Entities for which IsDxcc is false are left out of the count, so parts of DXCC entities
    // cannot make up for missing ones.
    const auto dxcc = std::count_if(file.Entities.begin(), file.Entities.end(),
                                    [](const CTYENTITY& entity) { return entity.IsDxcc(); });
    if (dxcc < MinCountryFileEntities) {
        reason = "only " + std::to_string(dxcc) + " DXCC entities, where a country file holds " +
                 "some 340 (at least " + std::to_string(MinCountryFileEntities) +
                 " are expected; is the file cut short?)";
        return false;
    }
    return true;
}

// Sets FiledUnder for every entity. The first pass files each under itself and records what the
// DXCC entities list; the second moves each other entity to the DXCC entity sharing most of its
// items, or else to the one owning the longest prefix its primary prefix starts with. Two passes
// are needed because a part may come before its DXCC entity.
void FileNonDxccParts(COUNTRYFILE& file) {
    const int count = static_cast<int>(file.Entities.size());
    // Which DXCC entities list each item (exact calls marked with '=').
    std::unordered_map<std::string, std::vector<int>> listedBy;
    CLeadingIndex<int> prefixOwner;
    for (int e = 0; e < count; ++e) {
        CTYENTITY& entity = file.Entities[e];
        entity.FiledUnder = e;
        if (!entity.IsDxcc())
            continue;
        for (const CTYITEM& item : entity.Items) {
            // The "=" keeps an exact callsign apart from a prefix of the same letters, so the two
            // do not count as a shared item.
            listedBy[(item.Exact ? "=" : "") + item.Text].push_back(e);
            if (!item.Exact)
                prefixOwner.Add(item.Text, e);
        }
    }
    for (int e = 0; e < count; ++e) {
        CTYENTITY& part = file.Entities[e];
        if (part.IsDxcc())
            continue;

        std::vector<int> shared(count, 0);
        for (const CTYITEM& item : part.Items) {
            const auto found = listedBy.find((item.Exact ? "=" : "") + item.Text);
            if (found == listedBy.end())
                continue;
            for (int d : found->second)
                ++shared[d];
        }
        // On a tie max_element gives the first, so the entity earlier in the file wins. With three
        // items shared with entity 4 and one with entity 9, the part is filed under 4. The list
        // cannot be empty here, since the loop runs only when there are entities.
        const auto best = std::max_element(shared.begin(), shared.end());
        if (*best > 0) {
            part.FiledUnder = static_cast<int>(best - shared.begin());
            continue;
        }

        // No item is shared, so the primary prefix decides. Its first character is dropped and the
        // rest is cut at '/': "*AB/c" gives "AB". Without a '/' find returns npos and the text
        // stays whole.
        std::string base = part.PrimaryPrefix.substr(1);
        base = base.substr(0, base.find('/'));
        const int* owner = prefixOwner.Longest(base);
        const bool filed = owner != nullptr;
        if (filed)
            part.FiledUnder = *owner;
        if (!filed) {
            file.Warnings.push_back(
                AtLine(part.Line) + "\"" + part.Name + "\" (" + part.PrimaryPrefix +
                ") belongs to no DXCC entity of the file: kept as its own entity");
        }
    }
}

// Gives the multiplier of the DXCC entity the given one is filed under, so a part scores as its
// parent. An entity whose FiledUnder is still negative stands for itself. The number must be a
// valid place in file.Entities. The result has no leading '*' and at most eight bytes.
std::string MultiplierText(const COUNTRYFILE& file, int entity) {
    const CTYENTITY& own = file.Entities[entity];
    const CTYENTITY& dxcc = file.Entities[own.FiledUnder >= 0 ? own.FiledUnder : entity];
    std::string text = dxcc.PrimaryPrefix;
    if (!text.empty() && text[0] == '*')
        text.erase(0, 1);
    // The scoring counts the United States by call area; its multiplier is W.
    if (text == "K" || dxcc.Name == "United States")
        text = "W";
    if (text.size() > 8)
        text.resize(8);
    return text;
}

// ---------------------------------------------------------------------------
// The country file's own rule

CCountryRule::CCountryRule(const COUNTRYFILE& file) {
    // Every listing takes a number, repeated ones too. The numbers have gaps among the answers
    // kept, but no two are equal, so sorting by them gives one fixed order.
    int order = 0;
    for (int e = 0; e < static_cast<int>(file.Entities.size()); ++e) {
        const CTYENTITY& entity = file.Entities[e];
        for (const CTYITEM& item : entity.Items) {
            CTYANSWER answer;
            // Entity is the one that scores, Listed the one whose list holds the item. They differ
            // for a part filed under a DXCC entity; the table takes the multiplier from the first
            // and the name and zones from the second.
            answer.Entity = entity.FiledUnder >= 0 ? entity.FiledUnder : e;
            answer.Listed = e;
            answer.Order = order++;
            answer.Continent = item.Continent;
            auto& map = item.Exact ? exactCalls : prefixes;
            auto [it, added] = map.emplace(item.Text, answer);
            if (added)
                continue;
            CTYANSWER& kept = it->second;
            // A part beats a DXCC entity whichever comes first in the file: if the part is later
            // it replaces the answer, if it is earlier the DXCC entity does not displace it.
            // Between two of the same kind the first listing stays.
            const bool replace = !entity.IsDxcc() && file.Entities[kept.Listed].IsDxcc();
            // A repeated listing with the same entity and continent is no conflict and goes
            // unreported, even when the answer is replaced below.
            if (kept.Entity != answer.Entity || kept.Continent != answer.Continent) {
                const CTYANSWER& winner = replace ? answer : kept;
                const CTYANSWER& loser = replace ? kept : answer;
                conflicts.push_back((item.Exact ? "=" : "") + item.Text + " listed under \"" +
                                    file.Entities[winner.Listed].Name + "\" and \"" +
                                    file.Entities[loser.Listed].Name + "\": \"" +
                                    file.Entities[winner.Listed].Name + "\" kept");
            }
            if (replace)
                kept = answer;
        }
    }
    // Filled after all listings are settled; done inside the loop above, it would be given answers
    // that a later part replaces.
    for (const auto& [text, answer] : prefixes)
        prefixIndex.Add(text, answer);
}

// With no matching prefix the result is a default CTYANSWER, which MakePrefixTable tells by an
// Entity below 0.
CTYANSWER CCountryRule::FindByPrefix(std::string_view call) const {
    const CTYANSWER* found = prefixIndex.Longest(call);
    return found ? *found : CTYANSWER{};
}

// An exact callsign goes before any prefix, however long. The generated table has to give the same
// answers.
CTYANSWER CCountryRule::Find(std::string_view call) const {
    const auto found = exactCalls.find(std::string(call));
    if (found != exactCalls.end())
        return found->second;
    return FindByPrefix(call);
}

// ---------------------------------------------------------------------------
// Laying out the table
//
// The table's lookup takes the first line in file order, in a whole-call pass
// and then a leading-part pass. The layout makes that first match the country
// file's answer:
//  - Exact callsigns are written with a closing '\', so they match only the
//    whole call, in the whole-call pass. A prefix matches the whole call only
//    when the call is that very prefix, which is then the longest match; so
//    the whole-call pass is right in any order, except for an exact callsign
//    that is also another entity's prefix: such calls get lines at the top.
//  - Every line holds one (multiplier, continent) pair, the "key". All the
//    prefixes a call starts with are leading parts of one another. Each
//    prefix gets a rank: 0 when no longer prefix of another key starts with
//    it, otherwise one more than the highest rank among them. Lines come in
//    rank order, so a shorter prefix of another key always follows the longer
//    one, and the first prefix found for a call is its longest, or one of the
//    same key.
//  - Exact callsigns fill the room left in the lines of their key, then lines
//    of their own at the end.

namespace {

struct TableKey {
    std::string Multiplier, Continent;
    int Entity = -1; // the entity whose name and zones the lines show
    // Entity is left out of the comparison on purpose: two entities with the same multiplier and
    // continent share one key, and the one seen first supplies the name and zones.
    bool operator<(const TableKey& other) const {
        return std::tie(Multiplier, Continent) < std::tie(other.Multiplier, other.Continent);
    }
};

struct TableLine {
    int Key = 0;
    bool ExactOnly = false;
    bool First = false; // the key's first line carries the name and zones
    size_t Capacity = 0;
    size_t Bytes = 0; // of the items and their commas
    std::vector<std::string> Items;
    int Plain = 0, Compound = 0; // exact callsigns in the line

    // Every item after the first also costs a comma. With "K,W" in the line Bytes is 3, and adding
    // "N" makes it 5. When there is no room the line stays unchanged and the caller goes on to
    // another.
    bool Add(const std::string& item) {
        const size_t needed = item.size() + (Items.empty() ? 0 : 1);
        if (Bytes + needed > Capacity)
            return false;
        Bytes += needed;
        Items.push_back(item);
        return true;
    }
};

// Collects the table's lines in the order they will be written. keys and keyLines run in parallel
// by key number, and keyLines holds places in lines. Lines are not erased from here, since that
// would shift those places; MakePrefixTable marks them in a list of its own. The country file is
// held by reference and has to outlive the layout.
class CTableLayout {
  public:
    explicit CTableLayout(const COUNTRYFILE& file) : file(file) {}

    // Gives the number of the answer's key, making the key at first sight. The number is taken
    // before keys grows, so it is the place the new key gets; keyLines must grow in the same step.
    int KeyOf(const CTYANSWER& answer) {
        TableKey key{MultiplierText(file, answer.Entity), answer.Continent, answer.Listed};
        const auto [it, added] = keyIndex.emplace(key, static_cast<int>(keys.size()));
        if (added) {
            keys.push_back(key);
            keyLines.emplace_back();
        }
        return it->second;
    }

    // A new line of the key; the key's first one shows the entity's name and zones.
    TableLine& NewLine(int key, bool exactOnly) {
        // First has to be set before Frame is called, because the first line's name and zones take
        // room away from its items. The reference returned is good only until the next NewLine, as
        // growing lines may move them all.
        TableLine line;
        line.Key = key;
        line.ExactOnly = exactOnly;
        line.First = keyLines[key].empty();
        line.Capacity = PrefixTableMaxLineBytes - Frame(line).size();
        lines.push_back(std::move(line));
        keyLines[key].push_back(lines.size() - 1);
        return lines.back();
    }

    // The line's fields without its items.
    std::string Frame(const TableLine& line) const {
        // Must have exactly the length of what Text writes for a line without items, separators
        // included, because NewLine works out the room for items from it. A change to one needs
        // the same change to the other.
        const TableKey& key = keys[line.Key];
        if (!line.First)
            return key.Multiplier + ";;;" + key.Continent;
        const CTYENTITY& entity = file.Entities[key.Entity];
        return key.Multiplier + ";;" + entity.Name + ";" + key.Continent + ";CQ " + entity.CqZone +
               " ITU " + entity.ItuZone;
    }

    std::string Text(const TableLine& line) const {
        const TableKey& key = keys[line.Key];
        std::string items;
        for (const std::string& item : line.Items) {
            if (!items.empty())
                items += ',';
            items += item;
        }
        // The fields follow the order the table reader expects: multiplier, prefixes, a field it
        // does not use, continent, another one it does not use. The entity name and the zones go
        // into the two unused ones and do not affect a lookup.
        std::string text = key.Multiplier + ";" + items + ";";
        if (line.First) {
            const CTYENTITY& entity = file.Entities[key.Entity];
            text += entity.Name + ";" + key.Continent + ";CQ " + entity.CqZone + " ITU " +
                    entity.ItuZone;
        } else {
            text += ";" + key.Continent;
        }
        return text;
    }

    const COUNTRYFILE& file;
    std::map<TableKey, int> keyIndex;
    std::vector<TableKey> keys;
    std::vector<std::vector<size_t>> keyLines;
    std::vector<TableLine> lines;
};

// Names in a line must not end or split its fields.
std::string FieldText(std::string text) {
    // Each character is replaced by one blank, so the length stays the same. Commas may remain:
    // only the prefix field is split at them.
    for (char& c : text) {
        if (c == ';' || c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

} // namespace

// Settles the answers with CCountryRule, drops what they make needless, ranks the prefixes, lays
// out the lines and sheds exact callsigns if there are too many. It works on a copy, whose texts
// are made fit for fields first, so the caller's data keeps its names. On failure Error is set and
// Lines stays empty.
PREFIXTABLE MakePrefixTable(const COUNTRYFILE& source) {
    COUNTRYFILE file = source;
    for (CTYENTITY& entity : file.Entities) {
        entity.Name = FieldText(entity.Name);
        entity.CqZone = FieldText(entity.CqZone);
        entity.ItuZone = FieldText(entity.ItuZone);
    }
    PREFIXTABLE table;
    const CCountryRule rule(file);
    CTableLayout layout(file);

    // Keys in the order the country file brings them.
    std::vector<std::pair<const std::string*, const CTYANSWER*>> byOrder;
    for (const auto& [text, answer] : rule.Prefixes())
        byOrder.emplace_back(&text, &answer);
    for (const auto& [text, answer] : rule.ExactCalls())
        byOrder.emplace_back(&text, &answer);
    // This order decides the key numbers, and with them the order of lines within a rank and the
    // entity shown for a shared key.
    std::sort(byOrder.begin(), byOrder.end(),
              [](const auto& a, const auto& b) { return a.second->Order < b.second->Order; });
    for (const auto& entry : byOrder)
        layout.KeyOf(*entry.second);

    // A prefix whose nearest shorter prefix gives the same answer adds nothing
    // (the country file lists many only for their zone marks): left out.
    std::map<std::string, int> prefixKey;
    for (const auto& [text, answer] : rule.Prefixes())
        prefixKey[text] = layout.KeyOf(answer);
    for (auto it = prefixKey.begin(); it != prefixKey.end();) {
        // Cutting off the last character keeps the prefix from finding itself. The search uses the
        // rule, which still holds every prefix, not the shrinking map, so the order of erasing
        // does not matter. If K, KA and KA1 share a key only K stays: KA1 goes because of KA, and
        // KA because of K.
        const CTYANSWER shorter =
            rule.FindByPrefix(std::string_view(it->first).substr(0, it->first.size() - 1));
        if (shorter.Entity >= 0 && layout.KeyOf(shorter) == it->second) {
            ++table.RedundantPrefixes;
            it = prefixKey.erase(it);
        } else {
            ++it;
        }
    }

    // Ranks of the prefixes, longest prefixes first.
    std::vector<std::string> longestFirst;
    for (const auto& entry : prefixKey)
        longestFirst.push_back(entry.first);
    // A rank is final only once every longer prefix has passed its own on, so the longest must
    // come first.
    std::stable_sort(
        longestFirst.begin(), longestFirst.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::map<std::string, int> rank;
    int maxRank = 0;
    CLeadingIndex<const std::string*> shorterKeys;
    for (const auto& entry : prefixKey)
        shorterKeys.Add(entry.first, &entry.first);
    for (const std::string& prefix : longestFirst) {
        const int own = rank[prefix];
        const int key = prefixKey[prefix];
        maxRank = std::max(maxRank, own);
        shorterKeys.ForEachLeading(
            prefix, prefix.size() - 1, [&](size_t, const std::string* shorter) {
                // Raises each shorter prefix to at least this rank, and one higher if its key
                // differs. Take XYZ and X of key 1 and XY of key 2: XYZ has 0 and gives XY 1 and X
                // 0; XY then gives X 2. The lines come as XYZ, XY, X, so a call XYA meets XY
                // before X.
                const int needed = own + (prefixKey[*shorter] != key ? 1 : 0);
                int& theirs = rank[*shorter];
                theirs = std::max(theirs, needed);
                return true;
            });
    }

    // Exact callsigns that the prefixes do not already answer rightly. Plain
    // calls come before compound ones: the totalizer looks up only the part of
    // a compound call that carries the prefix, so those serve least and are
    // the first to go when the table is full.
    struct ExactCall {
        std::string Text;
        int Key;
        bool Compound;
        int Order;
    };
    std::vector<ExactCall> exact, clashing;
    for (const auto& [text, answer] : rule.ExactCalls()) {
        const int key = layout.KeyOf(answer);
        const CTYANSWER byPrefix = rule.FindByPrefix(text);
        // The longest prefix already gives this callsign the right multiplier and continent, so it
        // would only take up room.
        if (byPrefix.Entity >= 0 && layout.KeyOf(byPrefix) == key) {
            ++table.RedundantCalls;
            continue;
        }
        // The test is against the prefixes still in the table. A callsign that equals one of them
        // has another key here, and that prefix would match the whole call too, so the callsign
        // has to stand in an earlier line.
        ExactCall call{text, key, text.find('/') != std::string::npos, answer.Order};
        (prefixKey.count(text) ? clashing : exact).push_back(call);
    }
    // false sorts before true, so plain calls come first, and within each group the order of the
    // country file holds.
    auto byPriority = [](const ExactCall& a, const ExactCall& b) {
        return std::tie(a.Compound, a.Order) < std::tie(b.Compound, b.Order);
    };
    std::sort(exact.begin(), exact.end(), byPriority);
    std::sort(clashing.begin(), clashing.end(), byPriority);

    auto place = [&](const ExactCall& call, bool newLinesOnly) {
        const std::string item = call.Text + "\\";
        TableLine* target = nullptr;
        // Takes the first line of the key with room, so a short call may still fill a gap in an
        // earlier line after a longer one has opened a new line.
        for (size_t index : layout.keyLines[call.Key]) {
            TableLine& line = layout.lines[index];
            if (newLinesOnly && !line.ExactOnly)
                continue;
            if (line.Add(item)) {
                target = &line;
                break;
            }
        }
        if (!target) {
            target = &layout.NewLine(call.Key, true);
            target->Add(item);
        }
        (call.Compound ? target->Compound : target->Plain)++;
    };

    // Lines are written in the order they are made, so this has to come before the prefix lines.
    for (const ExactCall& call : clashing)
        place(call, true);
    for (int r = 0; r <= maxRank; ++r) {
        // Sized by the number of keys, which is complete by now: every answer of the rule went
        // through KeyOf above.
        std::vector<std::vector<std::string>> ofKey(layout.keys.size());
        for (const auto& [prefix, key] : prefixKey) {
            if (rank[prefix] == r)
                ofKey[key].push_back(prefix);
        }
        for (size_t key = 0; key < ofKey.size(); ++key) {
            if (ofKey[key].empty())
                continue;
            TableLine* line = &layout.NewLine(static_cast<int>(key), false);
            for (const std::string& prefix : ofKey[key]) {
                if (!line->Add(prefix)) {
                    // The pointer must be taken anew, since NewLine may move all lines in memory
                    // and leave the old one dangling.
                    line = &layout.NewLine(static_cast<int>(key), false);
                    line->Add(prefix);
                }
            }
        }
    }
    // These may share lines with prefixes: the closing '\' lets them match nothing but the whole
    // call, so they cannot take calls from prefixes further down.
    for (const ExactCall& call : exact)
        place(call, false);

    // Too many lines: leave out the exact callsigns of whole lines, cheapest
    // first (fewest plain calls, then fewest calls). A key's last line holds
    // its calls of least priority.
    std::vector<bool> removed(layout.lines.size(), false);
    int lineCount = static_cast<int>(layout.lines.size());
    while (lineCount > PrefixTableMaxLines) {
        int best = -1;
        for (const std::vector<size_t>& ofKey : layout.keyLines) {
            for (auto it = ofKey.rbegin(); it != ofKey.rend(); ++it) {
                if (removed[*it])
                    continue;
                const TableLine& line = layout.lines[*it];
                // Only lines made for exact callsigns may go, and not the key's first, which
                // carries its name and zones. The break below ends the search at the key's last
                // remaining line, so a prefix line there shields the lines before it.
                if (line.ExactOnly && !line.First) {
                    const TableLine* other = best < 0 ? nullptr : &layout.lines[best];
                    // Plain calls count first, then the bytes used: a line with no plain call and
                    // 400 bytes goes before one with two plain calls and 30 bytes. If both are
                    // equal, the line found first stays the choice.
                    if (!other ||
                        std::tie(line.Plain, line.Bytes) < std::tie(other->Plain, other->Bytes)) {
                        best = static_cast<int>(*it);
                    }
                }
                break;
            }
        }
        // Nothing more can be given up. The check after the loop then reports the failure.
        if (best < 0)
            break;
        removed[best] = true;
        --lineCount;
        for (const std::string& item : layout.lines[best].Items) {
            // Every item of such a line ends in the '\' added by place; it is cut off so that the
            // list shows plain callsigns.
            table.Dropped.push_back(item.substr(0, item.size() - 1));
        }
    }
    if (lineCount > PrefixTableMaxLines) {
        table.Error = "the prefixes alone need " + std::to_string(lineCount) +
                      " lines; a table holds " + std::to_string(PrefixTableMaxLines);
        // No table is made, so no single callsign counts as left out of it.
        table.Dropped.clear();
        return table;
    }
    std::sort(table.Dropped.begin(), table.Dropped.end());

    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (removed[i])
            continue;
        const TableLine& line = layout.lines[i];
        table.ExactCount += line.Plain + line.Compound;
        // Items holds prefixes and callsigns together, so the prefixes are what remains: 10 items
        // with 3 plain and 1 compound callsign give 6.
        table.PrefixCount += static_cast<int>(line.Items.size()) - line.Plain - line.Compound;
        table.Lines.push_back(layout.Text(line));
    }
    return table;
}

// Returns the texts without the leading '!', which WritePrefixTable puts before each. The date and
// name of the source are taken from its path, the version entry from the parsed file.
std::vector<std::string> PrefixTableComments(const char* source, const COUNTRYFILE& file) {
    auto date = [](std::time_t time) {
        char text[32];
        // localtime can return null for a time it cannot convert; the zeroed parts then keep
        // strftime from reading unset values.
        std::tm parts{};
        if (const std::tm* local = std::localtime(&time)) // one thread: the shared result serves
            parts = *local;
        std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
        return std::string(text);
    };
    const std::string path = source;
    const size_t slash = LastPathSeparator(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    FileState state;
    const std::string fileDate =
        GetFileState(source, state) ? date(std::time_t(state.Seconds)) : "unknown";
    const std::string version = file.VersionEntity.empty() ? "none" : file.VersionEntity;
    return {
        " DXCC prefix table for KORVANT, made by korvant-prefixes on " + date(std::time(nullptr)),
        " from the country file " + name + " (dated " + fileDate + "), version entry: " + version,
        " multiplier;prefixes (\\ = exact callsign);entity;continent;zones",
    };
}

// Writes everything to a temporary file beside the target and renames it over the target at the
// end. Until then an existing table stays as it was, and each failure on the way removes the
// temporary file.
bool WritePrefixTable(const char* path, const std::vector<std::string>& comments,
                      const std::vector<std::string>& lines, std::string& error) {
    std::string temp;
    const int fd = CreateTemporaryFile(path, temp);
    if (fd < 0) {
        error = std::string("cannot create a temporary file beside '") + path +
                "': " + std::strerror(errno);
        return false;
    }
    SetNewFileMode(fd);
    std::FILE* out = fdopen(fd, "wb");
    if (!out) {
        error = std::string("cannot write '") + temp + "': " + std::strerror(errno);
        // After a failed fdopen the descriptor still has to be closed by hand; once it succeeds,
        // fclose does that. The message is built first because close may change errno.
        close(fd);
        RemoveFile(temp.c_str());
        return false;
    }
    bool ok = true;
    for (const std::string& comment : comments) {
        std::string text = "!" + comment;
        // A line break inside a comment, from a file name for example, would start a new line
        // without '!', which could be read as a table entry.
        for (char& c : text) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        if (text.size() > PrefixTableMaxLineBytes)
            text.resize(PrefixTableMaxLineBytes);
        // Once a write has failed, ok keeps the later ones from running.
        ok = ok && std::fprintf(out, "%s\n", text.c_str()) >= 0;
    }
    for (const std::string& line : lines)
        ok = ok && std::fprintf(out, "%s\n", line.c_str()) >= 0;
    // The order matters: fflush hands the buffered text to the system, and only then can SyncFile
    // act on all of it through the descriptor.
    ok = ok && std::fflush(out) == 0 && SyncFile(fileno(out));
    const int writeErrno = errno;
    // fclose stands first so that it runs even after a failed write; the other way round the
    // short-circuit would leave the file open. Its result counts, as closing can report a write
    // error too.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        error = std::string("cannot write '") + temp +
                "': " + std::strerror(writeErrno ? writeErrno : errno);
        RemoveFile(temp.c_str());
        return false;
    }
    // Done only after the file is written and closed without error, so an incomplete table does
    // not take the place of the old one.
    if (!RenameReplacing(temp.c_str(), path)) {
        error =
            std::string("cannot rename '") + temp + "' to '" + path + "': " + std::strerror(errno);
        RemoveFile(temp.c_str());
        return false;
    }
    return true;
}
