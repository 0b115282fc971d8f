// SPDX-License-Identifier: GPL-3.0-or-later
// The ADIF reader (ADI form): <NAME:LENGTH[:TYPE]>data fields in any letter
// case, an optional header ended by <EOH>, records ended by <EOR>, the length
// counted in bytes, text outside fields ignored.
#include <algorithm>
#include <bit>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/Workers.h"
#include "formats/ImportLog.h"
#include "settings/Settings.h"

namespace {

// Is for a name of a known length: files mostly write names in capitals, so
// the bytes are compared as they stand first.
template <size_t N> bool IsName(std::string_view name, const char (&upper)[N]) {
    return name.size() == N - 1 && (std::memcmp(name.data(), upper, N - 1) == 0 ||
                                    SameIgnoringAsciiCase(name, std::string_view(upper, N - 1)));
}

std::string Where(uint64_t record) {
    return (Language != 0 ? "Record " : "レコード ") + std::to_string(record);
}

// Eight bytes of the file at once, for telling a field name apart by one
// comparison (little-endian machines only: the byte first in the file is the
// lowest of the word).
constexpr bool WordScan = std::endian::native == std::endian::little;
constexpr uint64_t Ones = 0x0101010101010101u;

uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The word of a name of at most 8 bytes, as Load8 gives it, zero past its end.
template <size_t N> constexpr uint64_t Word(const char (&name)[N]) {
    static_assert(N - 1 <= 8);
    uint64_t v = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        v |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return v;
}

// The high bit of every byte of v that is 0 (exact for the lowest such byte;
// a byte above it may be marked too).
uint64_t ZeroBytes(uint64_t v) {
    return (v - Ones) & ~v & (Ones * 0x80);
}

// The fields of one record that the mapping reads.
struct AdifFields {
    std::string_view Call, Date, Time, Band, Freq, Mode, RstSent, RstRcvd, StxString, Stx,
        SrxString, Srx, Cont, Mult;
    bool Any = false;
    std::string Broken; // why the record cannot be taken; empty when it can

