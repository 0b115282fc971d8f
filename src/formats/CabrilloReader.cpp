// SPDX-License-Identifier: GPL-3.0-or-later
// The Cabrillo reader: START-OF-LOG: ... END-OF-LOG:, one tag per line. A QSO
// line is split on white space into frequency, mode, date, time, the
// station's call, the sent exchange, the other call, the received exchange
// and an optional transmitter number; the two exchanges have as many columns
// each (one to eight): RST and number as the BELKO RTTY Contest logs them,
// a grid square, RST, zone and state, serial, precedence, check and section.
#include <algorithm>
#include <string>
#include <vector>

#include "common/Platform.h"
#include "common/TextUtil.h"
#include "formats/ImportLog.h"
#include "settings/Settings.h"

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// "-" is a column the writer had no text for.
std::string_view Field(std::string_view column) {
    return column == "-" ? std::string_view() : column;
}

std::string Where(uint64_t line) {
    return Language != 0 ? "Line " + std::to_string(line) : std::to_string(line) + "行目";
}

// The columns of a QSO line: frequency, mode, date, time, own call (5), the
// two exchanges of one to MaxExchange columns each with a call between them,
// and a transmitter number.
constexpr size_t FixedColumns = 6;
constexpr size_t MaxExchange = 8;
// More columns than any layout has are counted, not kept: a line of millions
// of columns takes no more memory than a short one.
constexpr size_t KeptColumns = FixedColumns + 2 * MaxExchange + 1;

bool IsTransmitter(std::string_view column) {
    return !column.empty() && column.size() <= 2 &&
           column.find_first_not_of("0123456789") == std::string_view::npos;
}

// The exchange of n columns from cols[from]: the texts one after another,
// so that RST 599 and number 45 make "59945" as the logging program keeps it.
std::string Exchange(const std::vector<std::string_view>& cols, size_t from, size_t n) {
    std::string text;
    for (size_t i = from; i < from + n; ++i)
        text += Field(cols[i]);
    return text;
}

void TakeQso(const std::vector<std::string_view>& cols, size_t count, uint64_t line,
             CLogImport& into) {
    const bool english = Language != 0;
    const std::string where = Where(line);
    // count = 6 + 2k columns, or 7 + 2k with a transmitter number last.
    size_t k = 0;
    if (count >= FixedColumns + 2 && count <= KeptColumns) {
        if ((count - FixedColumns) % 2 == 0)
            k = (count - FixedColumns) / 2;
        else if (IsTransmitter(cols[count - 1]))
            k = (count - FixedColumns - 1) / 2;
    }
    if (k == 0) {
        const std::string forms =
            english ? "; expected frequency, mode, date, time, own call, the sent exchange, "
                      "the call, the received exchange of as many columns (1 to 8), and a "
                      "transmitter number or none: 8, 10, 12 ... 22 columns, or one more)"
                    : "; 周波数, モード, 日付, 時刻, 自局コール, 送信ナンバー, 相手局コール, "
                      "同じ列数 (1〜8) の受信ナンバー, 送信機番号 (省略可): 8, 10, 12 ... 22列, "
                      "またはその1列多い形)";
        const char* what =
            count < FixedColumns + 2
                ? (english ? "too few columns in the QSO line (" : "QSO行の列が足りません (")
            : count > KeptColumns
                ? (english ? "too many columns in the QSO line (" : "QSO行の列が多すぎます (")
                : (english ? "the QSO line fits no layout (" : "QSO行がどの形にも合いません (");
        into.Problem(where, what + std::to_string(count) + forms);
        return;
    }
    ForeignQso q;
    // The frequency in kHz (a fraction allowed), else a band designator.
    double khz = 0;
    uint64_t whole = 0;
    if (ParseDecimal(cols[0], 0, khz, whole) && khz >= 1000) {
        q.FreqGiven = true;
        q.FreqKhz = khz;
        q.WholeKhz = whole > UINT32_MAX ? UINT32_MAX : uint32_t(whole);
    } else
        q.CabrilloBand = cols[0]; // 50, 144, ..., 1.2G, ...
    q.Mode = cols[1];
    q.CabrilloMode = true;
    std::string_view date = cols[2];
    std::string compact; // yyyy-mm-dd as yyyymmdd
    if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
        compact = std::string(date.substr(0, 4)) + std::string(date.substr(5, 2)) +
                  std::string(date.substr(8, 2));
        q.Date = compact;
    } else
        q.Date = date;
    q.Time = cols[3];
    q.Sent = Exchange(cols, 5, k);
    q.Call = Field(cols[5 + k]);
    q.Rcvd = Exchange(cols, 6 + k, k);
    QSOREC record;
    if (BuildQsoRecord(q, where, into, record) && !into.PutQso(record, line))
        into.Stopped = true;
}

