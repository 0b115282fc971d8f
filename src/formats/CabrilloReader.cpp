// The Cabrillo reader: START-OF-LOG: ... END-OF-LOG:, one tag per line, QSO
// lines split on white space into frequency, mode, date, time, the station's
// call, sent RST and exchange, the other call, received RST and exchange, and
// an optional transmitter number.
#include <string>
#include <vector>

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

void TakeQso(const std::vector<std::string_view>& cols, uint64_t line, CLogImport& into) {
    const bool english = Language != 0;
    const std::string where = Where(line);
    // frequency, mode, date, time, own call, RST, exchange, call, RST, exchange
    constexpr size_t Columns = 10;
    if (cols.size() < Columns) {
        into.Problem(where,
                     (english ? "too few columns in the QSO line (" : "QSO行の列が足りません (") +
                         std::to_string(cols.size()) + "/" + std::to_string(Columns) + ")");
        return;
    }
    // An eleventh column is the transmitter number of a multi-transmitter log.
    if (cols.size() > Columns + 1 ||
        (cols.size() == Columns + 1 && cols[Columns] != "0" && cols[Columns] != "1")) {
        into.Problem(where, english ? "too many columns in the QSO line" : "QSO行の列が多すぎます");
        return;
    }
    ForeignQso q;
    // The frequency in kHz (a fraction allowed), else a band designator.
    std::string_view freq = cols[0];
    bool number = !freq.empty() &&
                  freq.find_first_not_of("0123456789.") == std::string_view::npos &&
                  freq.find('.') == freq.rfind('.') && freq != ".";
    double khz = 0, scale = 0;
    for (char c : number ? freq : std::string_view()) {
        if (c == '.')
            scale = 0.1;
        else if (scale == 0)
            khz = khz * 10 + (c - '0');
        else {
            khz += (c - '0') * scale;
            scale /= 10;
        }
    }
    if (number && khz >= 1000) {
        q.FreqGiven = true;
        q.FreqKhz = khz;
    } else
        q.CabrilloBand = freq; // 50, 144, ..., 1.2G, ...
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
    q.Sent = std::string(Field(cols[5])) + std::string(Field(cols[6]));
    q.Call = Field(cols[7]);
    q.Rcvd = std::string(Field(cols[8])) + std::string(Field(cols[9]));
    QSOREC record;
    if (BuildQsoRecord(q, where, into, record) && !into.PutQso(record, line))
        into.Stopped = true;
}

} // namespace

void ReadCabrillo(std::string_view text, CLogImport& into) {
    const bool english = Language != 0;
    bool ended = false;
    uint64_t number = 0;
    std::vector<std::string_view> cols;
    size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3;
    while (at < text.size() && !ended && !into.Stopped) {
        size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(at, eol - at);
        at = eol + 1;
        ++number;
        while (!line.empty() && Blank(line.back()))
            line.remove_suffix(1);
        while (!line.empty() && Blank(line.front()))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        size_t colon = line.find(':');
        std::string_view tag = line.substr(0, colon);
        if (colon == std::string_view::npos || tag.find_first_of(" \t") != std::string_view::npos) {
            into.Problem(Where(number), english ? "a line without a tag" : "タグのない行");
            continue;
        }
        if (SameIgnoringAsciiCase(tag, "START-OF-LOG"))
            continue;
        if (SameIgnoringAsciiCase(tag, "END-OF-LOG")) {
            ended = true;
            continue;
        }
        if (!SameIgnoringAsciiCase(tag, "QSO"))
            continue; // header tags, X-QSO: (left out by the entrant) and the like
        cols.clear();
        std::string_view rest = line.substr(colon + 1);
        size_t i = 0;
        while (i < rest.size()) {
            while (i < rest.size() && Blank(rest[i]))
                ++i;
            size_t from = i;
            while (i < rest.size() && !Blank(rest[i]))
                ++i;
            if (i > from)
                cols.push_back(rest.substr(from, i - from));
        }
        TakeQso(cols, number, into);
    }
    if (!ended && !into.Stopped)
        into.Problem(Where(number), english ? "no END-OF-LOG: line at the end of the file"
                                            : "ファイルの終わりにEND-OF-LOG:行がありません");
}

bool LooksLikeCabrillo(std::string_view start) {
    size_t at = 0;
    if (start.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3;
    while (at < start.size() &&
           (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n'))
        ++at;
    return StartsIgnoringCase(start.substr(at), "START-OF-LOG:");
}
