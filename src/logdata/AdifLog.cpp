// The ADIF reader (ADI form): <NAME:LENGTH[:TYPE]>data fields in any letter
// case, an optional header ended by <EOH>, records ended by <EOR>, the length
// counted in bytes, text outside fields ignored.
#include <cstring>
#include <string>

#include "logdata/ImportLog.h"
#include "settings/Settings.h"

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool Is(std::string_view name, std::string_view upper) {
    if (name.size() != upper.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (Upper(name[i]) != upper[i])
            return false;
    return true;
}

std::string Where(uint64_t record) {
    return (Language != 0 ? "Record " : "レコード ") + std::to_string(record);
}

// The fields of one record that the mapping reads.
struct AdifFields {
    std::string_view Call, Date, Time, Band, Freq, Mode, RstSent, RstRcvd, StxString, Stx,
        SrxString, Srx, Cont, Mult;
    bool Any = false;
    std::string Broken; // why the record cannot be taken; empty when it can

    void Set(std::string_view name, std::string_view data) {
        Any = true;
        struct Slot {
            std::string_view Name;
            std::string_view AdifFields::*Field;
        };
        using namespace std::string_view_literals;
        // By first letter: only the names of that letter are compared.
        static constexpr Slot Slots[] = {
            {"APP_KORVANT_MULT"sv, &AdifFields::Mult},
            {"BAND"sv, &AdifFields::Band},
            {"CALL"sv, &AdifFields::Call},
            {"CONT"sv, &AdifFields::Cont},
            {"FREQ"sv, &AdifFields::Freq},
            {"MODE"sv, &AdifFields::Mode},
            {"QSO_DATE"sv, &AdifFields::Date},
            {"RST_SENT"sv, &AdifFields::RstSent},
            {"RST_RCVD"sv, &AdifFields::RstRcvd},
            {"STX_STRING"sv, &AdifFields::StxString},
            {"STX"sv, &AdifFields::Stx},
            {"SRX_STRING"sv, &AdifFields::SrxString},
            {"SRX"sv, &AdifFields::Srx},
            {"TIME_ON"sv, &AdifFields::Time},
        };
        if (name.empty())
            return;
        size_t first = 0, last = 0; // Slots[first] to Slots[last - 1]
        switch (Upper(name[0])) {
        case 'A':
            first = 0, last = 1;
            break;
        case 'B':
            first = 1, last = 2;
            break;
        case 'C':
            first = 2, last = 4;
            break;
        case 'F':
            first = 4, last = 5;
            break;
        case 'M':
            first = 5, last = 6;
            break;
        case 'Q':
            first = 6, last = 7;
            break;
        case 'R':
            first = 7, last = 9;
            break;
        case 'S':
            first = 9, last = 13;
            break;
        case 'T':
            first = 13, last = 14;
            break;
        default:
            return;
        }
        for (size_t i = first; i < last; ++i)
            if (Is(name, Slots[i].Name)) {
                this->*Slots[i].Field = data;
                return;
            }
    }
};

// A decimal number in MHz as kHz; false when it is not one.
bool MhzToKhz(std::string_view text, double& khz) {
    double v = 0, scale = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0)
                v = v * 10 + (c - '0');
            else {
                v += (c - '0') * scale;
                scale /= 10;
            }
        } else if (c == '.' && scale == 0)
            scale = 0.1;
        else
            return false;
    }
    khz = v * 1000;
    return digits;
}

void Take(const AdifFields& f, uint64_t number, CLogImport& into) {
    const std::string where = Where(number);
    if (!f.Broken.empty()) {
        into.Problem(where, f.Broken);
        return;
    }
    ForeignQso q;
    q.Call = f.Call;
    q.Date = std::string(f.Date);
    q.Time = f.Time;
    q.Band = f.Band;
    if (!f.Freq.empty()) {
        q.FreqGiven = true;
        double khz;
        if (MhzToKhz(f.Freq, khz))
            q.FreqKhz = khz;
        else if (f.Band.empty()) {
            into.Problem(where, (Language != 0 ? "frequency is not a number '"
                                               : "周波数が数値ではありません '") +
                                    ShownPiece(f.Freq) + "'");
            return;
        }
    }
    q.Mode = f.Mode;
    q.Sent = std::string(f.RstSent) + std::string(f.StxString.empty() ? f.Stx : f.StxString);
    q.Rcvd = std::string(f.RstRcvd) + std::string(f.SrxString.empty() ? f.Srx : f.SrxString);
    q.Continent = f.Cont;
    q.Mult = f.Mult;
    QSOREC record;
    if (BuildQsoRecord(q, where, into, record) && !into.Put(record))
        into.Stopped = true;
}

} // namespace

