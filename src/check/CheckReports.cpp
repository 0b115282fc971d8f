// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckReports.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <sys/stat.h>

#include "check/CheckText.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "logdata/LogFormat.h"
#include "reports/Reports.h"
#include "settings/Settings.h"

// Turns a finished contest check into text and puts it into a folder: a log check report per
// entry, the ranked results as text, CSV and HTML, and a summary. The builders read the check
// without changing it, compose with bare newlines and convert to CR LF as their last step. The
// three results formats share one column list, one row builder and one ranking, so they agree with
// each other. The writer builds the texts in memory, then looks for files in the way, and then
// saves a list of the names it owns ahead of the outputs themselves.
const char* const CheckManifestName = "korvant-check.files";

namespace {

// text followed by spaces up to columns of a fixed-pitch font: a Japanese
// character (three bytes of UTF-8 or more, outside the half-width forms)
// takes two columns, so that the figures after it stand in one column in
// either language.
std::string PadToColumns(const std::string& text, size_t columns) {
    // Counts display columns, not bytes. "部門" is six bytes of UTF-8 but counts as four columns, so
    // padding it to 28 adds 24 spaces.
    size_t used = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the character: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four. The text is taken to be well-formed UTF-8, as the
        // continuation bytes are not verified.
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        bool wide = length >= 3;
        // The bounds test keeps a character cut off at the end of the text from being read past
        // its last byte; it then counts as wide.
        if (length == 3 && i + 2 < text.size()) {
            // U+FF61 to U+FF9F, the half-width katakana, take one column.
            const unsigned code = (c & 0x0Fu) << 12 |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            wide = code < 0xFF61 || code > 0xFF9F;
        }
        used += wide ? 2 : 1;
        i += length;
    }
    // Text that already fills the width is returned whole, never cut, so a long label pushes its
    // figure to the right instead of losing characters.
    return used >= columns ? text : text + std::string(columns - used, ' ');
}

// Calendar fields of a minute count. There is no year, since the QSO lines do not print one.
struct Clock {
    unsigned Month, Day, Hour, Minute;
};
// Splits minutes counted from the start of 1970, the epoch of sys_days, into date and time of day.
Clock ClockOf(int32_t minute) {
    using namespace std::chrono;
    // Integer division truncates towards zero, so negative minutes are shifted first to round
    // down. For -1 this gives (-1 - 1439) / 1440 = -1 day and a rest of 1439, which is 23:59 of
    // the day before; the plain quotient would be day 0 with a negative rest.
    const int32_t days = minute >= 0 ? minute / 1440 : (minute - 1439) / 1440;
    const int32_t rest = minute - days * 1440;
    const year_month_day date{sys_days(std::chrono::days(days))};
    return {unsigned(date.month()), unsigned(date.day()), unsigned(rest / 60), unsigned(rest % 60)};
}

// A QSO as the log sheet shows it, then where it stands in its file.
std::string QsoLine(const CCheckEntry& e, const CCheckQso& q, int lang) {
    const Clock c = ClockOf(q.Minute);
    // Translates the contest's band index into the code that BandName takes. The index is not
    // checked here, so q.Band must lie from 0 to ContestBands - 1.
    static const int Codes[ContestBands] = {2, 4, 6, 8, 10};
    std::string line = FormatText("%-4s %2u/%02u %02u%02u %-13s %-7s %-7s", BandName(Codes[q.Band]),
                                  c.Month, c.Day, c.Hour, c.Minute, q.Call, q.Sent, q.Rcvd);
    // The place of a QSO is called a record for ADIF and LogData entries and a line for the other
    // formats. The entry passed in must therefore be the one that holds the QSO, also when another
    // station's log is quoted.
    const bool record = e.Format == EntryFormat::Adif || e.Format == EntryFormat::LogData;
    line += FormatText(lang == 0 ? "  (%s %u)" : "  (%s %u)",
                       record ? CheckText(lang, "record", "レコード").c_str()
                              : CheckText(lang, "line", "行").c_str(),
                       q.Place);
    return line;
}

const char* ScoreLabel(int slot) {
    return ScoreRowLabel(slot);
}

std::string SignedMinutes(int32_t m) {
    // The sign is always printed, so a clock offset reads as +3, -2 or +0.
    return FormatText("%+d", m);
}

// Makes a callsign usable as a file name by replacing each byte other than an ASCII letter, digit
// or hyphen with an underscore. "AA1A/P" becomes "AA1A_P"; without this the slash would be taken
// as a folder separator. Different calls can end up with the same name, which LogCheckReportNames
// resolves.
std::string SafeName(const std::string& call) {
    std::string name;
    for (char c : call)
        name +=
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                ? c
                : '_';
    // An empty call still needs a name before the extension.
    return name.empty() ? std::string("_") : name;
}

