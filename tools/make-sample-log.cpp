// SPDX-License-Identifier: GPL-3.0-or-later
// make-sample-log: writes a realistic log data file for the demo, the tests and
// the benchmarks.
//
// The log is that of a station in Japan: months of everyday QSOs in all modes
// and bands before a two-day BELKO RTTY Contest weekend, the contest itself on
// the five contest bands, and a few QSOs after it. Times are Japan time, as the
// logging program stores them. Callsigns come from the contest callsign list
// MASTER.SCP. The contest part carries what real logs carry: stations worked on
// several bands, a few duplicates, received exchanges that are not valid,
// a sent exchange forgotten, compound calls (JA1ABC/2, KH0/JA1XYZ, W1AW/4,
// JA3XXX/P) and a few QSOs in another mode or band during the contest.
//
// Everything follows from the seed: the same options give the same bytes on
// every machine (the random numbers are the generator's own, not the library's).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "logdata/LogFormat.h"
#include "totalizer/Classify.h"

namespace {

const char* const Usage =
    "Usage: make-sample-log [--records N] [--contest-fraction F] [--seed S]\n"
    "                       [--scp MASTER.SCP] OUTPUT\n"
    "\n"
    "Writes a log data file (.nvr) of N records (default 400), of which the share F\n"
    "(0 to 1, default 0.8) falls in the contest weekend, and on top of them about\n"
    "one in a hundred contest QSOs worked again (duplicates); S (default 1) chooses\n"
    "the callsigns, times and mistakes. MASTER.SCP defaults to\n"
    "/usr/share/hamradio-files/MASTER.SCP (Debian package hamradio-files).\n";

// splitmix64: small, fast and the same everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : State(seed) {}
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n (n > 0).
    uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
    // True with the chance per mille given.
    bool PerMille(uint32_t chance) { return Below(1000) < chance; }
    // An index into weights, chosen in proportion to them.
    size_t Pick(const std::vector<uint32_t>& weights) {
        uint32_t sum = 0;
        for (uint32_t w : weights)
            sum += w;
        uint32_t r = Below(sum);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (r < weights[i])
                return i;
            r -= weights[i];
        }
        return weights.size() - 1;
    }

  private:
    uint64_t State;
};

// Band codes of the log data file.
enum : uint8_t {
    Band1_9 = 1,
    Band3_5 = 2,
    Band3_8 = 3,
    Band7 = 4,
    Band10 = 5,
    Band14 = 6,
    Band18 = 7,
    Band21 = 8,
    Band24 = 9,
    Band28 = 10,
    Band50 = 11,
    Band144 = 12,
    Band430 = 13
};
// Mode codes; 48 is the first user mode, named in the header.
enum : uint8_t {
    ModeCw = 1,
    ModeSsb = 2,
    ModeFm = 4,
    ModeRttyCode = 5,
    ModePsk = 43,
    ModeFt8 = 48
};

// A frequency in kHz for the logging program's own field, 0 where it does not fit.
uint16_t FrequencyOf(uint8_t band, uint8_t mode, Random& rnd) {
    static const struct {
        uint8_t band;
        uint16_t cw, digital, phone;
    } Table[] = {
        {Band1_9, 1810, 1840, 1910},   {Band3_5, 3510, 3580, 3535},   {Band3_8, 3805, 3805, 3805},
        {Band7, 7010, 7035, 7100},     {Band10, 10110, 10140, 10110}, {Band14, 14030, 14085, 14200},
        {Band18, 18080, 18100, 18130}, {Band21, 21030, 21085, 21250}, {Band24, 24900, 24920, 24950},
        {Band28, 28030, 28085, 28500}, {Band50, 50090, 50300, 50200},
    };
    for (const auto& row : Table) {
        if (row.band != band)
            continue;
        uint16_t base = mode == ModeCw                        ? row.cw
                        : (mode == ModeSsb || mode == ModeFm) ? row.phone
                                                              : row.digital;
        return uint16_t(base + rnd.Below(20));
    }
    return 0;
}