    void Set(std::string_view name, std::string_view data) {
        Any = true;
        // By length, then by name: only names of that length are compared.
        switch (name.size()) {
        case 3:
            if (IsName(name, "STX"))
                Stx = data;
            else if (IsName(name, "SRX"))
                Srx = data;
            break;
        case 4:
            switch (AsciiUpper(name[0])) {
            case 'B':
                if (IsName(name, "BAND"))
                    Band = data;
                break;
            case 'C':
                if (IsName(name, "CALL"))
                    Call = data;
                else if (IsName(name, "CONT"))
                    Cont = data;
                break;
            case 'F':
                if (IsName(name, "FREQ"))
                    Freq = data;
                break;
            case 'M':
                if (IsName(name, "MODE"))
                    Mode = data;
                break;
            }
            break;
        case 7:
            if (IsName(name, "TIME_ON"))
                Time = data;
            break;
        case 8:
            if (IsName(name, "QSO_DATE"))
                Date = data;
            else if (IsName(name, "RST_SENT"))
                RstSent = data;
            else if (IsName(name, "RST_RCVD"))
                RstRcvd = data;
            break;
        case 10:
            if (IsName(name, "STX_STRING"))
                StxString = data;
            else if (IsName(name, "SRX_STRING"))
                SrxString = data;
            break;
        case 16:
            if (IsName(name, "APP_KORVANT_MULT"))
                Mult = data;
            break;
        }
    }
};

using Slot = std::string_view AdifFields::*;

// The field of a name of size bytes, at most 8, whose word is word (as Load8
// gives it, zero past its end): the names the mapping reads as written in
// capitals; nullptr for any other name (Set then looks at it).
Slot SlotOf(uint64_t word, size_t size) {
    // The size too: a name with a zero byte past its letters has the same word.
    switch (word) {
    case Word("CALL"):
        return size == 4 ? &AdifFields::Call : nullptr;
    case Word("QSO_DATE"):
        return size == 8 ? &AdifFields::Date : nullptr;
    case Word("TIME_ON"):
        return size == 7 ? &AdifFields::Time : nullptr;
    case Word("BAND"):
        return size == 4 ? &AdifFields::Band : nullptr;
    case Word("FREQ"):
        return size == 4 ? &AdifFields::Freq : nullptr;
    case Word("MODE"):
        return size == 4 ? &AdifFields::Mode : nullptr;
    case Word("RST_SENT"):
        return size == 8 ? &AdifFields::RstSent : nullptr;
    case Word("RST_RCVD"):
        return size == 8 ? &AdifFields::RstRcvd : nullptr;
    case Word("STX"):
        return size == 3 ? &AdifFields::Stx : nullptr;
    case Word("SRX"):
        return size == 3 ? &AdifFields::Srx : nullptr;
    case Word("CONT"):
        return size == 4 ? &AdifFields::Cont : nullptr;
    }
    return nullptr;
}

// SlotOf for a name of 9 to 16 bytes, of the words first and second.
Slot SlotOf(uint64_t first, uint64_t second, size_t size) {
    if (first == Word("STX_STRI") && second == Word("NG") && size == 10)
        return &AdifFields::StxString;
    if (first == Word("SRX_STRI") && second == Word("NG") && size == 10)
        return &AdifFields::SrxString;
    if (first == Word("APP_KORV") && second == Word("ANT_MULT") && size == 16)
        return &AdifFields::Mult;
    return nullptr;
}

// The bytes that end a field name inside a tag: ":", ">" and "<".
struct NameStops {
    bool Stop[256] = {};
    constexpr NameStops() { Stop[':'] = Stop['>'] = Stop['<'] = true; }
};
constexpr NameStops Stops;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A value without the blanks around it: loggers that keep fixed-width fields
// write "JA1ZZZ    " and "599 ", which mean what they say without them.
// A report as the log data file holds it, RST and number in one text, from
// the RST and the exchange fields. Contest loggers write the exchange field
// in their own ways: the number alone ("45"), the whole exchange with the
// RST again ("599 45", "59945"), or the two apart by a blank. Blanks inside
// are dropped, and an exchange that already begins with the RST (and goes
// on after it) is taken whole.
void ExchangeOf(std::string_view rst, std::string_view exchange, std::string& into) {
    std::string joined;
    for (char c : exchange)
        if (c != ' ' && c != '\t')
            joined += c;
    into.clear();
    if (rst.empty() || !(joined.size() > rst.size() && joined.starts_with(rst)))
        into.assign(rst);
    into += joined;
}

std::string_view Unpadded(std::string_view value) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && blank(value.back()))
        value.remove_suffix(1);
    return value;
}

void Take(const AdifFields& given, uint64_t number, CLogImport& into) {
    const ProblemPlace where{Where, number};
    if (!given.Broken.empty()) {
        into.Problem(where, given.Broken);
        return;
    }
    AdifFields f;
    for (Slot slot :
         {&AdifFields::Call, &AdifFields::Date, &AdifFields::Time, &AdifFields::Band,
          &AdifFields::Freq, &AdifFields::Mode, &AdifFields::RstSent, &AdifFields::RstRcvd,
          &AdifFields::StxString, &AdifFields::Stx, &AdifFields::SrxString, &AdifFields::Srx,
          &AdifFields::Cont, &AdifFields::Mult})
        f.*slot = Unpadded(given.*slot);
    ForeignQso q;
    q.Call = f.Call;
    q.Date = f.Date;
    q.Time = f.Time;
    q.Band = f.Band;
    if (!f.Freq.empty()) {
        q.FreqGiven = true;
        double khz;
        uint64_t whole;
        if (ParseDecimal(f.Freq, 3, khz, whole)) {
            q.FreqKhz = khz;
            q.WholeKhz = whole > UINT32_MAX ? UINT32_MAX : uint32_t(whole);
        } else if (f.Band.empty()) {
            into.Problem(where, (Language != 0 ? "frequency is not a number '"
                                               : "周波数が数値ではありません '") +
                                    ShownPiece(f.Freq) + "'");
            return;
        }
    }
    q.Mode = f.Mode;
    ExchangeOf(f.RstSent, f.StxString.empty() ? f.Stx : f.StxString, q.Sent);
    ExchangeOf(f.RstRcvd, f.SrxString.empty() ? f.Srx : f.SrxString, q.Rcvd);
    q.Continent = f.Cont;
    q.Mult = f.Mult;
    QSOREC record;
    if (BuildQsoRecord(q, where, into, record) && !into.PutQso(record, number))
        into.Stopped = true;
}

