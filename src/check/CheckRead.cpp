// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the entries of a contest: the files a committee receives, each into
// the contest QSOs a totalization run of that station would keep.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "check/Check.h"
#include "check/CheckReports.h"
#include "check/CheckText.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "formats/CabrilloWriter.h"
#include "formats/ImportLog.h"
#include "logdata/Country.h"
#include "reports/Reports.h"
#include "reports/Stats.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"

namespace {

// An entry larger than this is not read: no contest log comes near it, and a
// committee is told rather than made to wait.
constexpr uint64_t MaxEntryBytes = 256ull << 20;

// Gives the text after the last dot in lower case, "LOG.TXT" giving "txt". A dot before the last
// separator belongs to a folder, so "a.b/log" has no extension. Only A to Z are changed, which
// keeps the result independent of the locale.
std::string LowerExtension(const std::string& path) {
    const size_t slash = LastPathSeparator(path);
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

// Takes the file name without folder and last extension: "in/CALL.2024.adi" gives "CALL.2024". A
// leading dot is no extension, so ".adi" stays whole. ReadOne uses it where the call comes from
// the file name.
std::string Stem(const std::string& path) {
    const size_t slash = LastPathSeparator(path);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The whole file, at most MaxEntryBytes; false with the reason.
bool ReadWhole(const std::string& path, std::string& text, int64_t& time, std::string& reason,
               int language) {
    // Cleared first because the type test can refuse a path, a folder for example, without setting
    // errno. EINVAL then stands in, so the message does not read as success.
    errno = 0;
    FileState st;
    if (EntryTypeOf(path.c_str(), true) != EntryType::Regular || !GetFileState(path.c_str(), st)) {
        reason = CheckText(language, "cannot be read: ", "読み込めません: ") +
                 std::string(std::strerror(errno ? errno : EINVAL));
        return false;
    }
    // Tested before the buffer is sized, so an oversized file costs no memory. A file of exactly
    // 268435456 bytes is still read.
    if (uint64_t(st.Size) > MaxEntryBytes) {
        reason = CheckText(language, "larger than 256 MiB: not a contest entry",
                           "256 MiB より大きいファイルはエントリーとして扱いません");
        return false;
    }
    // Seconds and nanoseconds are joined into one number, which DropResubmissions compares to find
    // the later file.
    time = st.Seconds * 1000000000 + st.Nanoseconds;
    FILE* f = OpenStream(path.c_str(), "rb");
    if (!f) {
        reason = CheckText(language, "cannot be read: ", "読み込めません: ") +
                 std::string(std::strerror(errno));
        return false;
    }
    // The size is the one found by the state query. If the file has shrunk since, the later resize
    // to got cuts the unread tail; bytes added since are not read.
    text.resize(size_t(st.Size));
    const size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
    // Asked before fclose, after which the stream can no longer be queried.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        reason = CheckText(language, "cannot be read", "読み込めません");
        return false;
    }
    text.resize(got);
    return true;
}

// The file's lines without their line ends.
template <typename Visit> void ForEachLine(std::string_view text, Visit visit) {
    // Visits the lines in order, numbered from 1 with empty lines counted, until visit returns
    // false. "A\r\nB\n" gives "A" and "B"; the final line feed does not start a third line. The
    // views point into text and are valid only as long as it is.
    uint32_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed is still visited. start then becomes size + 1, which
        // ends the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!visit(line, ++number))
            return;
        start = end + 1;
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A log sheet's band heading "[CALL.80]----": the call, or empty.
std::string_view HeadingCall(std::string_view line) {
    // For "[CALL.80]----" the bracket is at 8 and the dot at 5, so the band is the 2 characters
    // from 6 and the call the 4 from 1. Requiring a known band label keeps other bracketed lines
    // from passing as headings.
    if (line.size() < 5 || line[0] != '[')
        return {};
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return {};
    // Searched backwards from the bracket, so a dot within the call stays part of it.
    const size_t dot = line.rfind('.', close);
    if (dot == std::string_view::npos || dot < 2)
        return {};
    const std::string_view band = line.substr(dot + 1, close - dot - 1);
    for (int b = 0; b < ContestBands; ++b)
        if (band == BandMeterLabel(b))
            return line.substr(1, dot - 1);
    return {};
}

// Finds a band code by comparing the name with those of codes 1 to 26. 0 means no match, which
// ParseSheetLine uses to refuse lines that do not start with a band.
int BandCodeOfName(std::string_view name) {
    for (int code = 1; code <= 26; ++code)
        if (name == BandName(code))
            return code;
    return 0;
}

// The next blank-separated token of line from at; at moves past it.
std::string_view NextToken(std::string_view line, size_t& at) {
    // Only blanks separate tokens; a tab counts as part of one. At the end of the line the result
    // is empty, which is how the callers' loops stop.
    while (at < line.size() && line[at] == ' ')
        ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ')
        ++at;
    return line.substr(start, at - start);
}

// Takes one to four digits, enough for the month, the day and the hhmm time of a sheet line. The
// length limit also rules out overflow.
bool ParseNumber(std::string_view text, unsigned& value) {
    if (text.empty() || text.size() > 4 || !IsAllDigits(text))
        return false;
    value = unsigned(ParseDigits(text, -1));
    return true;
}

// One QSO line of a log sheet, as the scoring pass writes it:
// "%-4s %2u/%02u %02u%02u %-13s %-3s %-3s %-3s %-3s %-8s %s". The sent and
// the received report are the RST and what follows it, each in columns of
// their own after the call's column; a received exchange longer than its
// column pushes the rest to the right.
bool ParseSheetLine(std::string_view line, int year, QSOREC& rec) {
    size_t at = 0;
    const std::string_view band = NextToken(line, at), date = NextToken(line, at),
                           time = NextToken(line, at);
    // Taken before the next NextToken moves at: the fixed columns are counted from the start of
    // the call. With a band name of up to four characters, the time ends at 15 and the call starts
    // at 16.
    const size_t callAt = at + 1;
    const std::string_view call = NextToken(line, at);
    const int code = BandCodeOfName(band);
    const size_t slash = date.find('/');
    unsigned month = 0, day = 0, hhmm = 0;
    if (code == 0 || slash == std::string_view::npos || time.size() != 4 || call.empty() ||
        !ParseNumber(date.substr(0, slash), month) || !ParseNumber(date.substr(slash + 1), day) ||
        !ParseNumber(time, hhmm) || callAt >= line.size() || line[callAt - 1] != ' ')
        return false;
    // The columns after the call: sent RST, sent number, received RST, each
    // 3 wide with a blank before it.
    const size_t fields = callAt + std::max<size_t>(13, call.size());
    auto column = [&](size_t from, size_t width) {
        return from < line.size() ? Trim(line.substr(from, width)) : std::string_view();
    };
    const std::string_view sentRst = column(fields + 1, 3), sentNumber = column(fields + 5, 3),
                           rcvdRst = column(fields + 9, 3);
    size_t rest = fields + 13;
    std::string_view rcvdNumber;
    // A blank in this column means that no number was received. rcvdNumber then stays empty, and
    // the multiplier or points further right are not mistaken for it. Otherwise the whole token is
    // taken, even beyond its three columns.
    if (rest < line.size() && line[rest] != ' ') {
        size_t end = rest;
        rcvdNumber = NextToken(line, end);
        rest = end;
    }
    // The last token is the points; a new multiplier may stand before it.
    std::string_view points, last;
    size_t scan = rest;
    for (std::string_view t = NextToken(line, scan); !t.empty(); t = NextToken(line, scan))
        last = t;
    points = last;
    if (sentRst.empty() || points.empty() || !IsAllDigits(points))
        return false;
    // Years 1950 to 2049 are those a two-digit year can hold here, as TakeRecord reads values
    // below 50 as 20xx. An unknown year (0) becomes 2000 for now, and ReadFiles sets the final one
    // for such records.
    if (year < 1950 || year > 2049)
        year = 2000;
    rec = QSOREC();
    rec.setYear(uint8_t(year % 100));
    rec.setDate(uint16_t(month * 100 + day));
    // The record counts time in units of two seconds: 1800 to the hour, 30 to the minute. 1234
    // gives 12 * 1800 + 34 * 30 = 22620.
    rec.setTime(uint16_t((hhmm / 100) * 1800 + (hhmm % 100) * 30));
    rec.setCall(call);
    rec.setSent(std::string(sentRst) + std::string(sentNumber));
    rec.setRcvd(std::string(rcvdRst) + std::string(rcvdNumber));
    rec.setBand(uint8_t(code));
    rec.setMode(ModeRtty);
    return true;
}

// What a summary sheet says of its station.
struct SummaryFacts {
    std::string Call, Continent, Class, Age;
    int Year = 0;
};

SummaryFacts ReadSummaryText(std::string_view text) {
    SummaryFacts facts;
    // A summary label stands on one line and its value on the next. next points to the member
    // waiting for that value, and the line after a label is taken as it is, so a blank one leaves
    // the value empty.
    std::string* next = nullptr;
    ForEachLine(text, [&](std::string_view line, uint32_t) {
        if (next) {
            *next = std::string(Trim(line));
            next = nullptr;
            return true;
        }
        if (line.starts_with("[Callsign]"))
            next = &facts.Call;
        else if (line.starts_with("[Continent]"))
            next = &facts.Continent;
        else if (line.starts_with("[Entry Class]"))
            next = &facts.Class;
        else if (line.starts_with("[AGE"))
            next = &facts.Age;
        else if (facts.Year == 0 && line.find("SUMMARY SHEET") != std::string_view::npos &&
                 line.size() >= 4 && IsAllDigits(line.substr(0, 4)))
            facts.Year = ParseDigits(line.substr(0, 4), -1);
        return true;
    });
    return facts;
}

// The continent a station's call gives by the prefix table; Japan is Asia.
std::string ContinentOfCall(std::string_view call) {
    // Tested before the table, so Japanese calls need no prefix table. Other calls are looked up
    // by their base call, and an empty table or an undecided answer falls back to "AS", so the
    // caller gets a continent in every case.
    if (IsJAStation(call))
        return "AS";
    const std::string base = BaseCall(call);
    std::string continent =
        DxccTable.GetEntityCount() > 0 ? DxccTable.ContinentOf(base.c_str()) : "";
    if (continent.empty() || continent.find('?') != std::string::npos)
        return "AS";
    return continent;
}

// The ADIF field's value in the file's header or first records, any letter
// case of its name; empty when it has none.
std::string AdifField(std::string_view text, std::string_view name) {
    // Looks for "<name:length...>value" at each '<' and returns the first match.
    // "<OPERATOR:4>CALL" gives "CALL".
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (at + 1 + name.size() >= text.size())
            break;
        // The colon right after the name makes it a whole match: a field whose name merely begins
        // with the wanted one is passed over.
        if (!SameIgnoringAsciiCase(text.substr(at + 1, name.size()), name) ||
            text[at + 1 + name.size()] != ':')
            continue;
        size_t p = at + 2 + name.size();
        size_t length = 0;
        // Reading stops once length reaches 1000, so it ends at 9999 at most and cannot overflow.
        // Whatever else stands before '>', such as a type letter, is skipped next.
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && length < 1000)
            length = length * 10 + size_t(text[p++] - '0');
        while (p < text.size() && text[p] != '>')
            ++p;
        if (p >= text.size())
            break;
        // The stated length is cut to what the text still holds, since a damaged file can claim
        // more.
        return std::string(Trim(text.substr(p + 1, std::min(length, text.size() - p - 1))));
    }
    return std::string();
}

// Catches the records that the ADIF and Cabrillo readers hand out and keeps them in memory, so
// ReadOne can pass them to TakeRecord once the station's call and continent are known. A record
// that comes through Put has no place and gets 0. Returning true lets the reader go on.
class CRecordCollect final : public CLogImport {
  public:
    bool Put(const QSOREC& record) override {
        Records.emplace_back(record, 0);
        ++Qsos;
        return true;
    }
    bool PutPrepared(const QSOREC& record, uint64_t place, uint8_t) override {
        Records.emplace_back(record, uint32_t(place));
        ++Qsos;
        return true;
    }
    std::vector<std::pair<QSOREC, uint32_t>> Records;
};

// What reading one file gave.
struct ReadResult {
    // Holds the entry on success. When it is empty, Left.Reason says why; with both empty the file
    // was not read because the check was cancelled.
    std::optional<CCheckEntry> Entry;
    CLeftOut Left;
    // A log sheet without a summary sheet: its records until the contest's
    // year is known.
    std::vector<std::pair<QSOREC, uint32_t>> Pending;
};

// Takes one record as a totalization run takes it: a contest QSO of the
// entry, moved to UTC, classified for the entry's station.
void TakeRecord(CCheckEntry& e, QSOREC rec, bool japanTime, uint32_t place,
                const CCheckOptions& options) {
    // Records of another mode or band are counted before their time or report is looked at, so
    // they do not show up as problems.
    if (rec.mode() != ModeRtty || BandIndex(rec.band()) < 0) {
        ++e.OtherQsos;
        return;
    }
    // Has to come before the moment and the period are worked out, because the shift can change
    // the date: 08:30 in Japan is 23:30 UTC of the day before. Log sheet records come with false
    // and keep their time.
    if (japanTime)
        ShiftToUtc(rec);
    // CheckReport gets a writable copy, and the copy is stored back in the record afterwards. The
    // extra zeroed byte keeps the text terminated at full length.
    char sent[QSOREC::SentSize + 1] = {};
    const std::string_view logged = rec.sent();
    std::memcpy(sent, logged.data(), logged.size());
    if (!CheckReport(sent) || SameIgnoringAsciiCase(rec.call(), e.Call)) {
        ++e.OtherQsos;
        return;
    }
    rec.setSent(sent);
    const int64_t moment = QsoMoment(rec);
    // A negative moment marks a date or time that does not exist. ProblemCount goes on counting
    // after the list of texts has reached its limit, so the total stays right.
    if (moment < 0) {
        ++e.ProblemCount;
        if (e.Problems.size() < CLogImport::ProblemLines)
            e.Problems.push_back(CheckText(options.Language, "QSO ", "QSO ") +
                                 std::to_string(place) +
                                 CheckText(options.Language, ": an impossible date or time",
                                           ": ありえない日付または時刻"));
        return;
    }
    // A log without the other station's continent (a log sheet, Cabrillo)
    // takes it from the prefix table, so that every format scores alike.
    if (rec.OPT2().empty())
        rec.setOPT2(ContinentOfCall(rec.call()));
    uint32_t invalid = 0;
    // Needs the other station's continent, filled in just above, and e.Continent, so callers must
    // set the entry's call and continent before the first record. The points and multiplier copied
    // below are read from the record after this call.
    ClassifyQso(rec, invalid, e.Continent);

    // Appended only after the refusals above, so no half-filled QSO stays in the entry. The QSOs
    // are in file order until SortByTime.
    CCheckQso& q = e.Qsos.emplace_back();
    q.Minute = int32_t(moment / 60);
    q.Place = place;
    q.Band = int8_t(BandIndex(rec.band()));
    q.Points = uint8_t(ParseDigits(rec.points(), -1));
    q.Marked = rec.OPT1().starts_with("*");
    logfield::PutText(reinterpret_cast<uint8_t*>(q.Call), sizeof q.Call, rec.call());
    logfield::PutText(reinterpret_cast<uint8_t*>(q.Sent), sizeof q.Sent, rec.sent());
    logfield::PutText(reinterpret_cast<uint8_t*>(q.Rcvd), sizeof q.Rcvd, rec.rcvd());
    logfield::PutText(reinterpret_cast<uint8_t*>(q.Mult), sizeof q.Mult, rec.OPT1());
    // The limits are compared as calendar numbers in UTC and both ends belong to the period. A
    // limit of 0 is open on its side. For a time of 22620, 22620 / 30 = 754 minutes, which is
    // 12:34; a date of 305 splits into month 3 and day 5.
    if (options.PeriodStart != 0 || options.PeriodEnd != 0) {
        const int year = rec.year() < 50 ? 2000 + rec.year() : 1900 + rec.year();
        const unsigned minutes = unsigned(rec.time()) / 30;
        const int64_t at = PeriodTime(year, rec.date() / 100, rec.date() % 100, int(minutes / 60),
                                      int(minutes % 60));
        q.OutOfPeriod = (options.PeriodStart != 0 && at < options.PeriodStart) ||
                        (options.PeriodEnd != 0 && at > options.PeriodEnd);
    }
}

// Carries the reader's problems into the entry: the count is added in full, the texts only up to
// the limit shared with TakeRecord.
void NoteProblems(CCheckEntry& e, const CLogImport& import) {
    e.ProblemCount += import.ProblemCount;
    for (const std::string& p : import.Problems)
        if (e.Problems.size() < CLogImport::ProblemLines)
            e.Problems.push_back(p);
}

// Reads one file into an entry, choosing the reader by content. A return before the last line
// leaves Entry empty and the reason in Left. ReadFiles runs it on several threads, so it works on
// its own locals and leaves the lists of CContestCheck alone.
ReadResult ReadOne(const std::string& path, const std::string& summaryPath,
                   const CCheckOptions& options) {
    const int lang = options.Language;
    ReadResult result;
    result.Left.Path = path;
    std::string text;
    CCheckEntry e;
    e.Path = path;
    if (!ReadWhole(path, text, e.FileTime, result.Left.Reason, lang))
        return result;
    if (text.empty()) {
        result.Left.Reason = CheckText(lang, "an empty file", "空のファイル");
        return result;
    }
    LOGHEAD head;
    // The header is copied only when the text is long enough to hold it. The magic is tested
    // first, and only files without it go to DetectLogKind, which sees no more than the first 64
    // KiB.
    const bool logData = text.size() >= size_t(HeaderSize) &&
                         (std::memcpy(head.raw.data(), text.data(), HeaderSize), head.HasMagic());
    const LogFileKind kind = logData ? LogFileKind::LogData : DetectLogKind(text.substr(0, 65536));

    if (logData) {
        e.Format = EntryFormat::LogData;
        // The call of a log data file is taken from its file name, whatever CallFromName says.
        // Upper case matters here as in the other formats, because DropResubmissions compares
        // calls exactly.
        e.Call = Stem(path);
        UpperCaseSjis(e.Call);
        e.Continent = ContinentOfCall(e.Call);
        e.Class = "Single-Op.";
        const int64_t count = head.count() < 0 ? 0 : head.count();
        const int64_t whole = int64_t((text.size() - HeaderBlockSize) / RecordSize);
        if (count > whole) {
            ++e.ProblemCount;
            e.Problems.push_back(CheckText(lang, "the file ends inside its records: ",
                                           "ファイルがレコードの途中で終わっています: ") +
                                 std::to_string(whole) + " / " + std::to_string(count));
        }
        const int64_t n = std::min(count, whole);
        QSOREC rec;
        for (int64_t i = 0; i < n; ++i) {
            std::memcpy(rec.raw.data(), text.data() + HeaderBlockSize + i * RecordSize, RecordSize);
            TakeRecord(e, rec, true, uint32_t(i + 1), options);
        }
    } else if (kind == LogFileKind::Adif || kind == LogFileKind::Cabrillo) {
        CRecordCollect collect;
        if (kind == LogFileKind::Adif) {
            e.Format = EntryFormat::Adif;
            // The station's call comes first and the operator's second; the file name is used only
            // if the option allows it. Without a call the file is left out before its records are
            // parsed.
            e.Call = AdifField(text, "STATION_CALLSIGN");
            if (e.Call.empty())
                e.Call = AdifField(text, "OPERATOR");
            if (e.Call.empty() && options.CallFromName)
                e.Call = Stem(path);
            if (e.Call.empty()) {
                result.Left.Reason =
                    CheckText(lang,
                              "no station callsign (STATION_CALLSIGN or OPERATOR); "
                              "--call-from-name takes it from the file name",
                              "局のコールサイン (STATION_CALLSIGN, OPERATOR) がありません. "
                              "--call-from-name でファイル名から取れます");
                return result;
            }
            ReadAdif(text, collect, 1);
            e.Class = "Single-Op.";
        } else {
            e.Format = EntryFormat::Cabrillo;
            std::string op, transmitter;
            ForEachLine(text, [&](std::string_view line, uint32_t) {
                // QSO lines also hold a colon but no header value, so they are passed over at
                // once. Tags are compared exactly, and a repeated tag replaces the earlier value.
                if (line.starts_with("QSO:"))
                    return true;
                const size_t colon = line.find(':');
                if (colon == std::string_view::npos)
                    return true;
                const std::string_view tag = line.substr(0, colon),
                                       value = Trim(line.substr(colon + 1));
                if (tag == "CALLSIGN")
                    e.Call = std::string(value);
                else if (tag == "CATEGORY-OPERATOR")
                    op = std::string(value);
                else if (tag == "CATEGORY-TRANSMITTER")
                    transmitter = std::string(value);
                return true;
            });
            if (e.Call.empty()) {
                result.Left.Reason = CheckText(
                    lang, "a Cabrillo log without CALLSIGN:", "CALLSIGN: のない Cabrillo ログ");
                return result;
            }
            // A listener is recognised by the transmitter category and goes before the operator
            // category. With neither a listener nor MULTI-OP the entry counts as single operator.
            e.Class = IsListenerClass(transmitter)            ? "SWL"
                      : SameIgnoringAsciiCase(op, "MULTI-OP") ? "Multi-Op."
                                                              : "Single-Op.";
            ReadCabrillo(text, collect);
        }
        UpperCaseSjis(e.Call);
        e.Continent = ContinentOfCall(e.Call);
        // Added before the records are taken, so the reader's own problems come first in the
        // limited list.
        NoteProblems(e, collect);
        for (auto& [rec, place] : collect.Records)
            TakeRecord(e, rec, true, place, options);
    } else {
        // A log sheet: band headings "[CALL.80]---" and the QSO lines under them.
        e.Format = EntryFormat::LogSheet;
        SummaryFacts facts;
        if (!summaryPath.empty()) {
            std::string summary, why;
            int64_t ignored = 0;
            // A summary sheet that cannot be read is treated as if there were none: its reason is
            // dropped, SummaryPath stays empty and the call comes from the headings.
            if (ReadWhole(summaryPath, summary, ignored, why, lang)) {
                facts = ReadSummaryText(summary);
                e.SummaryPath = summaryPath;
            }
        }
        bool headings = false, inBand = false;
        // Records are gathered first and classified after the loop, because the entry's call,
        // continent and year are settled only when the sheet and its summary have been read.
        std::vector<std::pair<QSOREC, uint32_t>> records;
        ForEachLine(text, [&](std::string_view line, uint32_t number) {
            if (line.empty())
                return true;
            if (const std::string_view call = HeadingCall(line); !call.empty()) {
                // Only the first heading names the station; later ones just begin another band.
                if (!headings)
                    e.Call = std::string(call);
                headings = inBand = true;
                return true;
            }
            QSOREC rec;
            // A line above the first heading is noted as a problem even if it has the form of a
            // QSO.
            if (inBand && ParseSheetLine(line, facts.Year, rec)) {
                records.emplace_back(rec, number);
            } else {
                ++e.ProblemCount;
                if (e.Problems.size() < CLogImport::ProblemLines)
                    e.Problems.push_back(CheckText(lang, "Line ", "行 ") + std::to_string(number) +
                                         CheckText(lang, ": not a log sheet line: ",
                                                   ": ログシートの行ではありません: ") +
                                         ShownPiece(line));
            }
            return true;
        });
        // A text without any band heading is not taken for a log sheet, so other text files in a
        // folder end up among the files left out.
        if (!headings) {
            result.Left.Reason = CheckText(lang, "not an entry: a layout the check does not know",
                                           "エントリーではありません: 知らない形式です");
            return result;
        }
        // The summary sheet's call takes precedence over the heading's. It must be settled before
        // TakeRecord, which drops QSOs with the station's own call.
        if (!facts.Call.empty())
            e.Call = facts.Call;
        UpperCaseSjis(e.Call);
        e.Continent = facts.Continent.empty() ? ContinentOfCall(e.Call) : facts.Continent;
        e.Class = facts.Class.empty() ? std::string("Single-Op.") : facts.Class;
        e.Age = facts.Age;
        e.Year = facts.Year;
        // Without a year the dates are incomplete, so the records wait in Pending until ReadFiles
        // has found the contest's year from the other entries.
        if (e.Year == 0) {
            result.Pending = std::move(records);
        } else {
            for (auto& [rec, place] : records)
                TakeRecord(e, rec, false, place, options);
        }
    }
    if (e.Call.empty()) {
        result.Left.Reason = CheckText(lang, "no station callsign", "局のコールサインがありません");
        return result;
    }
    // Waiting records are enough to pass here. ReadFiles tests again once they have been taken,
    // since they may all be refused.
    if (e.Qsos.empty() && result.Pending.empty()) {
        result.Left.Reason = CheckText(lang, "no contest QSO", "コンテストQSOがありません");
        return result;
    }
    result.Entry = std::move(e);
    return result;
}

// The year of an entry's first QSO (UTC).
int YearOfQsos(const std::vector<CCheckQso>& qsos) {
    if (qsos.empty())
        return 0;
    using namespace std::chrono;
    // A day has 1440 minutes, so the quotient is the number of days since 1970: 28401120 / 1440 =
    // 19723, which is 2024-01-01. ReadFiles calls this before sorting, so front is the first QSO
    // kept in file order.
    const year_month_day date{sys_days(days(qsos.front().Minute / 1440))};
    return int(date.year());
}

void SortByTime(CCheckEntry& e) {
    // A stable sort, because times have only minute precision: QSOs of the same minute keep the
    // order of the file.
    std::stable_sort(e.Qsos.begin(), e.Qsos.end(),
                     [](const CCheckQso& a, const CCheckQso& b) { return a.Minute < b.Minute; });
}

} // namespace

