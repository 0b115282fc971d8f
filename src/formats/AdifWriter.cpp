// SPDX-License-Identifier: GPL-3.0-or-later
// The ADIF 3.1 log of the contest QSOs, written from the work log.
#include "formats/AdifWriter.h"

#include <cstdio>
#include <ctime>

#include "common/MsgBox.h"
#include "formats/CabrilloWriter.h"
#include "formats/ImportLog.h"
#include "reports/ReportFile.h"
#include "settings/Settings.h"

namespace {

void Field(std::string& out, const char* name, std::string_view data) {
    if (data.empty())
        return;
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(data.size());
    out += '>';
    out += data;
    out += ' ';
}

} // namespace

std::string AdifQsoRecord(const QSOREC& record, const LOGHEAD& head, const LoggedTexts* logged) {
    std::string out;
    Field(out, "CALL", record.call());
    // A record whose date or time is impossible gets neither.
    if (IsPossibleQsoTime(record)) {
        char date[16], time[16];
        const unsigned t = record.time();
        std::snprintf(date, sizeof date, "%04u%02u%02u", FullYear(record),
                      unsigned(record.date()) / 100, unsigned(record.date()) % 100);
        std::snprintf(time, sizeof time, "%02u%02u%02u", t / 1800, (t / 30) % 60, (t % 30) * 2);
        Field(out, "QSO_DATE", date);
        Field(out, "TIME_ON", time);
    }
    Field(out, "BAND", AdifBandName(record.band()));
    // The frequency field is the logging program's: it is given only when it
    // reads as kHz inside the record's band.
    double low, high;
    BandRangeKhz(record.band(), low, high);
    if (record.freq() != 0 && record.freq() >= low && record.freq() <= high) {
        char mhz[16];
        std::snprintf(mhz, sizeof mhz, "%u.%03u", record.freq() / 1000u, record.freq() % 1000u);
        Field(out, "FREQ", mhz);
    }
    Field(out, "MODE", ModeName(head, record.mode()));
    std::string_view sent = logged ? std::string_view(logged->Sent) : record.sent();
    std::string_view rcvd = logged ? std::string_view(logged->Rcvd) : record.rcvd();
    Field(out, "RST_SENT", sent.substr(0, 3));
    Field(out, "STX_STRING", sent.size() > 3 ? sent.substr(3) : std::string_view());
    Field(out, "RST_RCVD", rcvd.substr(0, 3));
    Field(out, "SRX_STRING", rcvd.size() > 3 ? rcvd.substr(3) : std::string_view());
    // The continent the log held decided the points; one corrected in the
    // multiplier edit since the run is the one written.
    Field(out, "CONT",
          logged && record.OPT2() == logged->Classified ? std::string_view(logged->Continent)
                                                        : record.OPT2());
    Field(out, "APP_KORVANT_MULT", record.OPT1());
    Field(out, "APP_KORVANT_POINTS", record.points());
    out += "<EOR>";
    return out;
}

std::string AdifPath(const CContest& contest) {
    std::string path = CabrilloPath(contest);
    if (path.size() < 4)
        return std::string();
    path.erase(path.size() - 4);
    return path + ".adi";
}

bool WriteAdif(const CContest& contest, const std::string& path) {
    CReportFile f;
    if (!f.Create(path))
        return false;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (const std::tm* parts = std::gmtime(&now)) // one thread: the shared result serves
        utc = *parts;
    std::strftime(stamp, sizeof stamp, "%Y%m%d %H%M%S", &utc);
    std::string head = "KORVANT ADIF log of the BELKO RTTY Contest QSOs\n";
    Field(head, "ADIF_VER", "3.1.0");
    Field(head, "PROGRAMID", "KORVANT");
    Field(head, "PROGRAMVERSION", KORVANT_VERSION);
    Field(head, "CREATED_TIMESTAMP", stamp);
    head += "\n<EOH>\n";
    f.Write(head);
    const int32_t count = WorkLog.GetCount();
    unsigned noMoment = 0;
    for (int32_t i = 0; i < count; ++i) {
        QSOREC rec;
        WorkLog.ReadRecord(i, rec);
        if (!IsPossibleQsoTime(rec))
            ++noMoment;
        f.Write(AdifQsoRecord(rec, WorkLog.Head(), contest.LoggedFor(rec)) + "\n");
    }
    if (!f.Commit())
        return false;
    // The log is complete, but some QSOs have no date and time in it.
    if (noMoment != 0) {
        if (Language != 0)
            WarningBox("%u QSO(s) with an impossible date or time were written to '%s' without "
                       "QSO_DATE and TIME_ON.",
                       noMoment, path.c_str());
        else
            WarningBox(
                "日付または時刻が正しくない %u QSOを QSO_DATEとTIME_ONなしで'%s'に書き込みました.",
                noMoment, path.c_str());
    }
    return true;
}