// One tag, from its "<" to its ">".
struct Tag {
    const char* Open = nullptr;  // the field's own "<"
    const char* Close = nullptr; // its ">"; nullptr when the file ends first
    const char* Colon = nullptr; // the first ":" after Open; nullptr when none
    bool Numeric = false;        // the length is digits
    uint64_t Length = 0;
    Slot Field = nullptr; // the field of the name when SlotOf knows it
};

uint64_t AddDigit(uint64_t n, char c) {
    // Held at a value past every file once it is that large.
    return n > (uint64_t(1) << 60) ? n : n * 10 + uint64_t(c - '0');
}

// The tag whose "<" is at open. A "<" of the text before the field starts
// nothing: the field's own is the last one before the ">".
Tag ReadTag(const char* open, const char* end) {
    Tag t;
    t.Open = open;
    // The common tag, <NAME>, <NAME:LENGTH> or <NAME:LENGTH:TYPE>, without
    // another "<" inside: read in one pass.
    const char* q = open + 1;
    // A name the mapping reads, as written in capitals, is told by the
    // bytes before the first ":" of the tag.
    if constexpr (WordScan) {
        if (end - q >= 9) {
            const uint64_t v = Load8(q);
            uint64_t colons = ZeroBytes(v ^ (Ones * ':'));
            size_t size = 8;
            if (colons != 0)
                size = size_t(std::countr_zero(colons) / 8);
            else if (q[8] != ':')
                size = 0; // longer than 8 bytes, or no ":"
            if (size != 0) {
                const uint64_t word = size == 8 ? v : v & ((uint64_t(1) << (8 * size)) - 1);
                t.Field = SlotOf(word, size);
            } else if (end - q >= 17 && q[8] != ':') {
                // 9 to 16 bytes: the second word too.
                const uint64_t w = Load8(q + 8);
                colons = ZeroBytes(w ^ (Ones * ':'));
                if (colons != 0)
                    size = 8 + size_t(std::countr_zero(colons) / 8);
                else if (q[16] == ':')
                    size = 16;
                if (size > 8) {
                    const size_t more = size - 8;
                    t.Field =
                        SlotOf(v, more == 8 ? w : w & ((uint64_t(1) << (8 * more)) - 1), size);
                }
            }
            if (t.Field)
                q += size; // at the ":"
        }
    }
    if (!t.Field) {
        while (q < end && !Stops.Stop[static_cast<unsigned char>(*q)])
            ++q;
    }
    if (q < end && *q == '>') {
        t.Close = q;
        return t;
    }
    if (q < end && *q == ':') {
        t.Colon = q;
        const char* d = q + 1;
        uint64_t n = 0;
        // Lengths are mostly one or two digits followed by the ">".
        const unsigned first = end - d >= 3 ? unsigned(static_cast<unsigned char>(d[0])) - '0' : 10;
        const unsigned second = first < 10 ? unsigned(static_cast<unsigned char>(d[1])) - '0' : 10;
        if (first < 10 && second >= 10) {
            n = first;
            d += 1;
        } else if (first < 10 && unsigned(static_cast<unsigned char>(d[2])) - '0' >= 10) {
            n = first * 10 + second;
            d += 2;
        } else {
            while (d < end && IsDigit(*d))
                n = n * 10 + uint64_t(*d++ - '0');
            // More than 18 digits: past every file (what AddDigit holds it at).
            if (d - q - 1 > 18)
                n = uint64_t(1) << 62;
        }
        const char* close = d;
        if (close < end && *close == ':')
            while (close < end && *close != '>' && *close != '<')
                ++close;
        if (close < end && *close == '>') {
            t.Close = close;
            t.Numeric = d > q + 1; // the digits end at the ":" or ">"
            t.Length = n;
            return t;
        }
    }
    // Anything else: the ">" found first, the last "<" before it.
    t = Tag();
    t.Open = open;
    for (q = open + 1; q < end; ++q) {
        const char c = *q;
        if (c == '>') {
            t.Close = q;
            break;
        }
        if (c == '<') {
            t.Open = q;
            t.Colon = nullptr;
        } else if (c == ':' && !t.Colon) {
            t.Colon = q;
        }
    }
    if (!t.Close || !t.Colon)
        return t;
    // The length: the digits between the first ":" and the next ":" or ">".
    const char* d = t.Colon + 1;
    t.Numeric = d < t.Close && *d != ':';
    for (; d < t.Close && *d != ':'; ++d) {
        if (!IsDigit(*d)) {
            t.Numeric = false;
            break;
        }
        t.Length = AddDigit(t.Length, *d);
    }
    return t;
}