// The DXCC designator and continent the logging program fills in for a call:
// a small prefix list, longest prefix first wins. Calls it does not know get
// empty fields, as in a real log.
struct Entity {
    const char* designator;
    const char* continent;
};

Entity LookUpEntity(const std::string& call) {
    if (IsJAStation(call))
        return {"JA", "AS"};
    std::string base = BaseCall(call);
    static const struct {
        const char* prefix;
        Entity entity;
    } Prefixes[] = {
        {"KH6", {"KH6", "OC"}}, {"KH7", {"KH6", "OC"}}, {"KH0", {"KH0", "OC"}},
        {"KH2", {"KH2", "OC"}}, {"KL", {"KL", "NA"}},   {"AL", {"KL", "NA"}},
        {"KP4", {"KP4", "NA"}}, {"NP4", {"KP4", "NA"}}, {"WP4", {"KP4", "NA"}},
        {"KP2", {"KP2", "NA"}}, {"K", {"W", "NA"}},     {"W", {"W", "NA"}},
        {"N", {"W", "NA"}},     {"AA", {"W", "NA"}},    {"AB", {"W", "NA"}},
        {"AC", {"W", "NA"}},    {"AD", {"W", "NA"}},    {"AE", {"W", "NA"}},
        {"AF", {"W", "NA"}},    {"AG", {"W", "NA"}},    {"AI", {"W", "NA"}},
        {"AJ", {"W", "NA"}},    {"AK", {"W", "NA"}},    {"VE", {"VE", "NA"}},
        {"VA", {"VE", "NA"}},   {"VY", {"VE", "NA"}},   {"VO", {"VE", "NA"}},
        {"VK", {"VK", "OC"}},   {"ZL", {"ZL", "OC"}},   {"DU", {"DU", "OC"}},
        {"YB", {"YB", "OC"}},   {"YC", {"YB", "OC"}},   {"DL", {"DL", "EU"}},
        {"DJ", {"DL", "EU"}},   {"DK", {"DL", "EU"}},   {"DO", {"DL", "EU"}},
        {"DF", {"DL", "EU"}},   {"DG", {"DL", "EU"}},   {"DH", {"DL", "EU"}},
        {"DM", {"DL", "EU"}},   {"G", {"G", "EU"}},     {"M", {"G", "EU"}},
        {"2E", {"G", "EU"}},    {"F", {"F", "EU"}},     {"I", {"I", "EU"}},
        {"EA", {"EA", "EU"}},   {"EB", {"EA", "EU"}},   {"SP", {"SP", "EU"}},
        {"SQ", {"SP", "EU"}},   {"OK", {"OK", "EU"}},   {"OL", {"OK", "EU"}},
        {"HA", {"HA", "EU"}},   {"OH", {"OH", "EU"}},   {"SM", {"SM", "EU"}},
        {"SA", {"SM", "EU"}},   {"LA", {"LA", "EU"}},   {"OZ", {"OZ", "EU"}},
        {"PA", {"PA", "EU"}},   {"PD", {"PA", "EU"}},   {"ON", {"ON", "EU"}},
        {"OE", {"OE", "EU"}},   {"HB9", {"HB", "EU"}},  {"S5", {"S5", "EU"}},
        {"9A", {"9A", "EU"}},   {"YU", {"YU", "EU"}},   {"LZ", {"LZ", "EU"}},
        {"YO", {"YO", "EU"}},   {"UR", {"UR", "EU"}},   {"UT", {"UR", "EU"}},
        {"UX", {"UR", "EU"}},   {"LY", {"LY", "EU"}},   {"YL", {"YL", "EU"}},
        {"ES", {"ES", "EU"}},   {"CT", {"CT", "EU"}},   {"EI", {"EI", "EU"}},
        {"LU", {"LU", "SA"}},   {"PY", {"PY", "SA"}},   {"PU", {"PY", "SA"}},
        {"CE", {"CE", "SA"}},   {"CX", {"CX", "SA"}},   {"HK", {"HK", "SA"}},
        {"YV", {"YV", "SA"}},   {"BV", {"BV", "AS"}},   {"BX", {"BV", "AS"}},
        {"BY", {"BY", "AS"}},   {"BG", {"BY", "AS"}},   {"BH", {"BY", "AS"}},
        {"BD", {"BY", "AS"}},   {"HL", {"HL", "AS"}},   {"DS", {"HL", "AS"}},
        {"6K", {"HL", "AS"}},   {"VR", {"VR", "AS"}},   {"9V", {"9V", "AS"}},
        {"9M2", {"9M2", "AS"}}, {"HS", {"HS", "AS"}},   {"E2", {"HS", "AS"}},
        {"VU", {"VU", "AS"}},   {"4X", {"4X", "AS"}},   {"4Z", {"4X", "AS"}},
        {"A6", {"A6", "AS"}},   {"ZS", {"ZS", "AF"}},   {"CN", {"CN", "AF"}},
        {"5B", {"5B", "AS"}},   {"EA8", {"EA8", "AF"}},
    };
    // European and Asiatic Russia by the area digit.
    if (base.size() >= 3 &&
        (base[0] == 'R' || (base[0] == 'U' && base[1] >= 'A' && base[1] <= 'I'))) {
        char digit = AreaDigit(base);
        return digit == '8' || digit == '9' || digit == '0' ? Entity{"UA9", "AS"}
                                                            : Entity{"UA", "EU"};
    }
    const char* best = nullptr;
    Entity found{"", ""};
    for (const auto& row : Prefixes) {
        size_t n = std::strlen(row.prefix);
        if (base.compare(0, n, row.prefix) == 0 && (!best || n > std::strlen(best))) {
            best = row.prefix;
            found = row.entity;
        }
    }
    return found;
}

