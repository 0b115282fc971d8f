// SPDX-License-Identifier: GPL-3.0-or-later
// make-contest: a whole simulated BELKO RTTY Contest for the log check's tests
// and benchmarks: N stations (in Japan and abroad), the true QSOs between
// them over the contest period, each logged by both sides with each
// station's clock a little off (a few far off), then known errors put into
// the logs at given rates. Each entry is written as a log sheet with its
// summary sheet, a Cabrillo log, an ADIF file or a log data file; the truth
// (every logged QSO of every entry with the verdict the check must give it)
// goes into truth.txt beside the entries.
//
// The truth follows from what was done to each QSO, not from matching the
// logs: an error is put on at most one QSO of a pair of stations, and no two
// stations' calls are one character apart unless made so on purpose (the
// "twins" that a bust into a call that sent an entry needs), so that every
// error has the one effect the rules give it.
//
// Everything follows from the seed: the same options give the same files.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/Check.h"
#include "formats/AdifWriter.h"
#include "formats/CabrilloWriter.h"
#include "logdata/Country.h"
#include "logdata/LogFormat.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"

namespace {

// Builds a contest in memory, spoils parts of it and writes out both the logs and the expected
// verdicts. Stations are drawn first, then true QSOs between pairs of them; each QSO becomes two
// logged sides, and at most one kind of error is tried on it, which sets the verdicts at the same
// moment. Sides owned by stations without an entry are then dropped, and verdicts still empty are
// settled by counting in how many entries a call appears. One random generator is passed through
// the whole run, so adding, removing or moving a draw changes what follows it for the same seed.
// Stations are referred to by their index in one vector, which must not be reordered once QSOs
// exist.
const char* const Usage =
    "Usage: make-contest [OPTIONS] OUTDIR\n"
    "\n"
    "Writes a simulated contest into OUTDIR/entries/ and the truth into\n"
    "OUTDIR/truth.txt.\n"
    "\n"
    "  --stations N        stations on the air (default 50)\n"
    "  --qsos Q            QSOs of a station, on average (default 100)\n"
    "  --japanese F        share of stations in Japan, 0 to 1 (default 0.7)\n"
    "  --absent F          share of stations that send no entry (default 0.1)\n"
    "  --format F          sheet, cabrillo, adif, nvr or mixed (default mixed)\n"
    "  --window W          the check's window in minutes (default 5)\n"
    "  --far N             stations whose clock is far off (default 1)\n"
    "  --uniques N         QSOs with a station nobody else worked (default 2)\n"
    "  --resubmit N        entries sent twice, an earlier file first (default 1)\n"
    "  --errors R          per mille of QSOs with an error (default 60), spread\n"
    "                      evenly over the kinds below unless one is given\n"
    "  --rate KIND R       per mille of QSOs with that error: nil, bust,\n"
    "                      bust-entrant, exchange, band, time, edge, dup,\n"
    "                      rework, outside\n"
    "  --seed S            (default 1)\n"
    "  --prefixes FILE     the prefix table (default ARRL.DX beside this program)\n";

// Has its own integer arithmetic instead of the standard distributions, whose results may differ
// between library implementations; this way a seed gives the same sequence everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : State(seed) {}
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Takes a remainder, so n must not be 0.
    uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
    // Both ends are included: Between(-2, 2) draws Below(5), 0 to 4, and adds -2. low must not
    // exceed high.
    int32_t Between(int32_t low, int32_t high) {
        return low + int32_t(Below(uint32_t(high - low + 1)));
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result reaches 0 but never
    // 1. A share of 1 therefore takes in every draw and a share of 0 none.
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }

  private:
    uint64_t State;
};

// The values index both KindNames and the rates in main, so a new kind goes before KindCount and
// its name at the same place in KindNames.
enum ErrorKind {
    Nil,
    Bust,
    BustEntrant,
    Exchange,
    WrongBand,
    Time,
    Edge,
    Dup,
    Rework,
    Outside,
    KindCount
};
const char* const KindNames[KindCount] = {"nil",  "bust", "bust-entrant", "exchange", "band",
                                          "time", "edge", "dup",          "rework",   "outside"};

// One participant. Sides of a QSO refer to it by its index, and Twin holds such an index as well,
// set on both stations of a twin pair.
struct Station {
    std::string Call;
    std::string Continent;
    int Age = 0;
    // Minutes added to the true time in this station's log: -2 to 2 as a rule, 20 to 90 either way
    // for a clock that is far off.
    int32_t Offset = 0;
    bool Entrant = true;
    int Twin = -1;  // a station one character away, on purpose
    int Format = 0; // 0 sheet, 1 Cabrillo, 2 ADIF, 3 log data file
};