const char* RecordEndFrom(const char* from, const char* end);

// Where a read of a piece of the file stopped.
struct AdifStop {
    const char* At = nullptr; // the first byte not read
    uint64_t Number = 0;      // of the record being read there
    bool Fresh = true;        // no field of that record read yet
};

// Reads the records from p, where record `number` is being read with the
// fields it has so far, until the first tag or field that reaches stop or
// past it has been read; fields is then the record being read there. A read
// that reaches the end of the file reports what the end cuts off.
AdifStop ReadPiece(const char* p, const char* stop, const char* end, uint64_t number,
                   AdifFields& fields, CLogImport& into) {
    const bool english = Language != 0;
    while (p < stop && !into.Stopped) {
        // The next field mostly follows at once or after a space or a line
        // end: two bytes are looked at before the library's search is called.
        const char* open = nullptr;
        if (*p == '<')
            open = p;
        else if (p + 1 < end && p[1] == '<')
            open = p + 1;
        else if (p + 2 < stop)
            // Only up to stop: the text after it is the next read's, which
            // lets go of the pages of a long run without a field first.
            open = static_cast<const char*>(std::memchr(p + 2, '<', size_t(stop - p - 2)));
        if (!open && stop < end) {
            p = stop;
            break;
        }
        if (!open) {
            p = end;
            break;
        }
        const Tag tag = ReadTag(open, end);
        if (!tag.Close) {
            // A "<" in the text after the last field: only a field can be broken here.
            fields.Any = true;
            if (fields.Broken.empty())
                fields.Broken = english ? "a field is cut off by the end of the file"
                                        : "フィールドがファイルの終わりで切れています";
            p = end;
            break;
        }
        p = tag.Close + 1;
        if (!tag.Colon) {
            const std::string_view name(tag.Open + 1, size_t(tag.Close - tag.Open - 1));
            if (IsName(name, "EOH")) {
                fields = AdifFields(); // the header's fields are not QSOs
                continue;
            }
            if (IsName(name, "EOR")) {
                if (fields.Any)
                    Take(fields, number, into);
                ++number;
                fields = AdifFields();
            }
            // Any other "<...>" is text outside the fields.
            continue;
        }
        fields.Any = true;
        if (!tag.Numeric) {
            if (fields.Broken.empty()) {
                const std::string_view whole(tag.Open + 1, size_t(tag.Close - tag.Open - 1));
                fields.Broken = (english ? "the length of <" : "<") + ShownPiece(whole) +
                                (english ? "> is not a number" : "> の長さが数字ではありません");
            }
            continue;
        }
        const uint64_t n = tag.Length;
        if (n > uint64_t(end - p)) {
            if (fields.Broken.empty()) {
                const std::string_view whole(tag.Open + 1, size_t(tag.Close - tag.Open - 1));
                fields.Broken = (english ? "the length of <" : "<") + ShownPiece(whole) +
                                (english ? "> reaches past the end of the file"
                                         : "> の長さがファイルの終わりを越えています");
            }
            // Only this record is lost: the reading goes on after its
            // <EOR>, at the next record.
            const char* next = RecordEndFrom(p, end);
            if (!next) {
                p = end;
                break;
            }
            into.Problem(ProblemPlace{Where, number},
                         fields.Broken + (english ? "; the record was skipped up to its <EOR>"
                                                  : "; このレコードを<EOR>まで読み飛ばしました"));
            ++number;
            fields = AdifFields();
            p = next;
            continue;
        }
        if (tag.Field) {
            fields.*tag.Field = std::string_view(p, size_t(n));
        } else {
            fields.Set(std::string_view(tag.Open + 1, size_t(tag.Colon - tag.Open - 1)),
                       std::string_view(p, size_t(n)));
        }
        p += n;
    }
    if (p == end && fields.Any && !into.Stopped)
        into.Problem(ProblemPlace{Where, number},
                     fields.Broken.empty() ? (english ? "no <EOR> at the end of the file"
                                                      : "ファイルの終わりに<EOR>がありません")
                                           : fields.Broken);
    return AdifStop{p, number, !fields.Any};
}