// The same call always gives the same entity: remembered once looked up.
Entity EntityOf(const std::string& call) {
    static std::unordered_map<std::string, Entity> known;
    auto it = known.find(call);
    if (it != known.end())
        return it->second;
    Entity entity = LookUpEntity(call);
    known.emplace(call, entity);
    return entity;
}

// Callsign pools by where the station is.
enum Region {
    RegionJA,
    RegionNA,
    RegionEU,
    RegionAS,
    RegionOC,
    RegionSA,
    RegionAF,
    RegionUnknown,
    Regions
};

Region RegionOf(const std::string& call) {
    if (IsJAStation(call))
        return RegionJA;
    std::string continent = EntityOf(call).continent;
    if (continent == "NA")
        return RegionNA;
    if (continent == "EU")
        return RegionEU;
    if (continent == "AS")
        return RegionAS;
    if (continent == "OC")
        return RegionOC;
    if (continent == "SA")
        return RegionSA;
    if (continent == "AF")
        return RegionAF;
    return RegionUnknown;
}

// A moment in Japan time, as whole days since 1 January 2000 and 2-second units.
struct Moment {
    int32_t day;
    int32_t units;
};

bool IsLeap(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

void StoreMoment(QSOREC& rec, Moment m) {
    int year = 2000, day = m.day;
    if (day < 0) {
        while (day < 0) {
            --year;
            day += IsLeap(year) ? 366 : 365;
        }
    } else {
        while (day >= (IsLeap(year) ? 366 : 365)) {
            day -= IsLeap(year) ? 366 : 365;
            ++year;
        }
    }
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (;;) {
        int len = Days[month] + (month == 1 && IsLeap(year) ? 1 : 0);
        if (day < len)
            break;
        day -= len;
        ++month;
    }
    rec.setYear(uint8_t(year % 100));
    rec.setDate(uint16_t((month + 1) * 100 + day + 1));
    rec.setTime(uint16_t(m.units));
}

// Days since 1 January 2000 of a date.
int32_t DayNumber(int year, int month, int day) {
    int32_t n = 0;
    for (int y = 2000; y < year; ++y)
        n += IsLeap(y) ? 366 : 365;
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m < month; ++m)
        n += Days[m - 1] + (m == 2 && IsLeap(year) ? 1 : 0);
    return n + day - 1;
}

