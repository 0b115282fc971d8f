// SPDX-License-Identifier: GPL-3.0-or-later
// The log data file's byte layout, shared by every reader and writer:
//
//   header block (256 bytes: LOGHEAD in the first 240, then 16 reserved)
//   count records of 256 bytes (QSOREC), record i at 256 + 256 * i
//   call index (indexForm 2: count entries of 16 bytes; 0: none; other: 2 * count bytes)
//   trailing block (tailLength opaque bytes of the logging program)
//
// Integers are little-endian and are decoded byte by byte, whatever the host.
// Records are carried as whole 256-byte blocks, so bytes the program does not
// interpret pass through unchanged. Text fields are Shift-JIS; a text is read up
// to its first zero byte or the end of its field, and written always terminated
// inside its field (the bytes after the terminator stay as they were).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr int HeaderBlockSize = 256;
constexpr int HeaderSize = 240;
constexpr int RecordSize = 256;
constexpr int IndexEntrySize = 16;
constexpr int UserModeCount = 32;
constexpr int UserModeNameSize = 6;
constexpr int FirstUserMode = 48;
constexpr int MaxTailLength = 32768;
constexpr int ModeRtty = 5;

// "NAVRO DATA Ver1.00", the byte 1A hex and a zero byte.
constexpr char LogMagic[20] = "NAVRO DATA Ver1.00\x1a";
constexpr int LogMagicSize = 20;

namespace logfield {
// Little-endian helpers on a byte block.
inline uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline int32_t Get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                   (uint32_t(p[3]) << 24));
}
inline void Put32(uint8_t* p, int32_t v) {
    uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}
// The text of a field of `size` bytes: up to its first zero byte or the field's end.
// The fields are short and their texts shorter: eight bytes are looked at in
// one step, without a call into the library, and no byte after the field is read.
inline std::string_view GetText(const uint8_t* p, int size) {
    const size_t end = size_t(size);
    size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t Low = 0x0101010101010101ull, High = 0x8080808080808080ull;
        for (; n + 8 <= end; n += 8) {
            uint64_t word;
            std::memcpy(&word, p + n, 8);
            // The lowest marked byte is the first zero byte (a mark can be
            // wrong only above a zero byte).
            const uint64_t zeros = (word - Low) & ~word & High;
            if (zeros != 0)
                return std::string_view(reinterpret_cast<const char*>(p),
                                        n + size_t(std::countr_zero(zeros)) / 8);
        }
    }
    while (n < end && p[n] != 0)
        ++n;
    return std::string_view(reinterpret_cast<const char*>(p), n);
}
// Writes at most size - 1 bytes of text and a terminator; later bytes stay.
inline void PutText(uint8_t* p, int size, std::string_view text) {
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    if (n)
        std::memmove(p, text.data(), n);
    p[n] = 0;
}
} // namespace logfield

// One QSO, 256 bytes.
struct QSOREC {
    // Field offsets and sizes within the record.
    static constexpr int YearAt = 0;                     // u8, last two digits of the year
    static constexpr int DateAt = 1;                     // u16, month * 100 + day; 0 = no date
    static constexpr int TimeAt = 3;                     // u16, 2-second units since midnight
    static constexpr int Time2At = 5;                    // u16, second time, same unit; 0 = not set
    static constexpr int CallAt = 7, CallSize = 17;      // the other station's callsign
    static constexpr int SentAt = 24, SentSize = 21;     // RST and number sent
    static constexpr int RcvdAt = 45, RcvdSize = 21;     // RST and number received
    static constexpr int BandAt = 66;                    // u8, band code
    static constexpr int FreqAt = 67;                    // u16, carried unchanged
    static constexpr int ModeAt = 69;                    // u8, mode code
    static constexpr int PointsAt = 121, PointsSize = 2; // work log only: "0", "2" or "3"
    static constexpr int Opt1At = 238, Opt1Size = 9;     // DXCC designator / multiplier / mark
    static constexpr int Opt2At = 247, Opt2Size = 9;     // continent code

    std::array<uint8_t, RecordSize> raw{};

    uint8_t year() const { return raw[YearAt]; }
    void setYear(uint8_t v) { raw[YearAt] = v; }
    uint16_t date() const { return logfield::Get16(&raw[DateAt]); }
    void setDate(uint16_t v) { logfield::Put16(&raw[DateAt], v); }
    uint16_t time() const { return logfield::Get16(&raw[TimeAt]); }
    void setTime(uint16_t v) { logfield::Put16(&raw[TimeAt], v); }
    uint16_t time2() const { return logfield::Get16(&raw[Time2At]); }
    void setTime2(uint16_t v) { logfield::Put16(&raw[Time2At], v); }
    uint8_t band() const { return raw[BandAt]; }
    void setBand(uint8_t v) { raw[BandAt] = v; }
    uint16_t freq() const { return logfield::Get16(&raw[FreqAt]); }
    void setFreq(uint16_t v) { logfield::Put16(&raw[FreqAt], v); }
    uint8_t mode() const { return raw[ModeAt]; }
    void setMode(uint8_t v) { raw[ModeAt] = v; }