// The end of the first "<EOR>" (any letter case) at or after from; nullptr
// when there is none. A record mostly ends there: a piece of the file read
// from there on is checked against the piece before it.
const char* RecordEndFrom(const char* from, const char* end) {
    while (from < end) {
        const char* open = static_cast<const char*>(std::memchr(from, '<', size_t(end - from)));
        if (!open || end - open < 5)
            return nullptr;
        if (AsciiUpper(open[1]) == 'E' && AsciiUpper(open[2]) == 'O' &&
            AsciiUpper(open[3]) == 'R' && open[4] == '>')
            return open + 5;
        from = open + 1;
    }
    return nullptr;
}

// The QSOs and problems of one piece of the file, kept in the order of their
// record numbers (counted from the piece's start) until they are put into
// the import of the whole file. Its user modes are its own: their codes are
// changed into the whole file's when the piece is put.
class CAdifPiece : public CLogImport {
  public:
    using CLogImport::Problem;
    bool Put(const QSOREC& record) override { return PutPrepared(record, 0, 1); }
    // The whole file's import prepares the QSOs of its pieces where they are read.
    uint8_t Prepare(QSOREC& record) const override { return Receiver->Prepare(record); }
    bool PutPrepared(const QSOREC& record, uint64_t place, uint8_t kind) override {
        NoteModes(place);
        Records.push_back(record);
        RecordPlaces.push_back(place);
        Kinds.push_back(kind);
        return true;
    }
    void Problem(const ProblemPlace& where, const std::string& what) override {
        NoteModes(where.Number);
        ProblemPlaces.push_back(where.Number);
        // Only the first ProblemLines of the whole file are kept as text, and
        // those of any piece are among its own first ProblemLines.
        if (Whats.size() < ProblemLines)
            Whats.push_back(what);
    }
    // Empty again for another piece, its rooms kept.
    void Clear() {
        Records.clear();
        RecordPlaces.clear();
        Kinds.clear();
        ModePlaces.clear();
        ProblemPlaces.clear();
        Whats.clear();
        Head = LOGHEAD();
        Failed = false;
        LastModeName.clear();
        LastModeCabrillo = false;
        LastModeCode = 0;
    }

    // Every record ends as a QSO or a problem: a mode that is new to the
    // piece's table by then was named first by that record.
    void NoteModes(uint64_t place) {
        while (ModePlaces.size() < size_t(UserModeCount) &&
               !Head.modeName(int(ModePlaces.size())).empty())
            ModePlaces.push_back(place);
    }