constexpr int32_t UnitsPerHour = 1800;
constexpr int32_t UnitsPerDay = 24 * UnitsPerHour;

// The operator's age, the same for a station every time it is worked.
unsigned AgeOf(const std::string& call) {
    uint32_t h = 2166136261u;
    for (unsigned char c : call)
        h = (h ^ c) * 16777619u;
    // Mostly grown-ups in their forties to seventies, a few young and very old.
    unsigned r = h % 1000;
    if (r < 30)
        return 10 + (h >> 10) % 10;
    if (r < 995)
        return 25 + ((h >> 10) % 41 + (h >> 20) % 21);
    return 100 + (h >> 10) % 4;
}

struct Qso {
    Moment when;
    std::string call;
    std::string sent, rcvd;
    uint8_t band = 0;
    uint8_t mode = 0;
    Entity entity{"", ""};
};

struct Options {
    long records = 400;
    double contestFraction = 0.8;
    uint64_t seed = 1;
    std::string scp = "/usr/share/hamradio-files/MASTER.SCP";
    std::string output;
};

bool ParseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "make-sample-log: " << name << " needs a value\n";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            std::exit(0);
        } else if (arg == "--records") {
            const char* v = value("--records");
            if (!v)
                return false;
            char* end = nullptr;
            opt.records = std::strtol(v, &end, 10);
            if (*end || opt.records < 0 || opt.records > 50000000) {
                std::cerr << "make-sample-log: --records takes a count from 0 to 50000000\n";
                return false;
            }
        } else if (arg == "--contest-fraction") {
            const char* v = value("--contest-fraction");
            if (!v)
                return false;
            char* end = nullptr;
            opt.contestFraction = std::strtod(v, &end);
            if (*end || !(opt.contestFraction >= 0 && opt.contestFraction <= 1)) {
                std::cerr << "make-sample-log: --contest-fraction takes a number from 0 to 1\n";
                return false;
            }
        } else if (arg == "--seed") {
            const char* v = value("--seed");
            if (!v)
                return false;
            char* end = nullptr;
            opt.seed = std::strtoull(v, &end, 10);
            if (*end) {
                std::cerr << "make-sample-log: --seed takes a whole number\n";
                return false;
            }
        } else if (arg == "--scp") {
            const char* v = value("--scp");
            if (!v)
                return false;
            opt.scp = v;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "make-sample-log: unknown option '" << arg << "'\n" << Usage;
            return false;
        } else if (opt.output.empty()) {
            opt.output = arg;
        } else {
            std::cerr << "make-sample-log: only one OUTPUT may be given\n";
            return false;
        }
    }
    if (opt.output.empty()) {
        std::cerr << Usage;
        return false;
    }
    return true;
}

// The callsigns of MASTER.SCP, sorted into pools by region.
bool LoadCalls(const std::string& path, std::vector<std::string> pools[Regions]) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "make-sample-log: cannot read '" << path << "': " << std::strerror(errno)
                  << " (install the Debian package hamradio-files)\n";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.size() > 16)
            continue;
        // Plain calls only; the compound ones are made on purpose below.
        if (line.find('/') != std::string::npos)
            continue;
        pools[RegionOf(line)].push_back(line);
    }
    size_t total = 0;
    for (int r = 0; r < Regions; ++r)
        total += pools[r].size();
    if (pools[RegionJA].empty() || total < 100) {
        std::cerr << "make-sample-log: '" << path << "' holds too few callsigns\n";
        return false;
    }
    return true;
}

// Who is on the air, by Japan time of day: the low bands at night, the high bands by day.
std::vector<uint32_t> ContestBandWeights(int jstHour) {
    bool night = jstHour >= 18 || jstHour < 6;
    bool dusk = jstHour == 16 || jstHour == 17 || jstHour == 6 || jstHour == 7;
    if (night)
        return {30, 40, 20, 8, 2};
    if (dusk)
        return {10, 25, 35, 20, 10};
    return {3, 12, 35, 30, 20};
}