// The pages of a mapped file are let go in steps of this size as they are read.
constexpr size_t ReleaseBytes = size_t(4) << 20;

// The next line of text from at (its end, CR and blanks at both ends gone).
// mapped: the pages of a long line are let go as its end is looked for (a
// later read maps them again).
std::string_view NextLine(std::string_view text, size_t& at, bool mapped = false) {
    size_t eol = std::string_view::npos;
    for (size_t from = at; from < text.size() && eol == std::string_view::npos;) {
        const size_t size = std::min(ReleaseBytes, text.size() - from);
        eol = text.substr(0, from + size).find('\n', from);
        if (eol == std::string_view::npos && mapped && from > at)
            ReleaseMappedPages(text.data() + from - ReleaseBytes, text.data() + from);
        from += size;
    }
    if (eol == std::string_view::npos)
        eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    while (!line.empty() && Blank(line.back()))
        line.remove_suffix(1);
    while (!line.empty() && Blank(line.front()))
        line.remove_prefix(1);
    return line;
}

bool IsTag(std::string_view line, std::string_view tag) {
    return line.size() > tag.size() && line[tag.size()] == ':' &&
           SameIgnoringAsciiCase(line.substr(0, tag.size()), tag);
}

} // namespace

void ReadCabrillo(std::string_view text, CLogImport& into, bool mapped) {
    // A file whose lines end with a carriage return alone (written on an old
    // Macintosh): read as a copy with line feeds, so that it is read whole.
    // Only the file's start is looked at: a long line is never walked twice.
    const std::string_view head = text.substr(0, 65536);
    const size_t firstCr = head.find('\r');
    if (firstCr != std::string_view::npos && firstCr + 1 < text.size() &&
        text[firstCr + 1] != '\n' && firstCr < head.find('\n')) {
        std::string copy(text);
        for (size_t i = 0; i < copy.size(); ++i)
            if (copy[i] == '\r' && (i + 1 == copy.size() || copy[i + 1] != '\n'))
                copy[i] = '\n';
        ReadCabrillo(copy, into, false);
        return;
    }
    const bool english = Language != 0;
    bool ended = false;
    uint64_t number = 0;
    std::vector<std::string_view> cols;
    cols.reserve(KeptColumns);
    size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3;
    // Text before START-OF-LOG: (an upload service's note, an address) is
    // not the log: it is passed over and said.
    {
        size_t probe = at;
        uint64_t line = 0, notes = 0;
        while (probe < text.size() && line < CabrilloStartLines) {
            const size_t from = probe;
            std::string_view l = NextLine(text, probe);
            ++line;
            if (IsTag(l, "START-OF-LOG")) {
                if (notes != 0)
                    into.Problem(Where(1),
                                 (english ? "text before START-OF-LOG: was ignored ("
                                          : "START-OF-LOG:の前のテキストを無視しました (") +
                                     std::to_string(notes) + (english ? " line(s))" : "行)"));
                at = from;
                number = line - 1;
                break;
            }
            if (!l.empty())
                ++notes;
        }
    }
    uint64_t leftOut = 0, firstLeftOut = 0;
    // The pages of a mapped file that have been read are let go in steps, so
    // that a long file (or one long line) does not stay in memory whole.
    size_t released = 0;
    while (at < text.size() && !ended && !into.Stopped) {
        if (mapped && at - released >= ReleaseBytes) {
            ReleaseMappedPages(text.data() + released, text.data() + at);
            released = at;
        }
        std::string_view line = NextLine(text, at, mapped);
        ++number;
        if (line.empty())
            continue;
        size_t colon = line.find(':');
        std::string_view tag = line.substr(0, colon);
        // "CLAIMED-SCORE : 749": a blank before the colon still ends the tag.
        while (colon != std::string_view::npos && !tag.empty() && Blank(tag.back()))
            tag.remove_suffix(1);
        if (colon == std::string_view::npos || tag.empty() ||
            tag.find_first_of(" \t") != std::string_view::npos) {
            into.Problem(Where(number), english ? "a line without a tag" : "タグのない行");
            continue;
        }
        if (SameIgnoringAsciiCase(tag, "START-OF-LOG"))
            continue;
        if (SameIgnoringAsciiCase(tag, "END-OF-LOG")) {
            ended = true;
            continue;
        }
        if (SameIgnoringAsciiCase(tag, "X-QSO")) {
            // A QSO the entrant left out of the entry: not read, but counted.
            if (leftOut++ == 0)
                firstLeftOut = number;
            continue;
        }
        if (!SameIgnoringAsciiCase(tag, "QSO"))
            continue; // header tags and the tags loggers add
        cols.clear();
        size_t count = 0;
        std::string_view rest = line.substr(colon + 1);
        size_t i = 0;
        // The columns kept lie at the line's start: the pages past them
        // are let go as a long line is counted.
        size_t releasedInLine = 0;
        while (i < rest.size()) {
            while (i < rest.size() && Blank(rest[i]))
                ++i;
            size_t from = i;
            while (i < rest.size() && !Blank(rest[i]))
                ++i;
            if (i > from) {
                if (count < KeptColumns) {
                    cols.push_back(rest.substr(from, i - from));
                    releasedInLine = i;
                }
                ++count;
            }
            if (mapped && i - releasedInLine >= ReleaseBytes) {
                ReleaseMappedPages(rest.data() + releasedInLine, rest.data() + i);
                releasedInLine = i;
            }
        }
        TakeQso(cols, count, number, into);
    }
    if (leftOut != 0 && !into.Stopped)
        into.Problem(Where(firstLeftOut),
                     std::to_string(leftOut) +
                         (english ? " X-QSO: line(s), QSOs the entrant left out of the entry, "
                                    "were not read"
                                  : "行のX-QSO: (応募者が除外したQSO) は読み込みませんでした"));
    if (!ended && !into.Stopped)
        into.Problem(Where(number), english ? "no END-OF-LOG: line at the end of the file"
                                            : "ファイルの終わりにEND-OF-LOG:行がありません");
}

bool LooksLikeCabrillo(std::string_view start) {
    // A line of the first few begins with START-OF-LOG:, after lines of
    // plain text at most (no ADIF tag, no control byte; a "<" of a mail
    // address in a note is text).
    size_t at = 0;
    if (start.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3;
    for (uint64_t line = 0; at < start.size() && line < CabrilloStartLines; ++line) {
        while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\r'))
            ++at;
        if (StartsIgnoringCase(start.substr(at), "START-OF-LOG:"))
            return true;
        size_t eol = start.find('\n', at);
        if (eol == std::string_view::npos)
            eol = start.size();
        bool plain = true;
        for (size_t i = at; i < eol && plain; ++i) {
            const unsigned char c = static_cast<unsigned char>(start[i]);
            plain = c >= ' ' || c == '\t' || c == '\r';
        }
        if (!plain || LooksLikeAdif(start.substr(at, eol - at)))
            break;
        at = eol + 1;
    }
    return false;
}
