// SPDX-License-Identifier: GPL-3.0-or-later
// The Cabrillo 3.0 log of the contest, written from the work log.
#include "formats/CabrilloWriter.h"

#include <cstdio>
#include <string>

#include "common/MsgBox.h"
#include "common/TextUtil.h"
#include "reports/ReportFile.h"
#include "reports/ReportKind.h"
#include "settings/Settings.h"

namespace {

// The band's lower edge in kHz by band index: the frequency a QSO line gives,
// since the log's own frequency field is not interpreted.
constexpr unsigned BandEdgeKhz[ContestBands] = {3500, 7000, 14000, 21000, 28000};

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    for (size_t at = 0; at + word.size() <= text.size(); ++at) {
        size_t k = 0;
        while (k < word.size() && upper(text[at + k]) == upper(word[k]))
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

std::string Capitals(std::string_view text) {
    std::string s(text);
    UpperCaseSjis(s);
    return s;
}

// A header value is one line: a text that carries a line end is cut there.
std::string OneLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// The text of a column whose field is empty: no RST, exchange or callsign is
// a "-", so it cannot be taken for a real one.
constexpr const char* MissingField = "-";

// The date and time a QSO line gives when the record's own are impossible: a
// moment no record can hold (its two-digit year gives 1950 to 2049).
constexpr const char* NoMoment = "1900-01-01 0000";

// A field as one column of a QSO line: readers split the line on white space,
// so blanks and control bytes at the ends of the field go and any left inside
// become "_"; an empty field is MissingField. (Shift-JIS second bytes are 40
// hex and above: no byte of a double-byte character is touched.)
std::string Column(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return MissingField;
    std::string column(text);
    for (char& c : column)
        if (blank(c))
            c = '_';
    return column;
}

void TrimTrailingBlanks(std::string& line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
}

// "TAG: value", or the tag alone when there is no value.
void Tag(CReportFile& f, const char* tag, const std::string& value) {
    std::string line = std::string(tag) + ":";
    if (!value.empty())
        line += " " + value;
    TrimTrailingBlanks(line);
    f.Write(line + "\n");
}

} // namespace

const char* CabrilloOperatorCategory(std::string_view entryClass) {
    return ContainsIgnoringCase(entryClass, "MULTI") ? "MULTI-OP" : "SINGLE-OP";
}

bool IsListenerClass(std::string_view entryClass) {
    return ContainsIgnoringCase(entryClass, "SWL");
}

std::string CabrilloQsoLine(const QSOREC& record, std::string_view ownCall,
                            const LoggedTexts* logged) {
    int band = BandIndex(record.band());
    unsigned khz = band >= 0 ? BandEdgeKhz[band] : 0;
    unsigned minutes = unsigned(record.time()) / 30;
    char moment[32];
    if (IsPossibleQsoTime(record))
        std::snprintf(moment, sizeof moment, "%04u-%02u-%02u %02u%02u", FullYear(record),
                      unsigned(record.date()) / 100, unsigned(record.date()) % 100, minutes / 60,
                      minutes % 60);
    else
        std::snprintf(moment, sizeof moment, "%s", NoMoment);
    std::string_view sent = logged ? std::string_view(logged->Sent) : record.sent();
    std::string_view rcvd = logged ? std::string_view(logged->Rcvd) : record.rcvd();
    auto rst = [](std::string_view report) { return Column(report.substr(0, 3)); };
    auto number = [](std::string_view report) {
        return Column(report.size() > 3 ? report.substr(3) : std::string_view());
    };

    // The template's columns: frequency right-justified in 5, mode in 2, date,
    // time, callsigns left-justified in 13, RST right-justified in 3, exchange
    // left-justified in 6, one blank between fields. A longer field pushes the
    // rest of the line to the right; the single blank between fields remains.
    // Every column holds a text, so the line always has all eleven.
    char line[256];
    std::snprintf(line, sizeof line, "QSO: %5u RY %s %-13s %3s %-6s %-13s %3s %-6s", khz, moment,
                  Column(Capitals(ownCall)).c_str(), rst(sent).c_str(), number(sent).c_str(),
                  Column(Capitals(record.call())).c_str(), rst(rcvd).c_str(), number(rcvd).c_str());
    std::string text = line;
    TrimTrailingBlanks(text);
    return text;
}

std::string CabrilloPath(const CContest& contest) {
    // The log sheet's path is the program folder, the base name and ".txt".
    std::string path = contest.ReportPath[ReportLogSheet];
    if (!path.ends_with(".txt"))
        return std::string();
    path.erase(path.size() - 4);
    return path + ".log";
}

bool WriteCabrillo(const CContest& contest, const std::string& path) {
    CReportFile f;
    if (!f.Create(path))
        return false;

    std::string call = Capitals(OneLine(SysSet.Call));
    f.Write("START-OF-LOG: 3.0\n");
    Tag(f, "CONTEST", "BELKO-RTTY");
    Tag(f, "CALLSIGN", call);
    Tag(f, "CATEGORY-OPERATOR", CabrilloOperatorCategory(SysSet.Class));
    if (IsListenerClass(SysSet.Class))
        Tag(f, "CATEGORY-TRANSMITTER", "SWL");
    Tag(f, "CATEGORY-BAND", "ALL");
    Tag(f, "CATEGORY-MODE", "RTTY");
    Tag(f, "CLAIMED-SCORE", std::to_string(contest.Score()));
    Tag(f, "NAME", OneLine(SysSet.Name));
    Tag(f, "EMAIL", OneLine(SysSet.Mail));
    Tag(f, "CREATED-BY", std::string("KORVANT ") + KORVANT_VERSION);

    // One SOAPBOX line per line of the station description; a line end after
    // the last line adds no empty line.
    std::string description = DropCarriageReturns(SysSet.Equipments.c_str());
    if (!description.empty() && description.back() == '\n')
        description.pop_back();
    if (!description.empty()) {
        size_t from = 0;
        for (;;) {
            size_t end = description.find('\n', from);
            Tag(f, "SOAPBOX",
                description.substr(from, end == std::string::npos ? end : end - from));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
    }

    // The QSOs with an impossible date or time first (their stand-in moment
    // is earlier than any QSO's), then the others in work-log order.
    const int32_t count = WorkLog.GetCount();
    unsigned noMoment = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < count; ++i) {
            QSOREC rec;
            WorkLog.ReadRecord(i, rec);
            // Only contest bands reach the work log; a damaged record without a
            // band has no frequency to give and is left out.
            if (BandIndex(rec.band()) < 0 || IsPossibleQsoTime(rec) != (pass == 1))
                continue;
            if (pass == 0)
                ++noMoment;
            f.Write(CabrilloQsoLine(rec, call, contest.LoggedFor(rec)) + "\n");
        }
    f.Write("END-OF-LOG:\n");
    if (!f.Commit())
        return false;
    // The log is complete, but some of its QSOs carry a stand-in moment: the
    // user should look at them before sending it.
    if (noMoment != 0) {
        if (Language != 0)
            WarningBox("%u QSO(s) with an impossible date or time were written first to '%s', "
                       "as %s.",
                       noMoment, path.c_str(), NoMoment);
        else
            WarningBox("日付または時刻が正しくない %u QSOを %s として'%s'の先頭に書き込みました.",
                       noMoment, NoMoment, path.c_str());
    }
    return true;
}