const uint8_t ContestBandCodes[5] = {Band3_5, Band7, Band14, Band21, Band28};

class Generator {
  public:
    Generator(const Options& opt, std::vector<std::string>* pools)
        : Opt(opt), Pools(pools), Rnd(opt.seed) {}

    std::vector<Qso> Build() {
        const long contestRecords = std::lround(double(Opt.records) * Opt.contestFraction);
        const long otherRecords = Opt.records - contestRecords;
        std::vector<Qso> log;
        log.reserve(size_t(Opt.records));
        Everyday(log, otherRecords);
        Contest(log, contestRecords);
        std::stable_sort(log.begin(), log.end(), [](const Qso& a, const Qso& b) {
            return a.when.day != b.when.day ? a.when.day < b.when.day : a.when.units < b.when.units;
        });
        // A few QSOs typed in late, out of time order, as happens with paper notes.
        for (long k = 0; k < Opt.records / 150; ++k) {
            size_t i = Rnd.Below(uint32_t(log.size() - 1));
            std::swap(log[i], log[i + 1]);
        }
        return log;
    }

  private:
    std::string PickCall(Region region) {
        const std::vector<std::string>& pool =
            Pools[region].empty() ? Pools[RegionJA] : Pools[region];
        return pool[Rnd.Below(uint32_t(pool.size()))];
    }

    Region PickContestRegion() {
        static const std::vector<uint32_t> Weights = {450, 200, 150, 100, 70, 20, 8, 2};
        return Region(Rnd.Pick(Weights));
    }

    std::string Exchange(const std::string& call) {
        std::string rst = Rnd.PerMille(950) ? "599" : (Rnd.PerMille(500) ? "579" : "589");
        return rst + std::to_string(AgeOf(call));
    }

    // The QSOs of the months before the contest and the week after: all modes
    // and bands, reports without an exchange, the odd RTTY QSO among them.
    void Everyday(std::vector<Qso>& log, long count) {
        if (count <= 0)
            return;
        // About a hundred QSOs a day at most, over at least two months.
        long days = std::clamp(count / 100, 60L, 9000L);
        static const std::vector<uint32_t> ModeWeights = {300, 250, 30,
                                                          80,  20,  320}; // CW SSB FM RTTY PSK FT8
        static const uint8_t Modes[] = {ModeCw, ModeSsb, ModeFm, ModeRttyCode, ModePsk, ModeFt8};
        static const std::vector<uint32_t> BandWeights = {20,  40, 15,  160, 30, 200, 40,
                                                          150, 20, 110, 90,  80, 45};
        static const uint8_t Bands[] = {Band1_9, Band3_5, Band3_8, Band7,  Band10,  Band14, Band18,
                                        Band21,  Band24,  Band28,  Band50, Band144, Band430};
        for (long i = 0; i < count; ++i) {
            Qso q;
            // Mostly before the contest, a tenth in the week after it.
            if (Rnd.PerMille(900))
                q.when.day = ContestStart - 1 - int32_t(Rnd.Below(uint32_t(days)));
            else
                q.when.day = ContestStart + 3 + int32_t(Rnd.Below(7));
            q.when.units = int32_t(Rnd.Below(UnitsPerDay));
            q.mode = Modes[Rnd.Pick(ModeWeights)];
            q.band = Bands[Rnd.Pick(BandWeights)];
            if ((q.band == Band144 || q.band == Band430) && q.mode != ModeFm && q.mode != ModeSsb)
                q.mode = ModeFm;
            Region region =
                q.band >= Band50 || Rnd.PerMille(600) ? RegionJA : Region(Rnd.Below(RegionUnknown));
            q.call = PickCall(region);
            bool phone = q.mode == ModeSsb || q.mode == ModeFm;
            q.sent = phone ? "59" : "599";
            q.rcvd =
                phone ? (Rnd.PerMille(800) ? "59" : "57") : (Rnd.PerMille(800) ? "599" : "579");
            if (q.mode == ModeFt8) {
                q.sent = "-" + std::to_string(1 + Rnd.Below(20));
                q.rcvd = "-" + std::to_string(1 + Rnd.Below(20));
            }
            q.entity = EntityOf(q.call);
            log.push_back(q);
        }
    }