// One side of a QSO as its owner wrote it down. Band is an index from 0 to 4 into BandCodes and
// BandLabels, and Minute counts from the start of 1970 by the owner's own clock, so the two sides
// of one QSO usually differ in it.
struct Logged {
    int Owner;
    std::string Call;
    int Band;
    int32_t Minute;
    std::string Sent, Rcvd;
    std::string Truth; // the verdict key, or empty: decided from the appearances
};

// Runs parallel to BandLabels: index 2 is code 6 and label 20. Records take the code, while the
// truth file takes the index.
constexpr int BandCodes[5] = {2, 4, 6, 8, 10};
const char* const BandLabels[5] = {"80", "40", "20", "15", "10"};

const char* const JaPrefixes[] = {"JA", "JE", "JF", "JG", "JH", "JI", "JJ", "JK", "JL", "JM",
                                  "JN", "JO", "JP", "JQ", "JR", "7K", "7L", "7M", "7N"};
const char* const ForeignPrefixes[] = {"K",  "W",  "N",  "AA", "VE", "VK", "DL", "G",  "F",  "I",
                                       "UA", "SP", "OK", "HA", "YO", "LZ", "EA", "ON", "PA", "OH",
                                       "SM", "LA", "HL", "BV", "BY", "YB", "DU", "HS", "ZL", "PY",
                                       "LU", "CE", "XE", "ZS", "4X", "9A", "S5"};

// Gives a prefix, a digit and two or three letters, four to six characters in all. The call ends
// in at least two capital letters, which Mutate and the making of twins rely on when they change
// the last one.
std::string MakeCall(Random& r, bool japan) {
    std::string call;
    if (japan) {
        call = JaPrefixes[r.Below(sizeof JaPrefixes / sizeof *JaPrefixes)];
        call += char('0' + r.Below(10));
    } else {
        call = ForeignPrefixes[r.Below(sizeof ForeignPrefixes / sizeof *ForeignPrefixes)];
        call += char('1' + r.Below(9));
    }
    const int letters = 2 + int(r.Below(2));
    for (int i = 0; i < letters; ++i)
        call += char('A' + r.Below(26));
    return call;
}

// A call one character away: the last letter changed, or two letters of the
// suffix swapped, or one letter added.
std::string Mutate(Random& r, const std::string& call) {
    std::string c = call;
    switch (r.Below(3)) {
    case 0: {
        char& last = c.back();
        // Moves the letter on by 1 to 25 places around the alphabet, so it can't come out
        // unchanged: Z is 25, and 25 + 1 + 0 = 26 wraps to 0, which is A.
        last = char('A' + (last - 'A' + 1 + r.Below(25)) % 26);
        break;
    }
    case 1:
        // Swapping two equal letters would give back the same call, so such a call gets an added
        // letter instead.
        if (c.size() >= 2 && c[c.size() - 1] != c[c.size() - 2]) {
            std::swap(c[c.size() - 1], c[c.size() - 2]);
            break;
        }
        [[fallthrough]];
    default:
        c += char('A' + r.Below(26));
        break;
    }
    return c;
}

// Needs the prefix table loaded beforehand. With an empty table, or an entity whose continent is
// unknown or holds a question mark, the answer falls back to AS, so that a station always has a
// continent to put on its sheets.
std::string ContinentOf(const std::string& call) {
    if (IsJAStation(call))
        return "AS";
    const std::string base = BaseCall(call);
    std::string continent =
        DxccTable.GetEntityCount() > 0 ? DxccTable.ContinentOf(base.c_str()) : "";
    if (continent.empty() || continent.find('?') != std::string::npos)
        return "AS";
    return continent;
}

// The smaller index goes into the upper half, so the pair 7 and 3 has the same key as 3 and 7,
// whichever side is named first.
uint64_t PairKey(int a, int b) {
    if (a > b)
        std::swap(a, b);
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}
// Multiplying by 8 frees three low bits, enough for the band indexes 0 to 4, so the bands of one
// pair can't collide with each other or with another pair.
uint64_t PairBandKey(int a, int b, int band) {
    return PairKey(a, b) * 8 + uint64_t(band);
}

struct Clock {
    int Year, Month, Day, Hour, Minute;
};
// Splits minutes since the start of 1970: 1500 is day 1 with 60 minutes left, that is 2 January
// 1970, 01:00. The minute must not be negative, since the division rounds toward zero.
Clock ClockOf(int32_t minute) {
    using namespace std::chrono;
    const int32_t days = minute / 1440;
    const year_month_day d{sys_days(std::chrono::days(days))};
    return {int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())), (minute % 1440) / 60,
            minute % 60};
}
// The inverse of ClockOf, so a time turned into minutes and back stays the same.
int32_t MinuteOf(int year, int month, int day, int hour, int minute) {
    using namespace std::chrono;
    const year_month_day d{std::chrono::year(year), std::chrono::month(unsigned(month)),
                           std::chrono::day(unsigned(day))};
    return int32_t(sys_days(d).time_since_epoch().count()) * 1440 + hour * 60 + minute;
}