    const CLogImport* Receiver = nullptr; // the import of the whole file
    std::vector<uint64_t> ModePlaces;     // where each user mode was named first
    std::vector<QSOREC> Records;
    std::vector<uint64_t> RecordPlaces, ProblemPlaces;
    std::vector<uint8_t> Kinds; // what Prepare said of each record
    std::vector<std::string> Whats;
    AdifStop End;
    AdifFields Open;     // the record being read at End
    bool Failed = false; // the reading of the piece failed (no memory)
};

// Puts the QSOs and problems of piece, whose record numbers start at first,
// into into; false when the piece cannot be put as the reading of the whole
// file in one pass would give it (its user modes find no codes there, or it
// filled its own table), and into is then as it was.
bool PutPiece(CAdifPiece& piece, uint64_t first, CLogImport& into) {
    // The codes the piece's modes get, found on the whole file's table as it
    // stands and given back; they are put into it only as the QSOs that
    // named them first are put, so a stop leaves the table as one pass does.
    uint8_t codes[UserModeCount] = {};
    const size_t named = piece.ModePlaces.size();
    const LOGHEAD saved = into.Head;
    for (size_t k = 0; k < named; ++k) {
        // A full table of the piece's own may have refused a mode that the
        // whole file's has.
        if (k == UserModeCount - 1 || !into.ModeCode(piece.Head.modeName(int(k)), codes[k])) {
            into.Head = saved;
            return false;
        }
    }
    into.Head = saved;
    size_t r = 0, q = 0, m = 0;
    while (r < piece.Records.size() || q < piece.ProblemPlaces.size()) {
        const bool problem =
            q < piece.ProblemPlaces.size() &&
            (r == piece.Records.size() || piece.ProblemPlaces[q] < piece.RecordPlaces[r]);
        const uint64_t place = problem ? piece.ProblemPlaces[q] : piece.RecordPlaces[r];
        for (; m < named && piece.ModePlaces[m] <= place; ++m)
            into.ModeCode(piece.Head.modeName(int(m)), codes[m]);
        if (problem) {
            into.Problem(ProblemPlace{Where, first + place},
                         q < piece.Whats.size() ? piece.Whats[q] : std::string());
            ++q;
            continue;
        }
        QSOREC& record = piece.Records[r];
        if (record.mode() >= FirstUserMode)
            record.setMode(codes[record.mode() - FirstUserMode]);
        if (!into.PutPrepared(record, first + place, piece.Kinds[r])) {
            into.Stopped = true;
            return true;
        }
        ++r;
    }
    return true;
}

// The size of a piece of the file that one thread reads at a time: small
// enough for its records to be put while they are still in the processor's
// cache, large enough for few hand-overs.
constexpr size_t PieceBytes = size_t(256) << 10;
constexpr size_t FirstPieceBytes = size_t(16) << 10;
// The first pieces double in size up to PieceBytes in this many steps.
constexpr size_t PieceSteps = 5;
static_assert(FirstPieceBytes << (PieceSteps - 1) == PieceBytes);
// The pages of the file that have been put are let go in steps of this size.
constexpr size_t ReleaseBytes = size_t(4) << 20;

// Reads the pieces of a file between cuts on a few threads, a number of
// pieces ahead of the one that is being put, at most; the pieces are put in
// their order by the thread that reads the file.
class CPieceReaders {
  public:
    CPieceReaders(const std::vector<const char*>& cuts, const char* end, unsigned threads,
                  const CLogImport& receiver)
        : Cuts(cuts), End(end), Slots(4 * size_t(threads)), Done(cuts.size() - 1, false) {
        for (CAdifPiece& slot : Slots) {
            slot.Receiver = &receiver;
            slot.Continents = receiver.Continents;
        }
        try {
            for (unsigned t = 0; t < threads; ++t)
                Threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those that run read every piece.
        }
    }
    ~CPieceReaders() { Stop(); }
    bool Running() const { return !Threads.empty(); }