    // The contest weekend: Saturday 09:00 to Monday 09:00 Japan time.
    void Contest(std::vector<Qso>& log, long count) {
        if (count <= 0)
            return;
        const std::string sentAge = "599" + std::to_string(OwnAge);
        std::unordered_set<std::string> worked[5];
        std::vector<size_t> contestIndex;
        for (long i = 0; i < count; ++i) {
            Qso q;
            int32_t offset = int32_t(Rnd.Next() % uint64_t(48 * UnitsPerHour)) + 9 * UnitsPerHour;
            q.when.day = ContestStart + offset / UnitsPerDay;
            q.when.units = offset % UnitsPerDay;
            int jstHour = q.when.units / UnitsPerHour;
            int bandIndex = int(Rnd.Pick(ContestBandWeights(jstHour)));
            q.band = ContestBandCodes[bandIndex];
            q.mode = ModeRttyCode;
            // A new station on this band; a big log runs out of new ones and repeats.
            for (int attempt = 0; attempt < 20; ++attempt) {
                q.call = PickCall(PickContestRegion());
                if (!worked[bandIndex].count(q.call))
                    break;
            }
            // Stations met on one band are often met again on another.
            if (!log.empty() && !contestIndex.empty() && Rnd.PerMille(150)) {
                const Qso& earlier = log[contestIndex[Rnd.Below(uint32_t(contestIndex.size()))]];
                if (!worked[bandIndex].count(earlier.call))
                    q.call = earlier.call;
            }
            q.sent = sentAge;
            q.rcvd = Exchange(q.call);
            Mistakes(q);
            q.entity = EntityOf(q.call);
            worked[bandIndex].insert(q.call);
            contestIndex.push_back(log.size());
            log.push_back(q);
        }
        // A few stations worked twice on the same band, a little later. These
        // repeats come on top of the count (the output of given options must
        // stay the same: tests and benchmarks keep results made from it).
        long dups = std::max(count >= 50 ? 3L : 0L, count / 100);
        for (long k = 0; k < dups && !contestIndex.empty(); ++k) {
            Qso q = log[contestIndex[Rnd.Below(uint32_t(contestIndex.size()))]];
            if (q.mode != ModeRttyCode || !IsContestBand(q.band))
                continue;
            int32_t units = q.when.units + int32_t(UnitsPerHour / 2 + Rnd.Below(3 * UnitsPerHour));
            q.when.day += units / UnitsPerDay;
            q.when.units = units % UnitsPerDay;
            q.rcvd = Exchange(q.call);
            log.push_back(q);
        }
    }

    static bool IsContestBand(uint8_t band) {
        return std::find(std::begin(ContestBandCodes), std::end(ContestBandCodes), band) !=
               std::end(ContestBandCodes);
    }

    // What goes wrong in a real contest log, each at a small rate.
    void Mistakes(Qso& q) {
        uint32_t r = Rnd.Below(1000);
        if (r < 12) {
            // An exchange that is no valid age.
            static const char* const Bad[] = {"599", "5992000", "599A5", "599200", "59"};
            q.rcvd = Bad[Rnd.Below(5)];
        } else if (r < 16) {
            q.rcvd = "599" + std::to_string(AgeOf(q.call) % 10); // a one-digit number
        } else if (r < 19) {
            q.rcvd = "5990" + std::to_string(AgeOf(q.call) % 100 / 10 + 1) + "5"; // a leading zero
        } else if (r < 22) {
            q.sent = "599"; // the exchange forgotten
        } else if (r < 40) {
            // A QSO outside the contest during the weekend.
            if (Rnd.PerMille(500)) {
                q.mode = Rnd.PerMille(500) ? ModeCw : ModePsk;
            } else {
                static const uint8_t Other[] = {Band1_9, Band3_8, Band10, Band18, Band24, Band50};
                q.band = Other[Rnd.Below(6)];
            }
        } else if (r < 64) {
            CompoundCall(q);
        }
    }