void ReadAdif(std::string_view text, CLogImport& into) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    uint64_t number = 1; // of the record being read
    AdifFields fields;
    const bool english = Language != 0;
    while (p < end && !into.Stopped) {
        // The next field mostly follows after a space or a line end: a few
        // bytes are looked at before the library's search is called.
        const char* open = nullptr;
        for (const char* q = p; q < end && q < p + 4; ++q)
            if (*q == '<') {
                open = q;
                break;
            }
        if (!open && p + 4 < end)
            open = static_cast<const char*>(std::memchr(p + 4, '<', size_t(end - p - 4)));
        if (!open)
            break;
        // A "<" of the text before the field starts nothing: the field's own
        // is the last one before the ">".
        // The tag's first ":" is noted on the way.
        const char* close = nullptr;
        const char* colonAt = nullptr;
        for (const char* q = open + 1; q < end; ++q) {
            const char c = *q;
            if (c == '>') {
                close = q;
                break;
            }
            if (c == '<') {
                open = q;
                colonAt = nullptr;
            } else if (c == ':' && !colonAt) {
                colonAt = q;
            }
        }
        if (!close) {
            // A "<" in the text after the last field: only a field can be broken here.
            fields.Any = true;
            if (fields.Broken.empty())
                fields.Broken = english ? "a field is cut off by the end of the file"
                                        : "フィールドがファイルの終わりで切れています";
            break;
        }
        std::string_view tag(open + 1, size_t(close - open - 1));
        p = close + 1;
        // Tags are short: looked through here rather than by a library call.
        auto find = [](std::string_view in, char c) {
            for (size_t i = 0; i < in.size(); ++i)
                if (in[i] == c)
                    return i;
            return std::string_view::npos;
        };
        const size_t colon = colonAt ? size_t(colonAt - open - 1) : std::string_view::npos;
        std::string_view name = tag.substr(0, colon);
        if (colon == std::string_view::npos) {
            if (Is(name, "EOH")) {
                fields = AdifFields(); // the header's fields are not QSOs
                continue;
            }
            if (Is(name, "EOR")) {
                if (fields.Any)
                    Take(fields, number, into);
                ++number;
                fields = AdifFields();
            }
            // Any other "<...>" is text outside the fields.
            continue;
        }
        std::string_view rest = tag.substr(colon + 1);
        std::string_view length = rest.substr(0, find(rest, ':'));
        bool numeric = !length.empty();
        uint64_t n = 0;
        for (char c : length) {
            if (c < '0' || c > '9') {
                numeric = false;
                break;
            }
            n = n > (uint64_t(1) << 60) ? n : n * 10 + uint64_t(c - '0');
        }
        fields.Any = true;
        if (!numeric) {
            if (fields.Broken.empty())
                fields.Broken = (english ? "the length of <" : "<") + ShownPiece(tag) +
                                (english ? "> is not a number" : "> の長さが数字ではありません");
            continue;
        }
        if (n > uint64_t(end - p)) {
            if (fields.Broken.empty())
                fields.Broken = (english ? "the length of <" : "<") + ShownPiece(tag) +
                                (english ? "> reaches past the end of the file"
                                         : "> の長さがファイルの終わりを越えています");
            p = end;
            break;
        }
        fields.Set(name, std::string_view(p, size_t(n)));
        p += n;
    }
    if (fields.Any && !into.Stopped)
        into.Problem(Where(number), fields.Broken.empty()
                                        ? (english ? "no <EOR> at the end of the file"
                                                   : "ファイルの終わりに<EOR>がありません")
                                        : fields.Broken);
}