    // Piece k, once it has been read; valid until Release(k).
    CAdifPiece& Wait(size_t k) {
        std::unique_lock<std::mutex> lock(Lock);
        PieceRead.wait(lock, [&] { return bool(Done[k]); });
        return Slots[k % Slots.size()];
    }
    // The pieces before k are done with: their slots take pieces further on.
    void Release(size_t k) {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Put = k;
        }
        // The readers are mostly ahead, waiting for slots: woken together
        // once a slot for each of them is free. Fewer slots than readers are
        // ever freed unannounced, so the piece waited for is always taken.
        if (k - Announced >= Threads.size()) {
            Announced = k;
            SlotFree.notify_all();
        }
    }
    // No more piece is read; returns when every thread has ended.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Stopping = true;
        }
        SlotFree.notify_all();
        for (CWorkerThread& thread : Threads)
            thread.join();
        Threads.clear();
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            SlotFree.wait(
                lock, [&] { return Stopping || Next == Done.size() || Next < Put + Slots.size(); });
            if (Stopping || Next == Done.size())
                return;
            const size_t k = Next++;
            lock.unlock();
            CAdifPiece& piece = Slots[k % Slots.size()];
            piece.Clear();
            piece.Open = AdifFields();
            try {
                piece.End = ReadPiece(Cuts[k], Cuts[k + 1], End, 0, piece.Open, piece);
            } catch (...) {
                // Out of memory here: the thread that puts the pieces reads
                // this one itself, where a failure is handled as in one pass.
                piece.Failed = true;
            }
            lock.lock();
            Done[k] = true;
            // Only the thread that puts the pieces waits for one to be read.
            PieceRead.notify_one();
        }
    }

    const std::vector<const char*>& Cuts;
    const char* End;
    std::vector<CAdifPiece> Slots; // piece k in slot k % size
    std::vector<bool> Done;        // under Lock, as Next and Put
    size_t Next = 0;               // the next piece to read
    size_t Put = 0;                // the pieces put so far
    size_t Announced = 0;          // Put when the readers were last woken
    bool Stopping = false;
    std::mutex Lock;
    std::condition_variable PieceRead, SlotFree;
    std::vector<CWorkerThread> Threads;
};

// Reads the file from p, where record `number` is being read with fields, to
// its end in one pass, letting go of the pages it has read as it goes (one
// step behind, so that the fields of the record being read stay in memory).
void ReadToEnd(const char* p, const char* end, uint64_t number, AdifFields& fields,
               CLogImport& into, bool mapped) {
    if (!mapped) {
        ReadPiece(p, end, end, number, fields, into);
        return;
    }
    const char* released = p;
    while (p < end && !into.Stopped) {
        const char* stop = size_t(end - p) > ReleaseBytes ? p + ReleaseBytes : end;
        const AdifStop at = ReadPiece(p, stop, end, number, fields, into);
        ReleaseMappedPages(released, p);
        released = p;
        p = at.At;
        number = at.Number;
    }
}

} // namespace

unsigned AdifReadingThreads() {
    return std::min(ProcessorsForThisProcess(), 8u);
}

void ReadAdif(std::string_view text, CLogImport& into) {
    ReadAdif(text, into, AdifReadingThreads());
}

