// The Cabrillo 3.0 log of the contest, written from the work log.
#include "reports/Cabrillo.h"

#include <cstdio>
#include <string>

#include "common/TextUtil.h"
#include "reports/ReportFile.h"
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

std::string CabrilloQsoLine(const QSOREC& record, std::string_view ownCall) {
    int band = BandIndex(record.band());
    unsigned khz = band >= 0 ? BandEdgeKhz[band] : 0;
    unsigned year = record.year() < 50 ? 2000u + record.year() : 1900u + record.year();
    unsigned minutes = unsigned(record.time()) / 30;
    std::string_view sent = record.sent(), rcvd = record.rcvd();
    auto rst = [](std::string_view report) { return std::string(report.substr(0, 3)); };
    auto number = [](std::string_view report) {
        return report.size() > 3 ? std::string(report.substr(3)) : std::string();
    };

    // The template's columns: frequency right-justified in 5, mode in 2, date,
    // time, callsigns left-justified in 13, RST right-justified in 3, exchange
    // left-justified in 6, one blank between fields. A longer field pushes the
    // rest of the line to the right; the single blank between fields remains.
    char line[256];
    std::snprintf(line, sizeof line,
                  "QSO: %5u RY %04u-%02u-%02u %02u%02u %-13s %3s %-6s %-13s %3s %-6s", khz, year,
                  unsigned(record.date()) / 100, unsigned(record.date()) % 100, minutes / 60,
                  minutes % 60, Capitals(ownCall).c_str(), rst(sent).c_str(), number(sent).c_str(),
                  Capitals(record.call()).c_str(), rst(rcvd).c_str(), number(rcvd).c_str());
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

    const int32_t count = WorkLog.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        QSOREC rec;
        WorkLog.ReadRecord(i, rec);
        // Only contest bands reach the work log; a damaged record without a
        // band has no frequency to give and is left out.
        if (BandIndex(rec.band()) < 0)
            continue;
        f.Write(CabrilloQsoLine(rec, call) + "\n");
    }
    f.Write("END-OF-LOG:\n");
    return f.Commit();
}