// Puts a carriage return before each newline. It does not look for one already there, so it must
// run once, on finished text that was built with bare newlines.
std::string CrLf(const std::string& text) {
    std::string out;
    // Leaves about five percent for the added characters; a text with more newlines than that
    // simply makes the string grow.
    out.reserve(text.size() + text.size() / 20);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Replaces the characters that have a meaning in HTML, both kinds of quote included, so the result
// fits element text as well as quoted attributes. Each input character is handled once, so the
// ampersand of a replacement is not escaped again.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Quotes a field only when it holds a comma, a quote or a line break. Quotes inside are doubled:
// a"b becomes "a""b".
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The columns of the results, in the check's language (the CSV keeps the
// English names, for programs that read it).
std::vector<std::string> ResultColumns(int lang) {
    // The order here must match ResultRow cell by cell, as nothing else ties a heading to its
    // figure. ResultsHtml also refers to columns 1 to 3 by number when it chooses the alignment.
    std::vector<std::string> columns;
    if (lang == 0)
        columns = {"順位",      "コールサイン", "部門",     "大陸", "申告QSO数",
                   "確認QSO数", "申告得点",     "確認得点", "得点", "マルチ"};
    else
        columns = {"Rank",         "Callsign",      "Class",         "Continent", "Claimed QSOs",
                   "Checked QSOs", "Claimed score", "Checked score", "Points",    "Multipliers"};
    // The verdicts follow the ten fixed columns in enum order, so a new verdict gets its column
    // here and its count in ResultRow without further changes.
    for (int v = 0; v < VerdictCount; ++v)
        columns.push_back(VerdictName(Verdict(v), lang));
    return columns;
}

// Gives the cells of one ranked entry as plain text, in the order of ResultColumns. Escaping is
// left to the caller, because the CSV and the HTML need different kinds.
std::vector<std::string> ResultRow(const CContestCheck& check, const CRankedEntry& r) {
    const CCheckEntry& e = check.Entries[r.Entry];
    std::vector<std::string> row = {std::to_string(r.Rank),
                                    e.Call,
                                    e.Class,
                                    e.Continent,
                                    std::to_string(e.Claimed.Qsos[ContestBands]),
                                    std::to_string(e.Checked.Qsos[ContestBands]),
                                    std::to_string(e.Claimed.Score()),
                                    std::to_string(e.Checked.Score()),
                                    std::to_string(e.Checked.Points[ContestBands]),
                                    std::to_string(e.Checked.Multis[ContestBands])};
    for (int v = 0; v < VerdictCount; ++v)
        row.push_back(std::to_string(e.Counts[v]));
    return row;
}

// The rules the check ran with, one line each.
std::string RulesText(const CContestCheck& check) {
    const CCheckOptions& o = check.Options;
    const int lang = o.Language;
    std::string text;
    text += CheckText(lang, "Window: ", "時刻の許容幅: ") + FormatText("%d", o.Window) +
            CheckText(lang, " minutes\n", " 分\n");
    text += CheckText(lang, "RST checked: ", "RSTの照合: ") +
            (o.CheckRst ? CheckText(lang, "yes\n", "する\n") : CheckText(lang, "no\n", "しない\n"));
    text +=
        CheckText(lang, "Call of an ADIF file without one from its file name: ",
                  "局のコールサインのないADIFファイルはファイル名から: ") +
        (o.CallFromName ? CheckText(lang, "yes\n", "する\n") : CheckText(lang, "no\n", "しない\n"));
    text += CheckText(lang, "Unique QSOs: ", "ユニークQSO: ") +
            (o.RemoveUniques ? CheckText(lang, "removed\n", "削除\n")
                             : CheckText(lang, "kept\n", "採用\n"));
    text += CheckText(lang, "Penalty per not-in-log and busted call: ",
                      "相手ログになし・コールサイン誤り1件ごとの減点: ") +
            FormatText("%u", o.Penalty) + CheckText(lang, " QSO(s)' points\n", " QSO分の得点\n");
    text += CheckText(lang, "Contest period: ", "コンテスト期間: ");
    // Both ends at zero stand for no period. If just one of them is zero, the period is printed
    // with both times.
    if (o.PeriodStart == 0 && o.PeriodEnd == 0)
        text += CheckText(lang, "not set\n", "指定なし\n");
    else
        text += FormatPeriodTime(o.PeriodStart) + " - " + FormatPeriodTime(o.PeriodEnd) + " UTC\n";
    return text;
}

// A file of ours into the folder: written under a temporary name beside it
// and renamed into place, so a failure leaves the old file as it was.
bool PutFile(const std::string& folder, const std::string& name, const std::string& text,
             std::string& error) {
    const std::string path = folder + name;
    const std::string temporary = path + ".part";
    // Clears away a temporary file left by a run that stopped before its rename, so that it does
    // not stand in the way of the new one.
    RemoveFile(temporary.c_str());
    FILE* f = CreateNewFile(temporary.c_str());
    if (!f) {
        error = "cannot write '" + temporary + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing flushes what stdio still buffers, so a full disk may show up here rather than in
    // fwrite. The close has its own statement so that the file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    // The rename is attempted only when both write and close succeeded, so a truncated text never
    // takes the place of a good file. On each failure the temporary file is removed again.
    if (!written || !closed || !RenameReplacing(temporary.c_str(), path.c_str())) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        RemoveFile(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// Gives one report name per entry, in the order of check.Entries, so that names[i] belongs to
// entry i. WriteCheckOutputs relies on this pairing.
std::vector<std::string> LogCheckReportNames(const CContestCheck& check) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const CCheckEntry& e : check.Entries) {
        const std::string base = SafeName(e.Call);
        std::string name = base + ".lcr";
        // Entries whose safe names coincide are numbered from 2: the first keeps AA1A.lcr, the
        // next get AA1A-2.lcr and AA1A-3.lcr. Looking up the full name also steps over a numbered
        // name that another call already took.
        for (int n = 2; taken.count(name); ++n)
            name = base + "-" + std::to_string(n) + ".lcr";
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

// Sorts indices instead of entries, so the check stays untouched and each result refers back to
// its entry by position. Entries of one class come out next to each other, which ResultsText needs
// for its class headings.
std::vector<CRankedEntry> RankEntries(const CContestCheck& check) {
    std::map<std::string, size_t> classOrder;
    for (const CCheckEntry& e : check.Entries)
        classOrder.emplace(e.Class, classOrder.size());
    std::vector<size_t> order(check.Entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const CCheckEntry &a = check.Entries[x], &b = check.Entries[y];
        const size_t ca = classOrder[a.Class], cb = classOrder[b.Class];
        if (ca != cb)
            return ca < cb;
        if (a.Checked.Score() != b.Checked.Score())
            return a.Checked.Score() > b.Checked.Score();
        // Equal scores are listed by call, which affects the order on the page but not the rank.
        return a.Call < b.Call;
    });
    std::vector<CRankedEntry> ranked;
    for (size_t i : order)
        ranked.push_back({i, 0});
    // Ranks count the entries before in the class.
    size_t classStart = 0;
    for (size_t i = 0; i < ranked.size(); ++i) {
        const CCheckEntry& e = check.Entries[ranked[i].Entry];
        // A change of class restarts the count. The ranking below works on neighbours, so it
        // depends on the sort having grouped the classes.
        if (i > 0 && check.Entries[ranked[i - 1].Entry].Class != e.Class)
            classStart = i;
        // A tie takes the rank of the entry before, and the next lower score skips ahead. Scores
        // 900, 700, 700, 500 in one class give ranks 1, 2, 2, 4. The test i > classStart keeps the
        // first entry of a class at 1 even if its score equals the last one of the class before.
        if (i > classStart &&
            check.Entries[ranked[i - 1].Entry].Checked.Score() == e.Checked.Score())
            ranked[i].Rank = ranked[i - 1].Rank;
        else
            ranked[i].Rank = uint32_t(i - classStart + 1);
    }
    return ranked;
}

// Builds the report for one entry: heading, score table, verdict counts, then the QSOs in
// question, each with the line from the other log where there is one. The index must be below
// check.Entries.size().
std::string LogCheckReport(const CContestCheck& check, size_t entry) {
    const CCheckEntry& e = check.Entries[entry];
    const int lang = check.Options.Language;
    std::string t;
    t += FormatText("\n%04u BELKO RTTY CONTEST ", unsigned(check.Year));
    t += CheckText(lang, "LOG CHECK REPORT\n\n", "ログチェックレポート\n\n");
    t += CheckText(lang, "Callsign:  ", "コールサイン: ") + e.Call + "\n";
    t += CheckText(lang, "Class:     ", "部門:         ") + e.Class + "\n";
    t += CheckText(lang, "Continent: ", "大陸:         ") + e.Continent + "\n";
    t += CheckText(lang, "Entry:     ", "エントリー:   ") + e.Path + " (" +
         EntryFormatName(e.Format) + ")\n";
    t += CheckText(lang, "Clock:     ", "時計のずれ:   ") + SignedMinutes(e.Offset) +
         CheckText(lang, " minutes against the other entries (from ", " 分 (他局のログとの比較 ") +
         std::to_string(e.OffsetSamples) + CheckText(lang, " QSOs)\n\n", " QSOから推定)\n\n");

    t += CheckText(lang, "[Score]----------------------------------------------------\n",
                   "[得点]-----------------------------------------------------\n");
    t += CheckText(lang, "Band      Claimed: QSO's Points  Multi   Checked: QSO's Points  Multi\n",
                   "バンド       申告:  QSO   得点  マルチ      確認:  QSO   得点  マルチ\n");
    // The loop includes slot ContestBands, so the row of totals is printed after the bands.
    for (int slot = 0; slot <= ContestBands; ++slot)
        t += FormatText("%-5s            %5u  %5u  %5u             %5u  %5u  %5u\n",
                        ScoreLabel(slot), e.Claimed.Qsos[slot], e.Claimed.Points[slot],
                        e.Claimed.Multis[slot], e.Checked.Qsos[slot], e.Checked.Points[slot],
                        e.Checked.Multis[slot]);
    t += "\n";
    t += CheckText(lang, "Claimed score: ", "申告得点: ") +
         FormatText("(%u x %u) = %u\n", e.Claimed.Points[ContestBands],
                    e.Claimed.Multis[ContestBands], e.Claimed.Score());
    t += CheckText(lang, "Checked score: ", "確認得点: ") +
         FormatText("(%u x %u) = %u\n", e.Checked.Points[ContestBands],
                    e.Checked.Multis[ContestBands], e.Checked.Score());
    // The penalty line appears only when points were actually taken off.
    if (e.Penalty != 0)
        t += CheckText(lang, "Penalty:       ", "減点:     ") + FormatText("%u", e.Penalty) +
             CheckText(lang, " points\n", " 点\n");
    t += "\n";
    t += CheckText(lang, "[Verdicts]-------------------------------------------------\n",
                   "[判定]-----------------------------------------------------\n");
    for (int v = 0; v < VerdictCount; ++v)
        t += PadToColumns(VerdictName(Verdict(v), lang), 28) + FormatText(" %6u\n", e.Counts[v]);
    size_t byOffset = 0;
    for (const CCheckQso& q : e.Qsos)
        byOffset += q.Result == Verdict::Confirmed && q.ByOffset;
    if (byOffset != 0)
        t += PadToColumns(
                 CheckText(lang, "  of them after the offset", "  うち時計のずれを補正して"), 28) +
             FormatText(" %6llu\n", static_cast<unsigned long long>(byOffset));
    t += "\n";

    if (byOffset != 0) {
        t += CheckText(lang, "[QSOs confirmed once the clock offset is allowed for]-------\n",
                       "[時計のずれを補正して確認されたQSO]------------------------\n");
        for (const CCheckQso& q : e.Qsos)
            if (q.Result == Verdict::Confirmed && q.ByOffset && q.OtherEntry >= 0) {
                const CCheckEntry& other = check.Entries[size_t(q.OtherEntry)];
                // Both log lines go one under the other. The second is built with the other entry,
                // so its place is worded for that entry's own file format.
                t += QsoLine(e, q, lang) + "\n    " + other.Call +
                     CheckText(lang, "'s log: ", " のログ: ") +
                     QsoLine(other, other.Qsos[size_t(q.OtherQso)], lang) + "\n";
            }
        t += "\n";
    }

    t += CheckText(lang, "[QSOs not confirmed]---------------------------------------\n",
                   "[確認されなかったQSO]--------------------------------------\n");
    size_t listed = 0;
    for (const CCheckQso& q : e.Qsos) {
        if (q.Result == Verdict::Confirmed)
            continue;
        ++listed;
        t += QsoLine(e, q, lang) + "  " + VerdictName(q.Result, lang) + "\n";
        // Negative indices mean that no matching QSO is known. They must be tested before the
        // casts to size_t, which would turn them into huge positions.
        const bool evidence = q.OtherEntry >= 0 && q.OtherQso >= 0;
        const CCheckEntry* other = evidence ? &check.Entries[size_t(q.OtherEntry)] : nullptr;
        switch (q.Result) {
        // The call is taken from the QSO itself, so this explanation needs no matching QSO in
        // another log.
        case Verdict::NotInLog:
            t += "    " + std::string(q.Call) +
                 CheckText(lang, "'s log holds no QSO with ", " のログには ") + e.Call +
                 CheckText(lang, " on this band near this time\n",
                           " とのこのバンド, この時刻付近のQSOがありません\n");
            break;
        case Verdict::BustedCall:
            if (other)
                t += CheckText(lang, "    the right call is ", "    正しいコールサインは ") +
                     other->Call + CheckText(lang, "; its log: ", ". そのログ: ") +
                     QsoLine(*other, other->Qsos[size_t(q.OtherQso)], lang) + "\n";
            break;
        // The two logs side by side show the difference, so these verdicts need no further
        // explanation.
        case Verdict::BustedExchange:
        case Verdict::BandMismatch:
            if (other)
                t += "    " + other->Call + CheckText(lang, "'s log: ", " のログ: ") +
                     QsoLine(*other, other->Qsos[size_t(q.OtherQso)], lang) + "\n";
            break;
        // The remaining verdicts are explained by their name alone, already printed at the end of
        // the QSO line.
        default:
            break;
        }
    }
    if (listed == 0)
        t += CheckText(lang, "(none)\n", "(なし)\n");
    t += "\n";

    t += CheckText(lang, "[QSOs others logged with this station, not in this log]-----\n",
                   "[他局のログにあり, このログにないQSO]----------------------\n");
    // Each pair holds the index of another entry and the index of a QSO within that entry's log.
    for (const auto& [o, r] : e.Missing) {
        const CCheckEntry& other = check.Entries[size_t(o)];
        // The other station's call in a column of its own, so that the QSO
        // lines after it stand one under the other.
        t += FormatText("%-14s ", (other.Call + ":").c_str()) +
             QsoLine(other, other.Qsos[size_t(r)], lang) + "\n";
    }
    if (e.Missing.empty())
        t += CheckText(lang, "(none)\n", "(なし)\n");
    if (e.ProblemCount != 0) {
        t += "\n";
        t += CheckText(lang, "[Pieces of the entry that could not be read]---------------\n",
                       "[読み込めなかった箇所]-------------------------------------\n");
        for (const std::string& p : e.Problems)
            t += p + "\n";
        // ProblemCount can be larger than the number of messages kept. With 8 problems and 3
        // messages, the report lists the three and adds (+5).
        if (e.ProblemCount > e.Problems.size())
            t += FormatText("(+%llu)\n", (unsigned long long)(e.ProblemCount - e.Problems.size()));
    }
    return CrLf(t);
}

// Writes one tab-separated table per class, each under its own heading row.
std::string ResultsText(const CContestCheck& check) {
    const int lang = check.Options.Language;
    std::string t = FormatText("\n%04u BELKO RTTY CONTEST ", unsigned(check.Year)) +
                    CheckText(lang, "RESULTS\n", "結果\n");
    const std::vector<std::string> columns = ResultColumns(lang);
    std::string currentClass;
    bool first = true;
    for (const CRankedEntry& r : RankEntries(check)) {
        const CCheckEntry& e = check.Entries[r.Entry];
        // The flag is needed for a first entry whose class is empty: it equals the initial
        // currentClass, and without the flag its table would have no heading.
        if (first || e.Class != currentClass) {
            currentClass = e.Class;
            first = false;
            t += "\n[" + e.Class + "]\n";
            for (size_t c = 0; c < columns.size(); ++c)
                t += (c ? "\t" : "") + columns[c];
            t += "\n";
        }
        const std::vector<std::string> row = ResultRow(check, r);
        for (size_t c = 0; c < row.size(); ++c)
            t += (c ? "\t" : "") + row[c];
        t += "\n";
    }
    return CrLf(t);
}

std::string ResultsCsv(const CContestCheck& check) {
    std::string t;
    // Language 1 gives the English headings whatever language the check has. There is a single
    // heading row, and the class is an ordinary column, so the rows of all classes form one table.
    const std::vector<std::string> columns = ResultColumns(1);
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c)
            t += ',';
        t += CsvField(columns[c]);
    }
    t += "\n";
    for (const CRankedEntry& r : RankEntries(check)) {
        const std::vector<std::string> row = ResultRow(check, r);
        for (size_t c = 0; c < row.size(); ++c) {
            if (c)
                t += ',';
            t += CsvField(row[c]);
        }
        t += "\n";
    }
    return CrLf(t);
}

// Builds a single page that carries its own style and script. The content policy blocks loading
// from elsewhere but has to allow inline code, because the heading clicks and the sorting are
// inline.
std::string ResultsHtml(const CContestCheck& check) {
    const int lang = check.Options.Language;
    const std::string title = FormatText("%04u BELKO RTTY CONTEST ", unsigned(check.Year)) +
                              CheckText(lang, "Results", "結果");
    std::string t =
        "<!DOCTYPE html>\n<html lang=\"" + CheckText(lang, "en", "ja") +
        "\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src 'unsafe-inline'; style-src 'unsafe-inline'\">\n<title>" +
        HtmlEscape(title) +
        "</title>\n<style>\ntable{border-collapse:collapse}th,td{border:1px solid "
        "#999;padding:2px 6px}td.n{text-align:right}th{cursor:pointer;background:#eee}\n"
        "</style>\n</head>\n<body>\n<h1>" +
        HtmlEscape(title) + "</h1>\n<p>" +
        CheckText(lang, "Click a column's heading to sort by it.",
                  "列の見出しをクリックするとその列で並べ替えます.") +
        "</p>\n<table id=\"results\">\n<thead><tr>";
    const std::vector<std::string> columns = ResultColumns(lang);
    // Each heading passes its zero-based column number to the script, which uses it as the cell
    // index; headings and cells must therefore stay in the same order.
    for (size_t c = 0; c < columns.size(); ++c)
        t +=
            "<th onclick=\"sortBy(" + std::to_string(c) + ")\">" + HtmlEscape(columns[c]) + "</th>";
    t += "</tr></thead>\n<tbody>\n";
    for (const CRankedEntry& r : RankEntries(check)) {
        const std::vector<std::string> row = ResultRow(check, r);
        t += "<tr>";
        // Callsign, class and continent are text and stay left-aligned; the other columns are
        // figures and go to the right.
        for (size_t c = 0; c < row.size(); ++c)
            t += (c == 1 || c == 2 || c == 3 ? "<td>" : "<td class=\"n\">") + HtmlEscape(row[c]) +
                 "</td>";
        t += "</tr>\n";
    }
    // The order entry of a column starts undefined, so the first click turns it true and sorts
    // upwards, and the next click reverses it. Two cells that both parse as numbers are compared
    // by value, so 9 comes before 10; otherwise they are compared as text. Appending a row that is
    // already in the table moves it instead of copying it.
    t += "</tbody>\n</table>\n<script>\n"
         "var order = {};\n"
         "function sortBy(c) {\n"
         "  var body = document.getElementById('results').tBodies[0];\n"
         "  var rows = Array.prototype.slice.call(body.rows);\n"
         "  var up = order[c] = !order[c];\n"
         "  rows.sort(function (a, b) {\n"
         "    var x = a.cells[c].textContent, y = b.cells[c].textContent;\n"
         "    var nx = parseFloat(x), ny = parseFloat(y);\n"
         "    var d = (!isNaN(nx) && !isNaN(ny)) ? nx - ny : x.localeCompare(y);\n"
         "    return up ? d : -d;\n"
         "  });\n"
         "  rows.forEach(function (r) { body.appendChild(r); });\n"
         "}\n"
         "</script>\n</body>\n</html>\n";
    return CrLf(t);
}

std::string CheckSummary(const CContestCheck& check) {
    const int lang = check.Options.Language;
    std::string t = FormatText("\n%04u BELKO RTTY CONTEST ", unsigned(check.Year)) +
                    CheckText(lang, "LOG CHECK SUMMARY\n\n", "ログチェック集計\n\n");
    // The verdict totals are counted from the QSOs rather than summed from the entries' own
    // counts, in the same pass as the QSO total, so the percentages below share one base.
    uint64_t qsos = 0, counts[VerdictCount] = {};
    std::map<std::string, uint32_t> busted;
    for (const CCheckEntry& e : check.Entries) {
        qsos += e.Qsos.size();
        for (const CCheckQso& q : e.Qsos) {
            ++counts[int(q.Result)];
            // Credits the station whose call was miscopied, not the one that logged it wrongly.
            // Without a matching entry the right call is unknown, so the QSO is left out of this
            // list.
            if (q.Result == Verdict::BustedCall && q.OtherEntry >= 0)
                ++busted[check.Entries[size_t(q.OtherEntry)].Call];
        }
    }
    t += CheckText(lang, "Entries checked: ", "照合したエントリー: ") +
         std::to_string(check.Entries.size()) + "\n";
    t += CheckText(lang, "Entries left out: ", "除外したエントリー: ") +
         std::to_string(check.LeftOut.size()) + "\n";
    t += CheckText(lang, "QSOs: ", "QSO数: ") + std::to_string(qsos) + "\n\n";

    t += CheckText(lang, "[Verdicts]-------------------------------------------------\n",
                   "[判定]-----------------------------------------------------\n");
    // With no QSOs at all the share is printed as 0.00%, which avoids dividing zero by zero.
    for (int v = 0; v < VerdictCount; ++v)
        t += PadToColumns(VerdictName(Verdict(v), lang), 28) +
             FormatText(" %9llu %6.2f%%\n", (unsigned long long)counts[v],
                        qsos ? 100.0 * double(counts[v]) / double(qsos) : 0.0);
    t += "\n";

    // Takes its list by value and returns the 20 largest, with ties in order of call. The caller's
    // list keeps its contents, so it can still be tested for being empty afterwards.
    auto top = [](std::vector<std::pair<uint32_t, std::string>> list) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        if (list.size() > 20)
            list.resize(20);
        return list;
    };
    t += CheckText(lang, "[Most-busted calls]----------------------------------------\n",
                   "[誤って記録されたことの多いコールサイン]-------------------\n");
    std::vector<std::pair<uint32_t, std::string>> list;
    for (const auto& [call, n] : busted)
        list.push_back({n, call});
    for (const auto& [n, call] : top(list))
        t += FormatText("%-13s %6u\n", call.c_str(), n);
    if (list.empty())
        t += CheckText(lang, "(none)\n", "(なし)\n");
    t += "\n";

    t += CheckText(lang, "[Calls that appear most without an entry]------------------\n",
                   "[エントリーのない局で, 多く記録されたコールサイン]---------\n");
    list.clear();
    // Ids below the number of entries are passed over as those of the entries, so the loop begins
    // right after them. A call seen just once is not listed.
    for (int32_t id = int32_t(check.Entries.size()); id < check.CallCount(); ++id)
        if (check.Appearances(id) >= 2)
            list.push_back({check.Appearances(id), check.CallOf(id)});
    for (const auto& [n, call] : top(list))
        t += FormatText("%-13s %6u\n", call.c_str(), n);
    if (list.empty())
        t += CheckText(lang, "(none)\n", "(なし)\n");
    t += "\n";

    t += CheckText(lang, "[Resubmissions]--------------------------------------------\n",
                   "[再提出]---------------------------------------------------\n");
    for (const CResubmission& r : check.Resubmissions)
        t += r.Call + CheckText(lang, ": counted ", ": 採用 ") + r.Counted +
             CheckText(lang, ", replaced ", ", 不採用 ") + r.Replaced + "\n";
    if (check.Resubmissions.empty())
        t += CheckText(lang, "(none)\n", "(なし)\n");
    t += "\n";

    t += CheckText(lang, "[Entries left out]------------------------------------------\n",
                   "[除外したエントリー]---------------------------------------\n");
    for (const CLeftOut& l : check.LeftOut)
        t += l.Path + ": " + l.Reason + "\n";
    if (check.LeftOut.empty())
        t += CheckText(lang, "(none)\n", "(なし)\n");
    t += "\n";

    t += CheckText(lang, "[Entries with pieces that could not be read]---------------\n",
                   "[読み込めなかった箇所のあるエントリー]---------------------\n");
    bool any = false;
    for (const CCheckEntry& e : check.Entries) {
        // Entries that were read completely are skipped. For the others the count is given with
        // the first message as a sample; the entry's own report has the messages that were kept.
        if (e.ProblemCount == 0)
            continue;
        any = true;
        t += e.Path + ": " + std::to_string(e.ProblemCount) +
             CheckText(lang, " piece(s) skipped", " 箇所を読み飛ばしました");
        if (!e.Problems.empty())
            t += " (" + e.Problems.front() + ")";
        t += "\n";
    }
    if (!any)
        t += CheckText(lang, "(none)\n", "(なし)\n");
    t += "\n";

    t += CheckText(lang, "[Rules]----------------------------------------------------\n",
                   "[照合の規則]-----------------------------------------------\n");
    t += RulesText(check);
    return CrLf(t);
}