void ReadAdif(std::string_view text, CLogImport& into, unsigned threads, bool mapped) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    AdifFields fields;
    if (threads <= 1 || text.size() < 2 * PieceBytes) {
        ReadToEnd(begin, end, 1, fields, into, mapped);
        return;
    }
    // The pieces, each ending at the end of a record (the last one at the
    // end of the file). Looking for a cut maps pages around it (the system
    // maps a whole block of the file at a fault): they are let go as the
    // looking goes on, and mapped again when the piece is read.
    std::vector<const char*> cuts{begin};
    const char* looked = begin; // the pages before it have been let go
    while (cuts.back() != end) {
        // The first pieces are small, so that putting starts soon.
        const size_t size = cuts.size() <= PieceSteps
                                ? std::min(PieceBytes, FirstPieceBytes << (cuts.size() - 1))
                                : PieceBytes;
        const char* cut = cuts.back() + size;
        // A record end is looked for only so far past the cut: a file with
        // none there (garbage, a hole of zeros) is read on from its last cut
        // in one pass, which lets go of its pages as it goes.
        const char* far =
            size_t(end - std::min(cut, end)) > ReleaseBytes ? cut + ReleaseBytes : end;
        cut = cut < end ? RecordEndFrom(cut, far) : nullptr;
        if (!cut && far != end)
            break;
        cuts.push_back(cut ? cut : end);
        if (mapped && size_t(cuts.back() - looked) >= ReleaseBytes) {
            ReleaseMappedPages(looked, cuts.back());
            looked = cuts.back();
        }
    }
    if (cuts.size() == 1) {
        ReadToEnd(begin, end, 1, fields, into, mapped);
        return;
    }
    if (mapped)
        ReleaseMappedPages(begin, end);
    const size_t n = cuts.size() - 1;
    CPieceReaders readers(cuts, end, threads, into);
    if (!readers.Running()) {
        ReadToEnd(begin, end, 1, fields, into, mapped);
        return;
    }
    const char* released = begin; // the pages before it have been let go
    uint64_t number = 1;          // of the record being read at cuts[k]
    for (size_t k = 0; k < n && !into.Stopped;) {
        CAdifPiece& piece = readers.Wait(k);
        // A piece that could not be read, or whose modes do not fit the whole
        // file's table as one pass would fill it: the rest in one pass.
        if (piece.Failed || !PutPiece(piece, number, into)) {
            readers.Stop();
            fields = AdifFields(); // a piece starts between two records
            ReadToEnd(cuts[k], end, number, fields, into, mapped);
            return;
        }
        // The piece after it was read as in one pass when this one stopped
        // exactly at its start, between two records. When it did not (a
        // "<EOR>" inside the data of a field, a field cut off), the file is
        // read on in one pass until the reading stands so at the start of a
        // piece again.
        AdifStop at = piece.End;
        at.Number += number;
        fields = piece.Open;
        size_t next = k + 1;
        for (;;) {
            if (into.Stopped || at.At == end) {
                next = n;
                break;
            }
            // Past the last cut: the rest of the file in one pass.
            if (at.At >= cuts[n]) {
                ReadToEnd(at.At, end, at.Number, fields, into, mapped);
                next = n;
                break;
            }
            while (cuts[next] < at.At)
                ++next;
            if (cuts[next] == at.At && at.Fresh)
                break;
            const char* stop = cuts[next] == at.At ? cuts[next + 1] : cuts[next];
            at = ReadPiece(at.At, stop, end, at.Number, fields, into);
        }
        number = at.Number;
        k = next;
        readers.Release(k);
        // The pages of the file that have been put are let go now and then.
        if (mapped && size_t(cuts[k] - released) >= ReleaseBytes) {
            ReleaseMappedPages(released, cuts[k]);
            released = cuts[k];
        }
    }
}

bool LooksLikeAdif(std::string_view start) {
    for (size_t i = 0; i < start.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(start[i]);
        if (c < ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f')
            return false;
        if (c != '<')
            continue;
        std::string_view rest = start.substr(i + 1);
        if (StartsIgnoringCase(rest, "EOH>") || StartsIgnoringCase(rest, "EOR>"))
            return true;
        size_t n = 0;
        while (n < rest.size() &&
               (std::isalnum(static_cast<unsigned char>(rest[n])) || rest[n] == '_'))
            ++n;
        if (n > 0 && n + 1 < rest.size() && rest[n] == ':' && rest[n + 1] >= '0' &&
            rest[n + 1] <= '9')
            return true;
    }
    return false;
}