// Turns the paths into a list of (entry, summary) pairs without opening the entries, then hands
// the list to ReadFiles. Paths that yield nothing to read go to LeftOut with a reason. File system
// calls here use the error code forms where they have one, so a missing or locked folder is
// reported and the other paths go on.
void CContestCheck::Read(const std::vector<std::string>& paths, const std::string& skip) {
    namespace fs = std::filesystem;
    const int lang = Options.Language;
    std::vector<std::pair<std::string, std::string>> files; // entry, summary beside it
    std::error_code ec;
    // The weakly canonical form also works for an output folder that does not exist yet.
    const fs::path skipPath =
        skip.empty() ? fs::path() : fs::weakly_canonical(FileSystemPath(skip), ec);
    auto exists = [&](const std::string& name) { return fs::exists(FileSystemPath(name), ec); };
    // named tells a path given directly from one found in a folder. A summary sheet given directly
    // brings in its log sheet; one found in a folder adds nothing, since the log sheet is listed
    // there itself.
    auto addFile = [&](const std::string& file, bool named) {
        const std::string ext = LowerExtension(file);
        if (ext == "sum") {
            // A summary sheet goes with the log sheet beside it.
            const std::string base = file.substr(0, file.size() - 3);
            if (!exists(base + "txt") && !exists(base + "TXT"))
                LeftOut.push_back({file, CheckText(lang, "a summary sheet without its log sheet",
                                                   "ログシートのないサマリーシート")});
            else if (named)
                files.emplace_back(exists(base + "txt") ? base + "txt" : base + "TXT", file);
            return;
        }
        std::string summary;
        if (ext == "txt") {
            // Cutting three characters leaves the dot, so "CALL.txt" gives "CALL." and then
            // "CALL.sum". Both spellings are tried for file systems that tell case apart.
            const std::string base = file.substr(0, file.size() - 3);
            if (exists(base + "sum"))
                summary = base + "sum";
            else if (exists(base + "SUM"))
                summary = base + "SUM";
        }
        // Other extensions are accepted as well; the content decides in ReadOne.
        files.emplace_back(file, summary);
    };
    for (const std::string& path : paths) {
        const fs::file_status st = fs::status(FileSystemPath(path), ec);
        if (fs::is_directory(st)) {
            std::vector<std::string> names;
            for (fs::directory_iterator it(FileSystemPath(path), ec), end; !ec && it != end;
                 it.increment(ec)) {
                // Kept apart from ec, which the loop tests: one file whose type cannot be read is
                // passed over and does not end the listing.
                std::error_code typeError;
                if (it->is_regular_file(typeError))
                    names.push_back(CorePath(it->path()));
            }
            // If the listing breaks off, the names found so far are dropped and the whole folder
            // is reported, so it is not checked in part.
            if (ec) {
                LeftOut.push_back({path, CheckText(lang, "the folder cannot be read: ",
                                                   "フォルダを読み込めません: ") +
                                             ec.message()});
                ec.clear();
                continue;
            }
            // In the output folder, the files an earlier check wrote there are
            // no entries.
            std::set<std::string> written;
            // Applies only when the folder listed is the output folder itself. The manifest is
            // skipped along with the names it lists, one to a line; if it does not exist, no
            // further names are added.
            if (!skipPath.empty() && fs::weakly_canonical(FileSystemPath(path), ec) == skipPath) {
                written.insert(CheckManifestName);
                std::ifstream list(skipPath / CheckManifestName);
                for (std::string name; std::getline(list, name);)
                    written.insert(name);
            }
            // Directory order is unspecified; sorting makes the order of reports the same from run
            // to run.
            std::sort(names.begin(), names.end());
            for (const std::string& name : names)
                if (!written.count(CorePath(FileSystemPath(name).filename())))
                    addFile(name, false);
        } else if (fs::exists(st)) {
            addFile(path, true);
        } else {
            LeftOut.push_back({path, CheckText(lang, "does not exist", "存在しません")});
        }
    }
    // A file named twice (a file and its folder) is read once.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                files.end());
    ReadFiles(files);
}