    // Views into this record's bytes: valid while the record lives and is not rewritten.
    std::string_view call() const { return logfield::GetText(&raw[CallAt], CallSize); }
    std::string_view sent() const { return logfield::GetText(&raw[SentAt], SentSize); }
    std::string_view rcvd() const { return logfield::GetText(&raw[RcvdAt], RcvdSize); }
    std::string_view points() const { return logfield::GetText(&raw[PointsAt], PointsSize); }
    std::string_view OPT1() const { return logfield::GetText(&raw[Opt1At], Opt1Size); }
    std::string_view OPT2() const { return logfield::GetText(&raw[Opt2At], Opt2Size); }
    void setCall(std::string_view t) { logfield::PutText(&raw[CallAt], CallSize, t); }
    void setSent(std::string_view t) { logfield::PutText(&raw[SentAt], SentSize, t); }
    void setRcvd(std::string_view t) { logfield::PutText(&raw[RcvdAt], RcvdSize, t); }
    void setPoints(std::string_view t) { logfield::PutText(&raw[PointsAt], PointsSize, t); }
    void setOPT1(std::string_view t) { logfield::PutText(&raw[Opt1At], Opt1Size, t); }
    void setOPT2(std::string_view t) { logfield::PutText(&raw[Opt2At], Opt2Size, t); }

    // The call index entry of this record: record bytes 7 to 22.
    const uint8_t* indexEntry() const { return &raw[CallAt]; }
};
static_assert(sizeof(QSOREC) == RecordSize);
static_assert(QSOREC::Opt2At + QSOREC::Opt2Size == RecordSize);
static_assert(QSOREC::CallAt + IndexEntrySize == 23);

// The file header, 240 bytes.
struct LOGHEAD {
    static constexpr int MagicAt = 0;       // 20 bytes, LogMagic
    static constexpr int TailLengthAt = 24; // u16, length of the trailing block
    static constexpr int IndexFormAt = 27;  // u8, 2 = 16-byte entries, 0 = none, other = older form
    static constexpr int CountAt = 28;      // i32, number of records
    static constexpr int ModeNamesAt = 48;  // 32 entries of 6 bytes, user mode names

    std::array<uint8_t, HeaderSize> raw{};

    uint16_t tailLength() const { return logfield::Get16(&raw[TailLengthAt]); }
    void setTailLength(uint16_t v) { logfield::Put16(&raw[TailLengthAt], v); }
    uint8_t indexForm() const { return raw[IndexFormAt]; }
    void setIndexForm(uint8_t v) { raw[IndexFormAt] = v; }
    int32_t count() const { return logfield::Get32(&raw[CountAt]); }
    void setCount(int32_t v) { logfield::Put32(&raw[CountAt], v); }

    // Entry k names user mode 48 + k: up to 6 bytes, no terminator when 6 long.
    std::string_view modeName(int k) const {
        return logfield::GetText(&raw[ModeNamesAt + UserModeNameSize * k], UserModeNameSize);
    }
    // Stores up to 6 bytes, filling the rest of the entry with zero bytes.
    void setModeName(int k, std::string_view name) {
        uint8_t* p = &raw[ModeNamesAt + UserModeNameSize * k];
        std::memset(p, 0, UserModeNameSize);
        size_t n = name.size() < size_t(UserModeNameSize) ? name.size() : size_t(UserModeNameSize);
        if (n)
            std::memcpy(p, name.data(), n);
    }

    // The magic test: bytes 0 to 19 equal the magic, up to and including its zero byte.
    bool HasMagic() const { return std::memcmp(&raw[MagicAt], LogMagic, LogMagicSize) == 0; }
    // A fresh header: zero bytes, the magic, count 0, tailLength 0.
    void InitNew() {
        raw.fill(0);
        std::memcpy(&raw[MagicAt], LogMagic, LogMagicSize);
    }
};
static_assert(sizeof(LOGHEAD) == HeaderSize);
static_assert(LOGHEAD::ModeNamesAt + UserModeCount * UserModeNameSize == HeaderSize);

// The band name printed for a band code; "" for codes above 26.
const char* BandName(int code);
// The mode name of a code: fixed names 0 to 47, the header's user names for 48 to 79
// (empty when that entry lies at or after the first empty one), "" for 80 and above.
std::string_view ModeName(const LOGHEAD& head, int code);
// Negative when a is earlier, 0 when equal, positive when later (year, date, time).
int CompareQsoTime(const QSOREC& a, const QSOREC& b);
// A number in the same order: QsoTimeKey(a) < QsoTimeKey(b) exactly when
// CompareQsoTime(a, b) < 0, equal exactly when it is 0.
uint64_t QsoTimeKey(const QSOREC& record);
// The same of a record's stored bytes (only its year, date and time are read).
uint64_t QsoTimeKey(const uint8_t* stored);
// The year of a record in four digits: a two-digit year below 50 is 20xx,
// from 50 on 19xx.
unsigned FullYear(const QSOREC& record);
// True when the record's date and time can be written as they are: a two-digit
// year, a month of 1 to 12, a day of that month, an hour below 24.
bool IsPossibleQsoTime(const QSOREC& record);