namespace {

// What names one file: the device and file number where the system has them,
// otherwise the file's full path.
std::string FileIdentity(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    // Resolves links and relative parts, so that different spellings of one path compare equal. An
    // error yields an empty string, which the caller must not treat as an identity.
    const std::filesystem::path full = std::filesystem::weakly_canonical(FileSystemPath(path), ec);
    return ec ? std::string() : CorePath(full);
#else
    struct stat st;
    // stat follows symbolic links, so a link has the identity of its target. A file that cannot be
    // examined gives an empty string.
    if (::stat(path.c_str(), &st) != 0)
        return std::string();
    // The colon keeps the two numbers apart; without it device 1 with file 23 and device 12 with
    // file 3 would look the same.
    return std::to_string(uint64_t(st.st_dev)) + ":" + std::to_string(uint64_t(st.st_ino));
#endif
}

} // namespace

// Returns false with a message in error at the first obstacle. The order of the steps matters:
// read the old list, build the texts, look for files in the way, write the new list, write the
// outputs.
bool WriteCheckOutputs(const CContestCheck& check, const std::string& folderGiven,
                       std::string& error) {
    namespace fs = std::filesystem;
    std::string folder = folderGiven;
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    // The link itself is examined here, so a link that points nowhere counts as existing. It then
    // fails the folder test below, which follows links, instead of reaching create_directory. A
    // link to a real folder is accepted.
    const fs::file_status place = fs::symlink_status(FileSystemPath(folder), ec);
    if (!fs::exists(place)) {
        // Makes one level only; the parent folder must already exist.
        if (!fs::create_directory(FileSystemPath(folder), ec)) {
            error = "cannot make the folder '" + folder + "': " + ec.message();
            return false;
        }
    } else if (!fs::is_directory(fs::status(FileSystemPath(folder), ec))) {
        error = "'" + folder + "' is not a folder";
        return false;
    }
    // The paths below are formed by plain concatenation, in PutFile too, so the folder must end in
    // a slash.
    if (folder.back() != '/')
        folder += '/';

    // What earlier checks wrote here: only those files are replaced.
    std::set<std::string> ours;
    const std::string manifest = folder + CheckManifestName;
    const fs::file_status listed = fs::symlink_status(FileSystemPath(manifest), ec);
    if (fs::exists(listed)) {
        // The status was taken without following links, so a link or a folder under the manifest's
        // name is refused.
        if (!fs::is_regular_file(listed)) {
            error = "'" + manifest + "' is not a file the check wrote";
            return false;
        }
        // If the list cannot be opened, no name counts as ours, and outputs already in the folder
        // then stop the run below.
        if (FILE* f = OpenStream(manifest.c_str(), "rb")) {
            char line[1024];
            while (std::fgets(line, sizeof line, f)) {
                std::string name = line;
                // Strips either kind of line ending, so a list saved with CR LF still yields the
                // exact names.
                while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                    name.pop_back();
                // The list holds bare names within this folder, so blank lines and anything with a
                // slash are ignored.
                if (!name.empty() && name.find('/') == std::string::npos)
                    ours.insert(name);
            }
            std::fclose(f);
        }
    }
    // The reports of the entries are made on every processor.
    const std::vector<std::string> names = LogCheckReportNames(check);
    // Sized in advance so that each task fills its own element and needs no lock. The shared files
    // are appended after the loop, because growing the vector would move the elements the tasks
    // write to.
    std::vector<std::pair<std::string, std::string>> outputs(check.Entries.size());
    ParallelFor(check.Entries.size(), check.Options.Threads, [&](size_t i) {
        outputs[i] = {names[i], LogCheckReport(check, i)};
    });
    outputs.emplace_back("results.txt", ResultsText(check));
    outputs.emplace_back("results.csv", ResultsCsv(check));
    outputs.emplace_back("results.html", ResultsHtml(check));
    outputs.emplace_back("summary.txt", CheckSummary(check));

    // Every file in the way is found before anything is written. The
    // entries are known by their files' identities, so that another name of
    // an entry (a hard link) is never replaced either.
    std::set<std::string> entryFiles;
    for (const CCheckEntry& e : check.Entries)
        for (const std::string* path : {&e.Path, &e.SummaryPath})
            if (!path->empty())
                entryFiles.insert(FileIdentity(*path));
    // An entry's file that could not be identified left an empty string in the set. It has to go,
    // or an output whose identity also cannot be found would be taken for an entry.
    entryFiles.erase(std::string());
    for (const auto& [name, text] : outputs) {
        const std::string path = folder + name;
        const fs::file_status st = fs::symlink_status(FileSystemPath(path), ec);
        if (!fs::exists(st))
            continue;
        // A file already there may be replaced only if it passes three tests: it is not one of the
        // entries' files, it is a regular file and not a link or folder, and the list names it as
        // ours.
        if (entryFiles.count(FileIdentity(path)) || !fs::is_regular_file(st) || !ours.count(name)) {
            error = "'" + path +
                    "' is there already and was not written by korvant-check: "
                    "nothing was written (choose another --out folder)";
            return false;
        }
    }
    // The list first, so that a check stopped half-way still owns what it wrote.
    std::string list;
    // Names from earlier checks stay in the list even if this check does not produce them, since
    // their files are still in the folder. With A.lcr listed before and outputs A.lcr and B.lcr,
    // the new list holds both, each once.
    for (const std::string& name : ours)
        list += name + "\n";
    for (const auto& [name, text] : outputs)
        if (!ours.count(name))
            list += name + "\n";
    if (!PutFile(folder, CheckManifestName, list, error))
        return false;
    // Stops at the first failure. Outputs already renamed into place stay there, and because the
    // list names them, a later run can replace them.
    for (const auto& [name, text] : outputs)
        if (!PutFile(folder, name, text, error))
            return false;
    return true;
}