void CContestCheck::ReadFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    // One slot per file: each task writes only its own, so no lock is needed and the results keep
    // the order of files however the threads run.
    std::vector<ReadResult> results(files.size());
    std::atomic<size_t> done{0};
    ParallelFor(files.size(), Options.Threads, [&](size_t i) {
        // A cancelled task leaves its slot as it was, with neither entry nor reason, and the loop
        // below passes over it silently.
        if (Cancel)
            return;
        results[i] = ReadOne(files[i].first, files[i].second, Options);
        Step(++done, files.size());
    });
    // The contest's year, for a log sheet that came without its summary sheet.
    std::map<int, size_t> years;
    // Entries whose records carry a full date get their year from the QSOs. Sheets with waiting
    // records stay at 0 and so have no vote in the count that follows.
    for (ReadResult& r : results)
        if (r.Entry && r.Entry->Year == 0 && r.Pending.empty())
            r.Entry->Year = YearOfQsos(r.Entry->Qsos);
    for (const ReadResult& r : results)
        if (r.Entry && r.Entry->Year != 0)
            ++years[r.Entry->Year];
    Year = 0;
    size_t most = 0;
    // The map runs from the earliest year and a later one must have more entries to win, so a tie
    // goes to the earlier: two entries each for 2023 and 2024 give 2023.
    for (const auto& [year, n] : years)
        if (n > most) {
            most = n;
            Year = year;
        }
    // When no entry gives a year, the period's start does. It is held as the digits yyyymmddhhmm,
    // so 202403010000 / 100000000 = 2024.
    if (Year == 0 && Options.PeriodStart != 0)
        Year = int(Options.PeriodStart / 100000000);
    for (ReadResult& r : results) {
        if (!r.Entry) {
            if (!r.Left.Reason.empty())
                LeftOut.push_back(std::move(r.Left));
            continue;
        }
        CCheckEntry& e = *r.Entry;
        // Now that the year is known, the waiting records are completed and classified. The year
        // must be set before TakeRecord, which works out the moment from it.
        if (!r.Pending.empty()) {
            e.Year = Year;
            for (auto& [rec, place] : r.Pending) {
                // Falls back to 2000 if the year is unknown or does not fit two digits, by the
                // same range as in ParseSheetLine.
                const int y = Year >= 1950 && Year <= 2049 ? Year : 2000;
                rec.setYear(uint8_t(y % 100));
                TakeRecord(e, rec, false, place, Options);
            }
            if (e.Qsos.empty()) {
                LeftOut.push_back({e.Path, CheckText(Options.Language, "no contest QSO",
                                                     "コンテストQSOがありません")});
                continue;
            }
        }
        // Done after the last TakeRecord for the entry, which appends in file order.
        SortByTime(e);
        Entries.push_back(std::move(e));
    }
    // Runs last because it needs the complete list: positions in Entries are final only after it.
    DropResubmissions();
}