// The QSO as a record of the log (UTC, or Japan time for a log data file).
QSOREC RecordOf(const Logged& q, int32_t shift) {
    // The shift is added before the split into fields, so that a time pushed past midnight takes
    // the date along: 20:00 plus 540 minutes is 05:00 on the next day.
    const Clock c = ClockOf(q.Minute + shift);
    QSOREC rec;
    rec.setYear(uint8_t(c.Year % 100));
    // Month and day share one number, 2 January being 102.
    rec.setDate(uint16_t(c.Month * 100 + c.Day));
    // Time is counted in steps of two seconds, 1800 to the hour, which lets a day fit into 16
    // bits: 23:59 gives 41400 + 1770 = 43170, where plain seconds would need 86340.
    rec.setTime(uint16_t(c.Hour * 1800 + c.Minute * 30));
    rec.setCall(q.Call);
    rec.setSent(q.Sent);
    rec.setRcvd(q.Rcvd);
    rec.setBand(uint8_t(BandCodes[q.Band]));
    rec.setMode(ModeRtty);
    rec.setOPT2(ContinentOf(q.Call));
    return rec;
}

// Binary mode keeps the bytes as given, which the log data file needs and which stops a platform
// from adding a second carriage return to text that has them already.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f);
}

// Expects bare line feeds; text that already had carriage returns would get them twice.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The entry's file(s); the name of the file the check reads as the entry.
std::string WriteEntry(const std::string& folder, const Station& s, std::vector<Logged> qsos,
                       int format, const std::string& suffix, int year) {
    // Entries are written in order of logged time, while QSOs arrive in order of making, with a
    // duplicate ahead of its original. The vector is the function's own copy, so the caller's
    // order is untouched.
    std::stable_sort(qsos.begin(), qsos.end(),
                     [](const Logged& a, const Logged& b) { return a.Minute < b.Minute; });
    // The suffix keeps the earlier file of an entry sent twice apart from the final one, as both
    // start with the same call.
    const std::string base = folder + "/" + s.Call + suffix;
    char line[256];
    if (format == 0) {
        std::string sheet;
        for (int band = 0; band < 5; ++band) {
            bool heading = false;
            for (const Logged& q : qsos) {
                if (q.Band != band)
                    continue;
                // The heading waits for the first QSO of the band, so a band without QSOs leaves
                // no trace in the sheet.
                if (!heading) {
                    sheet += "[" + s.Call + "." + BandLabels[band] +
                             "]-----------------------------------------------\n";
                    heading = true;
                }
                const Clock c = ClockOf(q.Minute);
                const std::string sent = q.Sent, rcvd = q.Rcvd;
                // Exchanges are the three-digit report followed by the age, so 59942 is printed as
                // 599 and 42. The last column is 2 for a station on the same continent and 3 for
                // another.
                std::snprintf(
                    line, sizeof line, "%-4s %2u/%02u %02u%02u %-13s %-3s %-3s %-3s %-3s %-8s %s\n",
                    BandName(BandCodes[band]), unsigned(c.Month), unsigned(c.Day), unsigned(c.Hour),
                    unsigned(c.Minute), q.Call.c_str(), sent.substr(0, 3).c_str(),
                    sent.size() > 3 ? sent.substr(3).c_str() : "", rcvd.substr(0, 3).c_str(),
                    rcvd.size() > 3 ? rcvd.substr(3).c_str() : "", "",
                    ContinentOf(q.Call) == s.Continent ? "2" : "3");
                sheet += line;
            }
        }
        WriteText(base + ".txt", WithCrLf(sheet));
        std::string sum;
        std::snprintf(line, sizeof line, "\n%04u BELKO RTTY CONTEST SUMMARY SHEET\n\n",
                      unsigned(year));
        sum += line;
        sum += "[Callsign]-------------------------------------------------\n" + s.Call + "\n\n";
        sum +=
            "[Continent]------------------------------------------------\n" + s.Continent + "\n\n";
        sum += "[Entry Class]----------------------------------------------\nSingle-Op.\n\n";
        sum += "[All Operators callsign for Multi-Op Entry]----------------\n\n\n";
        sum += "[AGE (you sent as each contest messsage)]------------------\n" +
               std::to_string(s.Age) + "\n\n";
        WriteText(base + ".sum", WithCrLf(sum));
        return base + ".txt";
    }
    if (format == 1) {
        std::string text = "START-OF-LOG: 3.0\nCONTEST: BELKO-RTTY\nCALLSIGN: " + s.Call +
                           "\nCATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-MODE: RTTY\n";
        for (const Logged& q : qsos)
            text += CabrilloQsoLine(RecordOf(q, 0), s.Call) + "\n";
        text += "END-OF-LOG:\n";
        WriteText(base + ".log", WithCrLf(text));
        return base + ".log";
    }
    if (format == 2) {
        LOGHEAD head;
        head.InitNew();
        std::string text =
            "Simulated contest log\n<ADIF_VER:5>3.1.0 <PROGRAMID:12>make-contest <EOH>\n";
        // ADIF gives the length of a value before the value, so it is computed from the call. The
        // tag goes before every record because the header written above doesn't name the station.
        const std::string station =
            "<STATION_CALLSIGN:" + std::to_string(s.Call.size()) + ">" + s.Call + " ";
        for (const Logged& q : qsos)
            text += station + AdifQsoRecord(RecordOf(q, 0), head) + "\n";
        WriteText(base + ".adi", text);
        return base + ".adi";
    }
    // The log data file keeps Japan time.
    std::string bytes(size_t(HeaderBlockSize) + size_t(RecordSize) * qsos.size(), '\0');
    LOGHEAD head;
    head.InitNew();
    // The count must be in the header before its raw bytes are copied out below. What follows the
    // header within its block stays zero from the construction of the string.
    head.setCount(int32_t(qsos.size()));
    std::memcpy(bytes.data(), head.raw.data(), HeaderSize);
    for (size_t i = 0; i < qsos.size(); ++i) {
        const QSOREC rec = RecordOf(qsos[i], 9 * 60);
        // Records start after the whole header block, not after the header itself, and lie back to
        // back.
        std::memcpy(bytes.data() + HeaderBlockSize + i * RecordSize, rec.raw.data(), RecordSize);
    }
    WriteText(base + ".nvr", bytes);
    return base + ".nvr";
}

