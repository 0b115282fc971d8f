// SPDX-License-Identifier: GPL-3.0-or-later
// Logs from other loggers: what the ADIF and Cabrillo readers share (kinds,
// bands, modes, dates, problems) and the converter into a log data file.
#include "formats/ImportLog.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileOps.h"
#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "formats/Formats.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"

bool StartsIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && SameIgnoringAsciiCase(text.substr(0, word.size()), word);
}

namespace {

struct BandRow {
    int Code;
    std::string_view Adif; // of a literal: its data() ends with a zero byte
    double LowKhz, HighKhz;
};

// The bands a log data file names that ADIF names too, with ADIF's limits.
// Code 3 (3.8 MHz) lies inside 80 m and code 18 (10.4 GHz) inside 3 cm: a
// QSO from another logger gets the lower code of the two.
using namespace std::string_view_literals;
constexpr BandRow Bands[] = {
    {1, "160m"sv, 1800, 2000},
    {2, "80m"sv, 3500, 4000},
    {4, "40m"sv, 7000, 7300},
    {5, "30m"sv, 10100, 10150},
    {6, "20m"sv, 14000, 14350},
    {7, "17m"sv, 18068, 18168},
    {8, "15m"sv, 21000, 21450},
    {9, "12m"sv, 24890, 24990},
    {10, "10m"sv, 28000, 29700},
    {11, "6m"sv, 50000, 54000},
    {12, "2m"sv, 144000, 148000},
    {25, "1.25m"sv, 222000, 225000},
    {13, "70cm"sv, 420000, 450000},
    {14, "23cm"sv, 1240000, 1300000},
    {15, "13cm"sv, 2300000, 2450000},
    {16, "6cm"sv, 5650000, 5925000},
    {17, "3cm"sv, 10000000, 10500000},
    {19, "1.25cm"sv, 24000000, 24250000},
    {20, "6mm"sv, 47000000, 47200000},
    {21, "4mm"sv, 75500000, 81000000},
    {22, "2mm"sv, 134000000, 149000000},
    {23, "1mm"sv, 241000000, 250000000},
};

// The bands ADIF names that a log data file has no code for, with ADIF's
// limits: a QSO on one is reported as what it is.
struct NoCodeRow {
    std::string_view Adif;
    double LowKhz, HighKhz;
};
constexpr NoCodeRow NoCodeBands[] = {
    {"2190m"sv, 135.7, 137.8},
    {"630m"sv, 472, 479},
    {"560m"sv, 501, 504},
    {"60m"sv, 5060, 5450},
    {"8m"sv, 40000, 45000},
    {"5m"sv, 54000.001, 69900},
    {"4m"sv, 70000, 71000},
    {"33cm"sv, 902000, 928000},
    {"9cm"sv, 3300000, 3500000},
    {"2.5mm"sv, 119980000, 123000000},
    {"submm"sv, 300000000, 7500000000},
};

// Cabrillo's band designators above 30 MHz.
struct DesignatorRow {
    const char* Name;
    int Code;
};
constexpr DesignatorRow Designators[] = {
    {"50", 11},  {"144", 12}, {"222", 25}, {"432", 13}, {"1.2G", 14}, {"2.3G", 15}, {"5.7G", 16},
    {"10G", 17}, {"24G", 19}, {"47G", 20}, {"75G", 21}, {"134G", 22}, {"241G", 23},
};

// The ADIF name of a band without a code that holds khz, or of the name
// band (any letter case); empty when it is none of them.
std::string_view NoCodeBand(std::string_view band, double khz) {
    for (const NoCodeRow& row : NoCodeBands)
        if (band.empty() ? khz >= row.LowKhz && khz <= row.HighKhz
                         : SameIgnoringAsciiCase(band, row.Adif))
            return row.Adif;
    return std::string_view();
}

// A mode name another logger may write: letters, digits and a few signs.
bool IsModeName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '/' || c == '+' ||
                        c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

unsigned Digits(std::string_view text) {
    unsigned v = 0;
    for (char c : text)
        v = v * 10 + unsigned(c - '0');
    return v;
}

bool IsLeap(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned MonthDays(unsigned month, unsigned year) {
    static constexpr unsigned Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Days[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
}

std::string Say(const char* english, const char* japanese) {
    return Language != 0 ? english : japanese;
}

std::string Quoted(std::string_view text) {
    // Built by appending: GCC 12 warns (wrongly) of an overlapping copy in
    // "'" + a temporary string.
    std::string quoted = "'";
    quoted += ShownPiece(text);
    quoted += '\'';
    return quoted;
}

} // namespace

std::string ShownPiece(std::string_view piece) {
    constexpr size_t Longest = 40;
    std::string shown;
    for (char c : piece.substr(0, Longest)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (u < ' ' || u == 0x7f) {
            static constexpr char Hex[] = "0123456789abcdef";
            shown += "\\x";
            shown += Hex[u >> 4];
            shown += Hex[u & 15];
        } else
            shown += c;
    }
    if (piece.size() > Longest)
        shown += "...";
    return shown;
}

bool ParseDecimal(std::string_view text, int shift, double& value, uint64_t& whole) {
    // The digits before the point and after it, moved by shift: the whole
    // part and the first digit after it decide the rounding, the rest only
    // the double.
    if (text.empty() || text == ".")
        return false;
    uint64_t units = 0;
    double v = 0, scale = 0;
    int after = -1; // digits read after the point; -1 before it
    bool up = false;
    for (char c : text) {
        if (c == '.') {
            if (after >= 0)
                return false;
            after = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        const unsigned d = unsigned(c - '0');
        if (after < 0) {
            v = v * 10 + d;
        } else {
            ++after;
            v += d * (scale = (scale == 0 ? 0.1 : scale / 10));
        }
        const int place = after < 0 ? 0 : after; // digits after the point so far
        if (place <= shift) {
            if (units < (uint64_t(1) << 56))
                units = units * 10 + d;
        } else if (place == shift + 1) {
            up = d >= 5;
        }
    }
    // Digits the text did not give up to the shift are zeros.
    for (int place = after < 0 ? 0 : after; place < shift; ++place)
        if (units < (uint64_t(1) << 56))
            units *= 10;
    for (int i = 0; i < shift; ++i)
        v *= 10;
    value = v;
    whole = units + (up ? 1 : 0);
    return true;
}

std::string StoredModeName(std::string_view name) {
    std::string stored(name.substr(0, size_t(UserModeNameSize)));
    for (char& c : stored)
        c = AsciiUpper(c);
    return stored;
}

LogFileKind DetectLogKind(std::string_view start) {
    if (start.empty())
        return LogFileKind::Empty;
    if (start.size() >= size_t(LogMagicSize) &&
        std::memcmp(start.data(), LogMagic, LogMagicSize) == 0)
        return LogFileKind::LogData;
    // A format whose mark stands at the file's start is asked first.
    for (const bool atStart : {true, false})
        for (const FOREIGNFORMAT& format : ForeignFormats())
            if (format.MarkAtStart == atStart && format.Detect(start))
                return format.Kind;
    return LogFileKind::LogData;
}

LogFileKind DetectLogFileKind(const char* path) {
    // Never waits: a FIFO or a device is left to the log data file's open,
    // which refuses it with its message.
    const int fd = OpenRegularFile(path, false).Fd;
    if (fd < 0)
        return LogFileKind::LogData;
    std::string start(65536, '\0');
    ssize_t n = ::read(fd, start.data(), start.size());
    struct stat st;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (n < 0 || !regular)
        return LogFileKind::LogData;
    start.resize(size_t(n));
    return DetectLogKind(start);
}

void CLogImport::Problem(const std::string& where, const std::string& what) {
    ++ProblemCount;
    if (Problems.size() < ProblemLines)
        Problems.push_back(where + ": " + what);
}

void CLogImport::Problem(const ProblemPlace& where, const std::string& what) {
    if (Problems.size() < ProblemLines)
        Problem(where.Text(), what);
    else
        ++ProblemCount;
}

bool CLogImport::ModeCode(std::string_view name, uint8_t& code) {
    for (int c = 1; c < FirstUserMode; ++c)
        if (SameIgnoringAsciiCase(name, ModeName(Head, c))) {
            code = uint8_t(c);
            return true;
        }
    if (name.empty() || name.size() > size_t(UserModeNameSize))
        return false;
    std::string upper(name);
    for (char& ch : upper)
        ch = AsciiUpper(ch);
    for (int k = 0; k < UserModeCount; ++k) {
        std::string_view have = Head.modeName(k);
        if (have.empty()) {
            Head.setModeName(k, upper);
            code = uint8_t(FirstUserMode + k);
            return true;
        }
        if (have == upper) {
            code = uint8_t(FirstUserMode + k);
            return true;
        }
    }
    return false;
}

std::vector<std::string> CLogImport::ProblemTexts() const {
    std::vector<std::string> lines = Problems;
    if (ProblemCount > Problems.size())
        lines.push_back("Too many Warnings");
    return lines;
}

int BandFromKhz(double khz) {
    for (const BandRow& row : Bands)
        if (khz >= row.LowKhz && khz <= row.HighKhz)
            return row.Code;
    return 0;
}

int BandFromAdif(std::string_view band) {
    // Files mostly write the names as ADIF spells them: the bytes as they
    // stand are compared first.
    for (const BandRow& row : Bands)
        if (band == row.Adif)
            return row.Code;
    for (const BandRow& row : Bands)
        if (SameIgnoringAsciiCase(band, row.Adif))
            return row.Code;
    return 0;
}

const char* AdifBandName(int code) {
    if (code == 3)
        return "80m";
    if (code == 18)
        return "3cm";
    for (const BandRow& row : Bands)
        if (row.Code == code)
            return row.Adif.data();
    return "";
}

void BandRangeKhz(int code, double& low, double& high) {
    low = high = 0;
    for (const BandRow& row : Bands)
        if (row.Code == code) {
            low = row.LowKhz;
            high = row.HighKhz;
            return;
        }
}

namespace {

// The record of q; report(what) reports a problem of the QSO at its place.
template <class Report>
bool BuildRecord(const ForeignQso& q, const Report& report, CLogImport& into, QSOREC& record) {
    record = QSOREC();

    // The moment, UTC in the file, Japan time in the record.
    if (q.Date.empty() || q.Time.empty()) {
        report(Say("no date or time", "日付または時刻がありません"));
        return false;
    }
    bool possible = q.Date.size() == 8 && AllDigits(q.Date) &&
                    (q.Time.size() == 4 || q.Time.size() == 6) && AllDigits(q.Time);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (possible) {
        year = Digits(q.Date.substr(0, 4));
        month = Digits(q.Date.substr(4, 2));
        day = Digits(q.Date.substr(6, 2));
        hour = Digits(q.Time.substr(0, 2));
        minute = Digits(q.Time.substr(2, 2));
        second = q.Time.size() == 6 ? Digits(q.Time.substr(4, 2)) : 0;
        possible = month >= 1 && month <= 12 && day >= 1 && day <= MonthDays(month, year) &&
                   hour < 24 && minute < 60 && second < 60;
    }
    if (possible) {
        hour += 9;
        if (hour >= 24) {
            hour -= 24;
            if (++day > MonthDays(month, year)) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
        }
        // The record's two-digit year stands for 1950 to 2049.
        possible = year >= 1950 && year <= 2049;
    }
    if (!possible) {
        report(Say("impossible date or time ", "日付または時刻が正しくありません ") +
               Quoted(std::string(q.Date) + " " + std::string(q.Time)));
        return false;
    }
    record.setYear(uint8_t(year % 100));
    record.setDate(uint16_t(month * 100 + day));
    // Two-second units: an odd second is taken as the second before it.
    record.setTime(uint16_t(hour * 1800 + minute * 30 + second / 2));

    // The band: the band field first, else the frequency.
    auto noCode = [&](std::string_view name) {
        report(Quoted(name) + Say(" has no band code in the log data file",
                                  " にはログデータファイルのバンドコードがありません"));
        return false;
    };
    int band = 0;
    if (!q.Band.empty()) {
        band = BandFromAdif(q.Band);
        if (band == 0) {
            if (std::string_view name = NoCodeBand(q.Band, 0); !name.empty())
                return noCode(name);
            report(Say("unknown band ", "不明なバンド ") + Quoted(q.Band));
            return false;
        }
    } else if (!q.CabrilloBand.empty()) {
        for (const DesignatorRow& row : Designators)
            if (SameIgnoringAsciiCase(q.CabrilloBand, row.Name))
                band = row.Code;
        if (band == 0) {
            report(Say("unknown band ", "不明なバンド ") + Quoted(q.CabrilloBand));
            return false;
        }
    } else if (q.FreqGiven) {
        band = q.FreqKhz >= 0 ? BandFromKhz(q.FreqKhz) : 0;
        if (band == 0) {
            if (std::string_view name = q.FreqKhz >= 0 ? NoCodeBand({}, q.FreqKhz) : "";
                !name.empty())
                return noCode(name);
            report(Say("unknown band", "不明なバンド") +
                   Say(" (frequency outside every band)", " (どのバンドにも入らない周波数)"));
            return false;
        }
    }
    record.setBand(uint8_t(band));
    // The frequency in whole kHz (halves up), when the file gives one inside
    // the QSO's band and it fits the field.
    if (band != 0 && q.FreqKhz >= 0) {
        double low, high;
        BandRangeKhz(band, low, high);
        if (q.FreqKhz >= low && q.FreqKhz <= high && q.WholeKhz <= 65535)
            record.setFreq(uint16_t(q.WholeKhz));
    }

    // The mode; a file names the same few modes again and again.
    if (!q.Mode.empty() && q.Mode == into.LastModeName && q.CabrilloMode == into.LastModeCabrillo) {
        record.setMode(into.LastModeCode);
    } else if (!q.Mode.empty()) {
        std::string_view mode = q.Mode;
        bool known = false;
        if (q.CabrilloMode) {
            // Cabrillo's RY is RTTY; CW and FM are modes of their own name;
            // PH and DG are kept under their own names.
            if (SameIgnoringAsciiCase(mode, "RY"))
                mode = "RTTY";
            for (const char* name : {"RTTY", "CW", "FM", "PH", "DG"})
                known = known || SameIgnoringAsciiCase(mode, name);
        } else {
            // Any mode name: online logbooks write their own (DATA) besides
            // those of ADIF.
            known = IsModeName(mode);
        }
        if (!known) {
            report(Say("unknown mode ", "不明なモード ") + Quoted(q.Mode));
            return false;
        }
        uint8_t code = 0;
        // A fixed name as it stands, else the name a user mode keeps.
        if (!into.ModeCode(mode, code) && !into.ModeCode(StoredModeName(mode), code)) {
            report(Say("mode ", "モード ") + Quoted(q.Mode) +
                   Say(" cannot be kept in a log data file (32 other modes already)",
                       " はログデータファイルに保存できません (他のモードが既に32個あります)"));
            return false;
        }
        record.setMode(code);
        into.LastModeName = std::string(q.Mode);
        into.LastModeCabrillo = q.CabrilloMode;
        into.LastModeCode = code;
    }

    // A callsign means the same in any letter case: stored in capitals, as
    // the logging program stores it. A zero byte would cut it short.
    if (q.Call.find('\0') != std::string_view::npos) {
        report(Say("callsign holds a zero byte ", "コールサインにゼロバイトがあります ") +
               Quoted(q.Call));
        return false;
    }
    // Texts, whole or not at all.
    auto fits = [&](std::string_view text, int size, const char* en, const char* ja) {
        if (text.size() < size_t(size))
            return true;
        report(Say(en, ja) + Quoted(text));
        return false;
    };
    if (!fits(q.Call, QSOREC::CallSize, "callsign longer than 16 characters ",
              "16文字を超えるコールサイン ") ||
        !fits(q.Sent, QSOREC::SentSize, "sent report longer than 20 characters ",
              "20文字を超える送信レポート ") ||
        !fits(q.Rcvd, QSOREC::RcvdSize, "received report longer than 20 characters ",
              "20文字を超える受信レポート ") ||
        !fits(q.Continent, QSOREC::Opt2Size, "continent longer than 8 characters ",
              "8文字を超える大陸 "))
        return false;
    // (A double-byte character's second byte is no letter to change.)
    char call[QSOREC::CallSize + 1] = {};
    if (!q.Call.empty())
        std::memcpy(call, q.Call.data(), q.Call.size());
    UpperCaseSjis(call);
    record.setCall(std::string_view(call, q.Call.size()));
    record.setSent(q.Sent);
    record.setRcvd(q.Rcvd);
    // A continent in the file wins; without one, the prefix table's.
    if (!q.Continent.empty())
        record.setOPT2(q.Continent);
    else if (into.Continents) {
        const std::string continent = into.Continents(record.call());
        if (continent.size() < size_t(QSOREC::Opt2Size))
            record.setOPT2(continent);
    }
    // A multiplier this program wrote (never a mark such as *DUP*) is the
    // entity designator of the record, as the log holds one.
    if (!q.Mult.empty() && q.Mult[0] != '*' && q.Mult.size() < size_t(QSOREC::Opt1Size))
        record.setOPT1(q.Mult);
    return true;
}

} // namespace

bool BuildQsoRecord(const ForeignQso& q, const std::string& where, CLogImport& into,
                    QSOREC& record) {
    return BuildRecord(
        q, [&](const std::string& what) { into.Problem(where, what); }, into, record);
}

bool BuildQsoRecord(const ForeignQso& q, const ProblemPlace& where, CLogImport& into,
                    QSOREC& record) {
    return BuildRecord(
        q, [&](const std::string& what) { into.Problem(where, what); }, into, record);
}

namespace {

// Puts the QSOs into a log data file in the order they come. The file is
// opened as our own scratch file, so a last QSO at 00:00:00 Japan time (a
// time of 0) is kept at the close like any other.
class CFileImport : public CLogImport {
  public:
    explicit CFileImport(CLogFile& out) : Out(out) {}
    bool Put(const QSOREC& record) override {
        if (!Out.WriteRecord(Count, record)) {
            Stopped = true;
            return false;
        }
        ++Count;
        ++Qsos;
        return true;
    }
    int32_t Count = 0;

  private:
    CLogFile& Out;
};

// The bytes of a file, mapped while the object lives.
class CMappedFile {
  public:
    ~CMappedFile() { UnmapFile(Data, Size); }
    bool Map(const char* path) {
        const int fd = OpenRegularFile(path, false).Fd;
        if (fd < 0)
            return false;
        Path = path;
        GetFileState(path, State);
        struct stat st;
        bool ok = ::fstat(fd, &st) == 0;
        if (ok && st.st_size > 0) {
            Size = size_t(st.st_size);
            Data = MapFile(fd, Size);
            ok = Data != nullptr;
        }
        ::close(fd);
        return ok;
    }
    std::string_view Text() const {
        return Data ? std::string_view(static_cast<const char*>(Data), Size) : std::string_view();
    }
    // The file was cut short under the mapping, or written (or replaced)
    // since it was mapped: what was read of it may be no state it ever had.
    bool Changed() const {
        FileState now;
        return MappedFileChanged(Data) || !GetFileState(Path.c_str(), now) || !(now == State);
    }

  private:
    const void* Data = nullptr;
    size_t Size = 0;
    std::string Path;
    FileState State;
};

std::string TempNameBeside(const std::string& target) {
    for (unsigned n = 0;; ++n) {
        std::string name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(n);
        if (EntryTypeOf(name.c_str()) == EntryType::Missing)
            return name;
    }
}

// The user mode names into the header of a closed file, and the file on the
// disk before it is renamed into place.
bool FinishFile(const std::string& path, const LOGHEAD& head, bool durable) {
    IFileOps& ops = FileOps();
    const FileHandle handle = ops.OpenFile(path.c_str(), FileAccess::ReadWriteNoFollow);
    if (handle == NoFile)
        return false;
    // Made as a file of our own (for its owner alone); the log it becomes
    // gets the permission a new file of the user gets.
    SetNewFileMode(handle);
    const size_t length = size_t(UserModeCount * UserModeNameSize);
    bool ok = ops.WriteAt(handle, &head.raw[LOGHEAD::ModeNamesAt], length, LOGHEAD::ModeNamesAt) ==
                  int64_t(length) &&
              (!durable || ops.Flush(handle));
    int saved = errno;
    ok = ops.CloseFile(handle) && ok;
    if (!ok)
        errno = saved;
    return ok;
}

void SyncFolderOf(const std::string& path) {
    FileOps().FlushFolder(path.c_str());
}

bool MapSource(const char* source, CMappedFile& file, IMessagePresenter* presenter) {
    if (file.Map(source))
        return true;
    ErrorBoxTo(presenter, "Cannot open '%s'.", source);
    return false;
}

// Maps the ADIF or Cabrillo log at source and checks that the converted log
// can be put at target; false after the message when either cannot be.
bool OpenConversion(const char* source, const std::string& target, CMappedFile& file,
                    IMessagePresenter* presenter) {
    if (!MapSource(source, file, presenter))
        return false;
    // A log data file with the read-only attribute is not replaced.
    if (IsReadOnlyFile(target.c_str())) {
        errno = EACCES;
        ReportUpdateFailureTo(presenter, target.c_str());
        return false;
    }
    // The new file is made in the target's folder: say so when it cannot be.
    const size_t slash = LastPathSeparator(target);
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    if (!IsWritableFolder(folder.c_str())) {
        errno = EACCES;
        ReportUpdateFailureTo(presenter, target.c_str());
        return false;
    }
    return true;
}

// Reads the mapped log into import and its counts and problems into result;
// false when a QSO could not be put.
bool ReadConversion(const char* source, LogFileKind kind, const CMappedFile& file,
                    CLogImport& import, ImportResult& result, IMessagePresenter* presenter) {
    const FOREIGNFORMAT* format = FindForeignFormat(kind);
    if (format)
        format->Read(file.Text(), import, true);
    result.Qsos = import.Qsos;
    result.ProblemCount = import.ProblemCount;
    result.Problems = import.ProblemTexts();
    if (file.Changed()) {
        if (Language != 0)
            ErrorBoxTo(presenter,
                       "'%s' changed while it was read (it was cut short or written by another "
                       "program). Nothing of it was used; read it again once it is complete.",
                       source);
        else
            ErrorBoxTo(presenter,
                       "'%s' は読み込み中に変更されました (短くされたか, 別のプログラムが書き込み"
                       "ました). 何も使っていません. 完成してから読み込み直して下さい.",
                       source);
        return false;
    }
    return !import.Stopped;
}

// The message of a log that holds no QSO at all, after its problems.
void ReportNoQsos(const char* source, const ImportResult& result, IMessagePresenter* presenter) {
    ShowImportProblems(source, result, presenter);
    if (Language != 0)
        ErrorBoxTo(presenter, "'%s' holds no QSO that can be read.", source);
    else
        ErrorBoxTo(presenter, "'%s'には読み込めるQSOがありません.", source);
}

} // namespace

bool ConvertLog(const char* source, LogFileKind kind, const std::string& target,
                ImportResult& result, bool durable,
                std::string (*continents)(std::string_view call), IMessagePresenter* presenter) {
    result = ImportResult();
    CMappedFile file;
    if (!OpenConversion(source, target, file, presenter))
        return false;
    const std::string temp = TempNameBeside(target);
    CLogFile out(presenter);
    // The folder the log data file reader noted is the one of the new file.
    if (!out.OpenNew(temp.c_str()))
        return false;
    CFileImport import(out);
    import.Continents = continents;
    bool ok = ReadConversion(source, kind, file, import, result, presenter);
    ok = out.Close() && ok;
    if (ok && import.Qsos == 0) {
        FileOps().DeleteFile(temp.c_str());
        ReportNoQsos(source, result, presenter);
        return false;
    }
    if (ok && !FinishFile(temp, import.Head, durable)) {
        ReportUpdateFailureTo(presenter, temp.c_str());
        ok = false;
    }
    if (ok && !RenameReplacing(temp.c_str(), target.c_str())) {
        ReportUpdateFailureTo(presenter, target.c_str());
        ok = false;
    }
    if (!ok) {
        FileOps().DeleteFile(temp.c_str());
        return false;
    }
    if (durable)
        SyncFolderOf(target);
    return true;
}

bool ReadLogFile(const char* source, LogFileKind kind, CLogImport& into, ImportResult& result,
                 IMessagePresenter* presenter) {
    result = ImportResult();
    CMappedFile file;
    if (!MapSource(source, file, presenter))
        return false;
    if (!ReadConversion(source, kind, file, into, result, presenter))
        return false;
    if (into.Qsos == 0) {
        ReportNoQsos(source, result, presenter);
        return false;
    }
    return true;
}

void ShowImportProblems(const char* source, const ImportResult& result,
                        IMessagePresenter* presenter) {
    if (result.ProblemCount == 0)
        return;
    // A box holds about 1000 bytes: as many lines as fit, then how many more.
    std::string list;
    size_t shown = 0;
    for (const std::string& line : result.Problems) {
        if (list.size() + line.size() > 640)
            break;
        list += line + "\r\n";
        ++shown;
    }
    const unsigned long long more = result.ProblemCount - shown;
    if (Language != 0) {
        if (more != 0)
            list += "(and " + std::to_string(more) + " more)\r\n";
        WarningBoxTo(presenter, "%llu piece(s) of '%s' could not be read and were skipped:\r\n%s",
                     (unsigned long long)result.ProblemCount, source, list.c_str());
    } else {
        if (more != 0)
            list += "(他に" + std::to_string(more) + "件)\r\n";
        WarningBoxTo(presenter, "'%s'の%llu箇所を読み込めなかったため読み飛ばしました:\r\n%s",
                     source, (unsigned long long)result.ProblemCount, list.c_str());
    }
}