void CContestCheck::DropResubmissions() {
    // Two entries of one call: the later file counts (by its time, then by
    // its name), the other is named.
    std::map<std::string, size_t> byCall;
    std::vector<bool> keep(Entries.size(), true);
    for (size_t i = 0; i < Entries.size(); ++i) {
        // emplace leaves an existing number in place, so it points to the entry held so far for
        // this call. fresh means there is no rival yet.
        auto [it, fresh] = byCall.emplace(Entries[i].Call, i);
        if (fresh)
            continue;
        size_t& held = it->second;
        const CCheckEntry& a = Entries[held];
        const CCheckEntry& b = Entries[i];
        // With equal times the greater path wins, so the choice does not depend on the order of
        // reading.
        const bool later = b.FileTime != a.FileTime ? b.FileTime > a.FileTime : b.Path > a.Path;
        const size_t counted = later ? i : held, replaced = later ? held : i;
        Resubmissions.push_back({b.Call, Entries[counted].Path, Entries[replaced].Path});
        keep[replaced] = false;
        // held refers into the map, so the next entry of this call is compared with the current
        // winner. For times 1, 3, 2 the first file loses to the second, then the third loses to it
        // too, giving two resubmissions.
        held = counted;
    }
    // Closes the gaps in place: out is at most i, so the kept entries move forward and keep their
    // order.
    size_t out = 0;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (keep[i]) {
            // Skips moving an entry onto itself, which could leave its strings and vectors empty.
            if (out != i)
                Entries[out] = std::move(Entries[i]);
            ++out;
        }
    Entries.resize(out);
}