// The file's modification time, secondsAgo before now.
void SetFileAge(const std::string& path, int64_t secondsAgo) {
    // A failure is put into ec and dropped: the file then simply keeps the time it was written.
    std::error_code ec;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo), ec);
}

} // namespace

int main(int argc, char** argv) {
    int stations = 50, qsosEach = 100, far = 1, uniques = 2, resubmit = 1, window = 5;
    double japanese = 0.7, absent = 0.1;
    int errors = 60;
    int rates[KindCount];
    bool rateGiven = false;
    // A rate of -1 means not given, which has to differ from a rate of 0 set by the user when the
    // defaults are filled in below.
    for (int& r : rates)
        r = -1;
    std::string format = "mixed", outdir, prefixes;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances the loop's own index, so the loop doesn't meet the value again as an argument.
        // Each call takes one more argument, and --rate calls it twice, for the kind and then the
        // number.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "make-contest: option " << arg << " needs a value\n" << Usage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--stations")
            stations = std::atoi(value().c_str());
        else if (arg == "--qsos")
            qsosEach = std::atoi(value().c_str());
        else if (arg == "--japanese")
            japanese = std::atof(value().c_str());
        else if (arg == "--absent")
            absent = std::atof(value().c_str());
        else if (arg == "--format")
            format = value();
        else if (arg == "--window")
            window = std::atoi(value().c_str());
        else if (arg == "--far")
            far = std::atoi(value().c_str());
        else if (arg == "--uniques")
            uniques = std::atoi(value().c_str());
        else if (arg == "--resubmit")
            resubmit = std::atoi(value().c_str());
        else if (arg == "--errors")
            errors = std::atoi(value().c_str());
        else if (arg == "--seed")
            seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--prefixes")
            prefixes = value();
        else if (arg == "--rate") {
            const std::string kind = value();
            const int r = std::atoi(value().c_str());
            int k = 0;
            while (k < KindCount && kind != KindNames[k])
                ++k;
            if (k == KindCount) {
                std::cerr << "make-contest: unknown error kind '" << kind << "'\n";
                return 2;
            }
            rates[k] = r;
            rateGiven = true;
        } else if (arg == "--help") {
            std::cout << Usage;
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "make-contest: unknown option '" << arg << "'\n" << Usage;
            return 2;
        } else
            outdir = arg;
    }
    // From 0 up it is the format for every station, -1 mixes them by station index, and -2 marks
    // an unknown name, refused below.
    const int formatAll = format == "sheet"      ? 0
                          : format == "cabrillo" ? 1
                          : format == "adif"     ? 2
                          : format == "nvr"      ? 3
                          : format == "mixed"    ? -1
                                                 : -2;
    if (outdir.empty() || stations < 2 || qsosEach < 1 || formatAll == -2) {
        std::cerr << Usage;
        return 2;
    }
    // Without --rate the total is divided evenly in whole numbers: 60 gives 6 to each of the ten
    // kinds, and so does 65, while anything under 10 gives none. One --rate switches the others to
    // 0 and leaves --errors without effect.
    for (int& r : rates)
        r = r >= 0 ? r : rateGiven ? 0 : errors / KindCount;
    if (prefixes.empty()) {
        std::string self = argv[0];
        const size_t slash = self.find_last_of('/');
        prefixes =
            (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "ARRL.DX";
    }
    // Has to come before the stations are made, since each takes its continent from this table.
    DxccTable.LoadTable(prefixes.c_str());

    Random r(seed);
    const int year = 2027;
    const int32_t start = MinuteOf(year, 1, 2, 0, 0), end = MinuteOf(year, 1, 3, 23, 59);

    // The stations: no two calls one character apart.
    std::vector<Station> st;
    std::unordered_set<std::string> taken;
    // Tells whether a call equals or nearly equals that of a station. The exception is the index
    // of the station the call was derived from, which is near by design; -1 excepts nobody.
    auto nearAny = [&](const std::string& call, int except) {
        for (size_t i = 0; i < st.size(); ++i)
            if (int(i) != except && (st[i].Call == call || OneEditApart(st[i].Call, call)))
                return true;
        return false;
    };
    while (int(st.size()) < stations) {
        Station s;
        s.Call = MakeCall(r, r.Unit() < japanese);
        if (taken.count(s.Call) || nearAny(s.Call, -1))
            continue;
        taken.insert(s.Call);
        s.Continent = ContinentOf(s.Call);
        // One station in twenty or so has an age of three digits, so that exchanges such as 599105
        // occur as well.
        s.Age = r.Unit() < 0.05 ? r.Between(100, 120) : r.Between(10, 99);
        s.Offset = r.Between(-2, 2);
        s.Entrant = r.Unit() >= absent;
        s.Format = formatAll >= 0 ? formatAll : int(st.size() % 4);
        st.push_back(s);
    }
    // Twins for the bust into a call that sent an entry.
    if (rates[BustEntrant] > 0) {
        // One twin per hundred stations but at least one: 250 stations get 2. A pass that hits a
        // station with a twin, or finds no free call in 50 attempts, is used up, so there may be
        // fewer.
        const int twins = std::max(1, stations / 100);
        for (int t = 0; t < twins && int(st.size()) < stations * 2; ++t) {
            const int of = int(r.Below(uint32_t(stations)));
            if (st[size_t(of)].Twin >= 0)
                continue;
            for (int attempt = 0; attempt < 50; ++attempt) {
                std::string call = st[size_t(of)].Call;
                call.back() = char('A' + (call.back() - 'A' + 1 + r.Below(25)) % 26);
                if (taken.count(call) || nearAny(call, of))
                    continue;
                // Copying the original gives the twin the same continent and clock offset; the
                // fields that must differ are set next.
                Station s = st[size_t(of)];
                s.Call = call;
                s.Age = r.Between(10, 99);
                s.Entrant = true;
                s.Twin = of;
                s.Format = formatAll >= 0 ? formatAll : int(st.size() % 4);
                // Both stations of the pair must send an entry: the wrong call has to lead to a
                // log that exists and lacks the QSO.
                st[size_t(of)].Entrant = true;
                // The size is the index the twin is about to get, so this must stay ahead of the
                // push_back.
                st[size_t(of)].Twin = int(st.size());
                taken.insert(call);
                st.push_back(s);
                break;
            }
        }
    }
    // No station is added after this point, so indexes and references into the vector stay good.
    const int all = int(st.size());
    // Clocks far off, of stations that send an entry.
    for (int f = 0, tries = 0; f < far && tries < 1000; ++tries) {
        Station& s = st[r.Below(uint32_t(all))];
        // An offset beyond 2 shows that the station was already chosen here, so no clock is moved
        // twice. Twins keep their small offsets.
        if (!s.Entrant || s.Twin >= 0 || std::abs(s.Offset) > 2)
            continue;
        s.Offset = (r.Below(2) ? 1 : -1) * r.Between(20, 90);
        ++f;
    }

    // The true QSOs: each pair at most once per band.
    std::unordered_set<uint64_t> used;
    struct TrueQso {
        int A, B, Band;
        int32_t Time;
    };
    std::vector<TrueQso> qsos;
    // Halved because a QSO counts for both its stations: 50 stations with 100 each need 2500.
    const size_t wanted = size_t(all) * size_t(qsosEach) / 2;
    used.reserve(wanted * 2);
    // The limit on tries ends the loop when the pairs run out. Two stations have a single pair and
    // five bands, so they reach 5 QSOs however many are wanted.
    for (size_t tries = 0; qsos.size() < wanted && tries < wanted * 20; ++tries) {
        const int a = int(r.Below(uint32_t(all))), b = int(r.Below(uint32_t(all)));
        const int band = int(r.Below(5));
        if (a == b || used.count(PairBandKey(a, b, band)))
            continue;
        used.insert(PairBandKey(a, b, band));
        // The margin of 130 minutes keeps shifted times within the period: a clock 90 minutes off
        // plus a duplicate 30 minutes later makes 120.
        qsos.push_back({a, b, band, r.Between(start + 130, end - 130)});
    }

    std::vector<Logged> logged;
    logged.reserve(qsos.size() * 2 + 16);
    // Pairs that already carry an error, whatever the band. A second error on the same pair could
    // change what the check makes of the first.
    std::unordered_set<uint64_t> pairWithError;
    // A wrong call is used once and never given to a real station, so it appears in a single
    // entry.
    std::unordered_set<std::string> bustCalls;
    int perMille = 0;
    for (int k = 0; k < KindCount; ++k)
        perMille += rates[k];
    auto sentOf = [&](int s) { return "599" + std::to_string(st[size_t(s)].Age); };
    // Keeps stations with a twin out of the other errors, where a second station with nearly the
    // same call could blur the expected verdict. They are left to BustEntrant.
    auto plain = [&](int a, int b) {
        return a != b && st[size_t(a)].Twin < 0 && st[size_t(b)].Twin < 0;
    };
    for (const TrueQso& t : qsos) {
        // Each side adds its own station's offset to the true time, and what one side sent is what
        // the other received.
        Logged sideA{t.A,         st[size_t(t.B)].Call, t.Band, t.Time + st[size_t(t.A)].Offset,
                     sentOf(t.A), sentOf(t.B),          ""};
        Logged sideB{t.B,         st[size_t(t.A)].Call, t.Band, t.Time + st[size_t(t.B)].Offset,
                     sentOf(t.B), sentOf(t.A),          ""};
        bool logA = true, logB = true;
        // One side gets the error: s (always an entrant), o the other.
        int kind = -1;
        if (perMille > 0 && int(r.Below(1000)) < perMille &&
            !pairWithError.count(PairKey(t.A, t.B))) {
            // Picks a kind in proportion to its rate. With 6 for each kind, 13 becomes 7, then 1,
            // and stops at kind 2, BustEntrant. The draw is below the sum of the rates, so the
            // walk ends before KindCount.
            int pick = int(r.Below(uint32_t(perMille)));
            kind = 0;
            while (pick >= rates[kind]) {
                pick -= rates[kind];
                ++kind;
            }
        }
        const bool swapSides = r.Below(2) != 0;
        // References, not copies: what the cases below change in s and o is what gets logged at
        // the end of the round.
        Logged& s = swapSides ? sideB : sideA;
        Logged& o = swapSides ? sideA : sideB;
        bool& logS = swapSides ? logB : logA;
        const int sIndex = s.Owner, oIndex = o.Owner;
        const bool sEntrant = st[size_t(sIndex)].Entrant, oEntrant = st[size_t(oIndex)].Entrant;
        // What a clean side gets: confirmed against an entry, otherwise it
        // is decided from the appearances at the end.
        if (oEntrant)
            s.Truth = "confirmed";
        if (sEntrant)
            o.Truth = "confirmed";
        // Stays false when a case gives up because the stations don't suit it. The QSO is then
        // logged clean and its pair remains open to a later error.
        bool applied = false;
        if (kind >= 0 && sEntrant) {
            switch (kind) {
            case Nil:
                if (!plain(sIndex, oIndex))
                    break;
                // The owner sends an entry but leaves this QSO out, which is what the other side's
                // verdict reports.
                logS = false;
                if (oEntrant)
                    o.Truth = "not-in-log";
                applied = true;
                break;
            case Bust: {
                if (!plain(sIndex, oIndex))
                    break;
                std::string c;
                for (int attempt = 0; attempt < 20 && c.empty(); ++attempt) {
                    std::string m = Mutate(r, st[size_t(oIndex)].Call);
                    // The new call must belong to no station and be near none but the one really
                    // worked, or the check could take it for somebody else.
                    if (!taken.count(m) && !bustCalls.count(m) && !nearAny(m, oIndex) &&
                        m.size() <= 16)
                        c = m;
                }
                if (c.empty())
                    break;
                bustCalls.insert(c);
                s.Call = c;
                // With no entry from the other station there is no log to show the error, so the
                // verdict is left to the count of appearances. The other side keeps its confirmed
                // verdict in any case.
                s.Truth = oEntrant ? "busted-call" : "";
                applied = true;
                break;
            }
            case BustEntrant: {
                const int twin = st[size_t(oIndex)].Twin;
                // The owner must have no true QSO with the twin on this band, since that one could
                // answer for the wrong call. Reserving band and pair afterwards keeps later errors
                // from creating such a QSO.
                if (twin < 0 || twin == sIndex || st[size_t(sIndex)].Twin >= 0 ||
                    used.count(PairBandKey(sIndex, twin, t.Band)) ||
                    pairWithError.count(PairKey(sIndex, twin)))
                    break;
                used.insert(PairBandKey(sIndex, twin, t.Band));
                pairWithError.insert(PairKey(sIndex, twin));
                s.Call = st[size_t(twin)].Call;
                s.Truth = "not-in-log";
                applied = true;
                break;
            }
            case Exchange: {
                if (!plain(sIndex, oIndex))
                    break;
                int age = st[size_t(oIndex)].Age;
                int wrong = age;
                // Draws again until the age differs from the true one; an age of 100 or more
                // differs at the first draw.
                while (wrong == age)
                    wrong = r.Between(10, 99);
                s.Rcvd = "599" + std::to_string(wrong);
                if (oEntrant)
                    s.Truth = "busted-exchange";
                applied = true;
                break;
            }
            case WrongBand: {
                if (!plain(sIndex, oIndex))
                    break;
                int other = -1;
                for (int attempt = 0; attempt < 10 && other < 0; ++attempt) {
                    const int b = int(r.Below(5));
                    // The wrong band must be one on which the two never met, otherwise their true
                    // QSO there could match the misplaced one.
                    if (b != t.Band && !used.count(PairBandKey(t.A, t.B, b)))
                        other = b;
                }
                if (other < 0)
                    break;
                used.insert(PairBandKey(t.A, t.B, other));
                s.Band = other;
                // Both sides get the verdict, because each log holds the QSO on a band where the
                // other has none.
                if (oEntrant)
                    s.Truth = o.Truth = "band-mismatch";
                applied = true;
                break;
            }
            case Time:
                if (!plain(sIndex, oIndex))
                    break;
                // Goes 1 to 10 minutes past the window, so 6 to 15 with a window of 5. The shift
                // comes on top of the station's clock offset, and the verdict counts it against
                // that station's usual clock, not against the raw difference between the logs.
                s.Minute += (r.Below(2) ? 1 : -1) * r.Between(window + 1, window + 10);
                if (oEntrant)
                    s.Truth = o.Truth = "not-in-log";
                applied = true;
                break;
            case Edge:
                if (!plain(sIndex, oIndex))
                    break;
                // Lands exactly on the window and leaves the verdict alone: the limit itself still
                // counts as a match.
                s.Minute += (r.Below(2) ? 1 : -1) * window;
                applied = true;
                break;
            case Dup: {
                if (!plain(sIndex, oIndex))
                    break;
                Logged copy = s;
                // At least a minute later, so the copy has a key of its own in the truth, where
                // owner, band, minute and call tell QSOs apart.
                copy.Minute += r.Between(1, 30);
                copy.Truth = "duplicate";
                logged.push_back(copy);
                applied = true;
                break;
            }
            case Rework: {
                if (!plain(sIndex, oIndex) || !oEntrant)
                    break;
                // Both sides move by the same amount and stay within the window of the first QSO,
                // so that first and second contact could be mistaken for each other. The inner
                // maximum keeps the range valid for a window of 0.
                const int32_t later = r.Between(1, std::max(1, window));
                Logged again1 = s, again2 = o;
                again1.Minute += later;
                again2.Minute += later;
                again1.Truth = again2.Truth = "duplicate";
                logged.push_back(again1);
                logged.push_back(again2);
                applied = true;
                break;
            }
            case Outside: {
                const int x = int(r.Below(uint32_t(all)));
                const int band = int(r.Below(5));
                if (x == sIndex || !plain(sIndex, x) || used.count(PairBandKey(sIndex, x, band)) ||
                    pairWithError.count(PairKey(sIndex, x)))
                    break;
                used.insert(PairBandKey(sIndex, x, band));
                pairWithError.insert(PairKey(sIndex, x));
                // An additional QSO, logged by this side alone. Its time takes no clock offset, so
                // the minute in the log lies 1 to 60 minutes before the start or after the end.
                Logged extra{sIndex,
                             st[size_t(x)].Call,
                             band,
                             r.Below(2) ? end + r.Between(1, 60) : start - r.Between(1, 60),
                             sentOf(sIndex),
                             sentOf(x),
                             "outside-period"};
                logged.push_back(extra);
                applied = false; // the QSO itself stays clean
                break;
            }
            default:
                break;
            }
        }
        if (applied)
            pairWithError.insert(PairKey(t.A, t.B));
        if (logA)
            logged.push_back(sideA);
        if (logB)
            logged.push_back(sideB);
    }
    // Stations nobody else worked.
    for (int u = 0; u < uniques; ++u) {
        int s = int(r.Below(uint32_t(all)));
        // A station without an entry uses up the turn, so fewer than the requested number may come
        // out.
        if (!st[size_t(s)].Entrant)
            continue;
        std::string call;
        for (int attempt = 0; attempt < 50 && call.empty(); ++attempt) {
            std::string c = MakeCall(r, r.Unit() < japanese);
            if (!taken.count(c) && !bustCalls.count(c) && !nearAny(c, -1))
                call = c;
        }
        if (call.empty())
            continue;
        // Taking the call at once stops a later round from using it again, which would make it
        // appear twice.
        taken.insert(call);
        logged.push_back({s, call, int(r.Below(5)), r.Between(start + 130, end - 130), sentOf(s),
                          "599" + std::to_string(r.Between(10, 99)), "unique"});
    }

    // Only entries are written; the verdicts that depend on the appearances
    // of a call in the entries are decided now.
    std::vector<Logged> kept;
    // Moves the records out, so logged must not be read after this loop.
    for (Logged& q : logged)
        if (st[size_t(q.Owner)].Entrant)
            kept.push_back(std::move(q));
    // Collects owners in a set, so a call logged several times by one station, on different bands
    // for instance, counts once.
    std::unordered_map<std::string, std::unordered_set<int>> appear;
    for (const Logged& q : kept)
        appear[q.Call].insert(q.Owner);
    // Needs the finished count over all entries, hence a second pass: two owners or more make a
    // call unchecked, a single one makes it unique.
    for (Logged& q : kept)
        if (q.Truth.empty())
            q.Truth = appear[q.Call].size() >= 2 ? "unchecked" : "unique";

    namespace fs = std::filesystem;
    const std::string entries = outdir + "/entries";
    std::error_code ec;
    fs::create_directories(entries, ec);
    if (ec) {
        std::cerr << "make-contest: cannot make " << entries << ": " << ec.message() << "\n";
        return 1;
    }
    std::vector<std::vector<Logged>> byOwner(static_cast<size_t>(all));
    for (const Logged& q : kept)
        byOwner[size_t(q.Owner)].push_back(q);
    std::string truth = "# make-contest truth: every QSO of every entry and its verdict\n";
    char line[256];
    std::snprintf(line, sizeof line, "period %04d-01-02 00:00|%04d-01-03 23:59\nwindow %d\n", year,
                  year, window);
    truth += line;
    int resubmitted = 0;
    for (int s = 0; s < all; ++s) {
        const Station& S = st[size_t(s)];
        if (!S.Entrant)
            continue;
        // The earlier file holds the first half of the QSOs in order of making, so 4 is the least
        // that gives it two. The truth lists these QSOs once, under the final entry.
        if (resubmitted < resubmit && byOwner[size_t(s)].size() >= 4) {
            std::vector<Logged> first(byOwner[size_t(s)].begin(),
                                      byOwner[size_t(s)].begin() +
                                          long(byOwner[size_t(s)].size() / 2));
            // Picks ADIF, or Cabrillo where the final entry is ADIF, so the two files differ in
            // format as well as in name.
            const int oldFormat = S.Format == 2 ? 1 : 2;
            const std::string old = WriteEntry(entries, S, first, oldFormat, "-first", year);
            // A full day older than the final file, so the modification times show clearly which
            // one came later.
            SetFileAge(old, 86400);
            truth += "replaced " + S.Call + " " + fs::path(old).filename().string() + "\n";
            ++resubmitted;
        }
        const std::string path = WriteEntry(entries, S, byOwner[size_t(s)], S.Format, "", year);
        SetFileAge(path, 0);
        // The offset is written for a reader of the file; compare-truth passes over the entry and
        // replaced lines.
        truth += "entry " + S.Call + " " + fs::path(path).filename().string() + " " +
                 std::to_string(S.Offset) + "\n";
    }
    for (const Logged& q : kept) {
        // The fields are separated by blanks and read back word by word, so none may be empty;
        // each verdict has been filled in by now. The minute is the one in the owner's log, clock
        // offset and shifts included.
        std::snprintf(line, sizeof line, "qso %s %d %d %s %s\n", st[size_t(q.Owner)].Call.c_str(),
                      q.Band, int(q.Minute), q.Call.c_str(), q.Truth.c_str());
        truth += line;
    }
    if (!WriteText(outdir + "/truth.txt", truth)) {
        std::cerr << "make-contest: cannot write " << outdir << "/truth.txt\n";
        return 1;
    }
    std::cerr << "make-contest: " << all << " stations, " << qsos.size() << " QSOs, " << kept.size()
              << " logged in the entries\n";
    return 0;
}