    void CompoundCall(Qso& q) {
        std::string call = q.call;
        switch (Rnd.Below(6)) {
        case 0: // JA1ABC/2: operating from another call area
        case 1: {
            std::string ja = PickCall(RegionJA);
            char digit = AreaDigit(ja);
            char other = char('0' + (digit - '0' + 1 + Rnd.Below(9)) % 10);
            q.call = ja + "/" + other;
            break;
        }
        case 2: // KH0/JA1XYZ: a Japanese operator abroad
            q.call = std::string(Rnd.PerMille(500) ? "KH0/" : "KH2/") + PickCall(RegionJA);
            break;
        case 3: // W1AW/4
            q.call = PickCall(RegionNA);
            if (AreaDigit(q.call) != '\0' && q.call[0] != 'V')
                q.call += "/" + std::string(1, char('0' + Rnd.Below(10)));
            break;
        case 4: // JA3XXX/P
            q.call = PickCall(RegionJA) + "/P";
            break;
        default: // DL1ABC/P, G4XYZ/M
            q.call = PickCall(RegionEU) + (Rnd.PerMille(500) ? "/P" : "/M");
            break;
        }
        if (q.call.size() > 16)
            q.call = call;
        q.rcvd = Exchange(q.call);
    }

    const Options& Opt;
    std::vector<std::string>* Pools;
    Random Rnd;
    // Saturday 6 January 2024, Japan time.
    const int32_t ContestStart = DayNumber(2024, 1, 6);
    const unsigned OwnAge = 52;
};

bool WriteLog(const std::string& path, const std::vector<Qso>& log) {
    LOGHEAD head;
    head.InitNew();
    head.setIndexForm(2);
    head.setCount(int32_t(log.size()));
    head.setModeName(0, "FT8");

    std::vector<uint8_t> index;
    index.reserve(log.size() * IndexEntrySize);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::cerr << "make-sample-log: cannot create '" << path << "': " << std::strerror(errno)
                  << "\n";
        return false;
    }
    uint8_t block[HeaderBlockSize] = {};
    std::memcpy(block, head.raw.data(), HeaderSize);
    bool ok = std::fwrite(block, 1, sizeof block, f) == sizeof block;
    Random freqRnd(0x6E7672); // frequencies only; kept apart so they never move the QSOs
    for (const Qso& q : log) {
        QSOREC rec;
        StoreMoment(rec, q.when);
        rec.setCall(q.call);
        rec.setSent(q.sent);
        rec.setRcvd(q.rcvd);
        rec.setBand(q.band);
        rec.setFreq(FrequencyOf(q.band, q.mode, freqRnd));
        rec.setMode(q.mode);
        rec.setOPT1(q.entity.designator);
        rec.setOPT2(q.entity.continent);
        ok = ok && std::fwrite(rec.raw.data(), 1, RecordSize, f) == size_t(RecordSize);
        index.insert(index.end(), rec.indexEntry(), rec.indexEntry() + IndexEntrySize);
    }
    ok = ok && (index.empty() || std::fwrite(index.data(), 1, index.size(), f) == index.size());
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        std::cerr << "make-sample-log: cannot write '" << path << "'\n";
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseOptions(argc, argv, opt))
        return 2;
    std::vector<std::string> pools[Regions];
    if (!LoadCalls(opt.scp, pools))
        return 1;
    Generator generator(opt, pools);
    std::vector<Qso> log = generator.Build();
    return WriteLog(opt.output, log) ? 0 : 1;
}
