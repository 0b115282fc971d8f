// SPDX-License-Identifier: GPL-3.0-or-later
// The first half of the totalization run: the user's log data file in, the
// work log of contest QSOs out.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/FileOps.h"
#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/Workers.h"
#include "logdata/FileLock.h"
#include "settings/Layout.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"
#include "totalizer/Contest.h"

CLogFile WorkLog;

std::string WorkLogPath() {
    return std::string(ProgramFolder) + "BELKO.$$$";
}

std::string FolderLockPath() {
    return std::string(ProgramFolder) + "KORVANT.lock";
}

namespace {

CFileLock FolderLock;

const char* FolderBusyMessage() {
    return Language ? "Another KORVANT is working in the program folder '%s'.\r\n"
                      "Wait until it has finished (or close it), then try again."
                    : "別のKORVANTがプログラムフォルダ '%s' を使用中です.\r\n"
                      "終了するのを待ってから, もう一度実行して下さい.";
}

// The station's own call, whatever the letter case it was logged in.
bool SameCallIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // A double-byte character is one unit: its second byte is no letter.
        if (IsLeadByte(static_cast<unsigned char>(x)) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

int DaysOfMonth(int month, int year) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A damaged date can name a month past December; it is taken as a long month
    // rather than read outside the table.
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && year % 4 == 0)
        return 29;
    return Days[month - 1];
}

} // namespace

int BandIndex(int bandCode) {
    switch (bandCode) {
    case 2:
        return 0; // 3.5 MHz
    case 4:
        return 1; // 7 MHz
    case 6:
        return 2; // 14 MHz
    case 8:
        return 3; // 21 MHz
    case 10:
        return 4; // 28 MHz
    default:
        return -1;
    }
}

bool CheckReport(char* report) {
    // Four to six digits: one walk checks the digits, counts them (a seventh
    // byte ends it) and reads the age after the first three.
    size_t n = 0;
    unsigned value = 0;
    for (; report[n] != 0; ++n) {
        const unsigned digit = unsigned(static_cast<unsigned char>(report[n])) - unsigned('0');
        if (digit > 9 || n == 6)
            return false;
        if (n >= 3)
            value = value * 10 + digit;
    }
    if (n < 4)
        return false;
    if (value > 150)
        return false;
    // The exchanged age in its normal form: two digits below 100.
    if (value < 100 && n != 5) {
        report[3] = char('0' + value / 10);
        report[4] = char('0' + value % 10);
        report[5] = 0;
    }
    return true;
}

void ShiftToUtc(QSOREC& record) {
    int year = record.year();
    int date = record.date();
    int time = record.time();
    if (date != 0 || time != 0) {
        int month = date / 100, day = date % 100;
        int hour = time / 1800, rest = time % 1800;
        hour -= 9;
        if (hour < 0) {
            hour += 24;
            --day;
            if (day < 1) {
                --month;
                if (month < 1) {
                    month = 12;
                    year = year == 0 ? 99 : year - 1;
                }
                day = DaysOfMonth(month, year);
            }
        }
        record.setYear(uint8_t(year));
        record.setDate(uint16_t(month * 100 + day));
        record.setTime(uint16_t(hour * 1800 + rest));
    }
    // The second time of day alone: 9 hours back modulo a day; 0 means unset.
    unsigned time2 = record.time2();
    if (time2 != 0) {
        time2 = time2 >= 16200 ? time2 - 16200 : time2 + 27000;
        record.setTime2(uint16_t(time2 == 0 ? 1 : time2));
    }
}

bool InContestPeriod(const QSOREC& record) {
    if (SysSet.PeriodStart == NoPeriodTime && SysSet.PeriodEnd == NoPeriodTime)
        return true;
    // The QSO's minute: its seconds do not matter, so a QSO within the end
    // minute is still inside.
    int year = record.year() < 50 ? 2000 + record.year() : 1900 + record.year();
    unsigned minutes = unsigned(record.time()) / 30;
    int64_t moment = PeriodTime(year, record.date() / 100, record.date() % 100, int(minutes / 60),
                                int(minutes % 60));
    if (SysSet.PeriodStart != NoPeriodTime && moment < SysSet.PeriodStart)
        return false;
    if (SysSet.PeriodEnd != NoPeriodTime && moment > SysSet.PeriodEnd)
        return false;
    return true;
}

bool LockProgramFolder() {
    const std::string lockPath = FolderLockPath();
    if (FolderLock.Held() && FolderLock.Path() == lockPath)
        return true;
    // No wait: the folder's holder may be a window that keeps it until it closes.
    switch (FolderLock.Lock(lockPath, true, true, 0)) {
    case LockResult::Locked:
        return true;
    case LockResult::Busy:
        ErrorBox(FolderBusyMessage(), ProgramFolder);
        return false;
    case LockResult::Failed:
    default:
        // A portable folder that cannot be written (a read-only medium, a
        // system folder) is told as such: the run has no place for its files.
        if (EntryTypeOf(ProgramFolder, true) == EntryType::Folder &&
            !IsWritableFolder(ProgramFolder))
            ReportFolderNotWritable(ProgramFolder);
        else
            ErrorBox("Cannot open '%s'.", lockPath.c_str());
        return false;
    }
}

void UnlockProgramFolder() {
    FolderLock.Release();
}

namespace {

// The first half of a run: the work log made anew, and the contest QSOs among
// the source's records, moved to UTC and classified, put into it in the
// source's order.
class CWorkLogFill final : public IRecordIntake {
  public:
    explicit CWorkLogFill(CContest& contest) : Contest(contest) {}

    // False, after the message, when the program folder or the work log
    // cannot be had: the run must then stop.
    bool Begin() {
        // One run at a time in the program folder: two runs would mix their
        // work logs and reports.
        if (!LockProgramFolder())
            return false;
        RemoveStaleRunFiles();
        // The work log is our own file, rebuilt by every run: it needs no
        // journal. It is made anew: whatever stands at its name (a damaged
        // work log left by a stopped run, a link to some other file) is
        // removed first, so that nothing is read from it and nothing is
        // written through it.
        const std::string workPath = WorkLogPath();
        WorkLog.Close();
        errno = 0;
        if (!RemoveFile(workPath.c_str()) && errno != ENOENT) {
            ErrorBox("Cannot open '%s'.", workPath.c_str());
            return false;
        }
        if (!WorkLog.OpenNew(workPath.c_str()))
            return false;
        WorkLog.SetEmpty();
        Contest.DupCount = 0;
        Contest.InvalidCount = 0;
        Contest.UnknownCount = 0;
        Contest.OutOfPeriodCount = 0;
        Contest.NoExchangeCount = 0;
        Contest.Logged.clear();
        Contest.FilledBands.clear();
        return true;
    }

    // Most of a station's log is no contest QSO: its mode or its band, which
    // the move to UTC leaves as they are, drops it before the record is
    // copied. A record that could not be read reads as zeros, which this
    // drops too.
    static bool MayBeWanted(const uint8_t* bytes) {
        return bytes[QSOREC::ModeAt] == ModeRtty && BandIndex(bytes[QSOREC::BandAt]) >= 0;
    }

    uint8_t Prepare(QSOREC& record) const override {
        if (!MayBeWanted(record.raw.data()))
            return Unwanted;
        ShiftToUtc(record);
        // The whole field is copied (a copy of a known size costs no call)
        // and cut after the text.
        char sent[QSOREC::SentSize + 1];
        std::string_view logged = record.sent();
        std::memcpy(sent, &record.raw[QSOREC::SentAt], QSOREC::SentSize);
        sent[logged.size()] = 0;
        const bool exchange = CheckReport(sent);
        if (SameCallIgnoringCase(record.call(), SysSet.Call))
            return Unwanted;
        // A QSO logged without any report (an online logbook's confirmation
        // carries none) is counted; one with a report of another contest
        // is simply none of this one.
        if (!exchange)
            return logged.empty() ? NoExchange : Unwanted;
        const bool sentChanged = logged != sent;
        LoggedTexts texts;
        if (sentChanged) {
            texts.Sent = std::string(logged);
            record.setSent(sent);
        }
        // Last, so that the other tests drop what they always dropped: the
        // count names only contest QSOs of another time.
        if (!InContestPeriod(record))
            return OutOfPeriod;
        // What the log holds that the work log may hold otherwise.
        char rcvd[QSOREC::RcvdSize + 1];
        char continent[QSOREC::Opt2Size + 1];
        std::memcpy(rcvd, &record.raw[QSOREC::RcvdAt], QSOREC::RcvdSize);
        rcvd[record.rcvd().size()] = 0;
        std::memcpy(continent, &record.raw[QSOREC::Opt2At], QSOREC::Opt2Size);
        continent[record.OPT2().size()] = 0;
        uint32_t invalid = 0;
        ClassifyQso(record, invalid);
        const bool rcvdChanged = record.rcvd() != rcvd;
        const bool continentChanged = record.OPT2() != continent;
        if (sentChanged || rcvdChanged || continentChanged) {
            texts.Sent = sentChanged ? texts.Sent : std::string(record.sent());
            texts.Rcvd = rcvd;
            texts.Continent = continent;
            texts.Classified = std::string(record.OPT2());
            const uint64_t key = LoggedKey(record);
            std::lock_guard<std::mutex> lock(LoggedLock);
            Contest.Logged.emplace(key, std::move(texts));
        }
        return invalid != 0 ? KeptInvalid : Kept;
    }

    void Keep(uint8_t kind, const QSOREC& record) override {
        if (kind == OutOfPeriod)
            ++Contest.OutOfPeriodCount;
        if (kind == NoExchange)
            ++Contest.NoExchangeCount;
        if (kind < Kept)
            return;
        if (kind == KeptInvalid)
            ++Contest.InvalidCount;
        Write(record);
    }

    // What Prepare said of a piece's records, told at once: its QSOs outside
    // the contest period and without an exchange, and how many of those it
    // kept are invalid.
    struct PieceCounts {
        uint32_t OutOfPeriodCount = 0, NoExchangeCount = 0, InvalidCount = 0;
        void Add(uint8_t kind) {
            OutOfPeriodCount += kind == OutOfPeriod;
            NoExchangeCount += kind == NoExchange;
            InvalidCount += kind == KeptInvalid;
        }
    };
    void Count(const PieceCounts& counts) {
        Contest.OutOfPeriodCount += counts.OutOfPeriodCount;
        Contest.NoExchangeCount += counts.NoExchangeCount;
        Contest.InvalidCount += counts.InvalidCount;
    }
    // A kept record, as Prepare left it, into the work log.
    void Write(const QSOREC& record) {
        HandedOver = false;
        // A record that could not be written (the user has been told) leaves
        // no gap: the next kept QSO takes its place.
        if (WorkLog.WriteRecord(Written, record))
            ++Written;
        else
            Failed = true;
    }
    // The next n kept records, which a reader put into the work log's room
    // at their places itself, with their call index entries, time keys and
    // bands (HandOverRoom).
    void TakePlaced(int32_t n) {
        if (WorkLog.TakePlaced(Written, n, true))
            Written += n;
        else
            Failed = true;
    }

    // One record of a log data file; nullptr for one that could not be read,
    // which fails the run (a QSO is never just left out).
    void Take(int32_t number, const uint8_t* bytes) {
        HandedOver = false;
        if (!bytes) {
            if (UnreadCount++ == 0)
                FirstUnread = number;
            return;
        }
        if (!MayBeWanted(bytes))
            return;
        std::memcpy(Record.raw.data(), bytes, RecordSize); // copied over whole
        Keep(Prepare(Record), Record);
    }

    // The second half: the work log put in time order and the scoring pass.
    // True when every kept QSO reached the work log, which is then in time
    // order and the grid has its rows: the scoring pass may follow.
    bool Finish() {
        // A run that failed replaces no report: the old ones stay whole.
        if (Failed || WorkLog.WriteFailed())
            return false;
        WorkLog.GiveBackUnusedRoom();
        if (HandedOver && Written > 1 && Keys) {
            // The readers gave every record's time key and band: the sort
            // reads no record for its keys, and the bands follow the
            // records to their places.
            std::vector<int32_t> order;
            WorkLog.SortByTime(0, Written, Keys.get(), &order);
            if (order.size() == size_t(Written)) {
                Contest.FilledBands.resize(size_t(Written));
                for (size_t k = 0; k < order.size(); ++k)
                    Contest.FilledBands[k] = Bands[size_t(order[k])];
            }
        } else {
            WorkLog.SortByTime(0, Written);
        }
        Keys.reset();
        Bands.reset();
        if (WorkLog.WriteFailed()) {
            Contest.FilledBands.clear();
            return false;
        }
        if (Contest.View)
            Contest.View->SetGridRowCount(Written < 8 ? 9 : Written + 1);
        return true;
    }

    // Records of the source that could not be read: the run fails, with a
    // message naming the first of them.
    bool ReportUnread(const char* path) const {
        if (UnreadCount == 0)
            return false;
        if (Language != 0)
            ErrorBox("%d records of '%s' could not be read (the first is record %d). The log "
                     "was not totaled and no report was replaced.",
                     UnreadCount, path, FirstUnread + 1);
        else
            ErrorBox("'%s' の %d 件のレコードを読めませんでした (最初はレコード %d). "
                     "集計せず, レポートも置き換えていません.",
                     path, UnreadCount, FirstUnread + 1);
        return true;
    }

  private:
    // What killed runs left in the program folder: the work log's sort copy,
    // and the temporary files of a prefix table or settings file being
    // written. The run holds the folder, so no other run is using them.
    static void RemoveStaleRunFiles() {
        FileOps().DeleteFile((WorkLogPath() + ".~sort").c_str());
        const std::string own[] = {UserPrefixTablePath(), SettingsPath()};
        for (const std::string& file : own) {
            const size_t slash = LastPathSeparator(file);
            const std::string folder =
                slash == std::string::npos ? "./" : file.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
            ForEachFolderEntry(folder, [&](const char* entry) {
                // "<name>.XXXXXX" (six letters or digits), the names the
                // temporary file of one gets; on Windows "<name>.<process>~<n>".
                const std::string_view e = entry;
                if (e.size() <= name.size() + 1 || !e.starts_with(name) || e[name.size()] != '.')
                    return;
                const std::string_view rest = e.substr(name.size() + 1);
                const size_t tilde = rest.find('~');
                const bool windowsForm =
                    tilde != std::string_view::npos && tilde > 0 && tilde + 1 < rest.size() &&
                    rest.find_first_not_of("0123456789~") == std::string_view::npos &&
                    rest.find('~', tilde + 1) == std::string_view::npos;
                bool tempForm = rest.size() == 6;
                for (char c : rest)
                    tempForm = tempForm && std::isalnum(static_cast<unsigned char>(c));
                if (tempForm || windowsForm)
                    FileOps().DeleteFile((folder + entry).c_str());
            });
        }
    }

  public:
    // The room the readers put their kept QSOs into, with a time key and a
    // band for each slot beside it (memory the system gives as it is used).
    struct HandOverRoom {
        CLogFile::FillRoom Room;
        uint64_t* Keys = nullptr;
        int8_t* Bands = nullptr;
    };
    HandOverRoom ReserveRoom() {
        HandOverRoom room{WorkLog.ReserveFillRoom()};
        if (room.Room.Records > 0) {
            Keys = std::make_unique_for_overwrite<uint64_t[]>(size_t(room.Room.Records));
            Bands = std::make_unique_for_overwrite<int8_t[]>(size_t(room.Room.Records));
            room.Keys = Keys.get();
            room.Bands = Bands.get();
        }
        return room;
    }

  private:
    CContest& Contest;
    std::unique_ptr<uint64_t[]> Keys;
    std::unique_ptr<int8_t[]> Bands;
    bool HandedOver = true; // every record written so far came with its key and band
    int32_t UnreadCount = 0, FirstUnread = 0;
    // Prepare runs on the threads that read another logger's file.
    mutable std::mutex LoggedLock;
    int32_t Written = 0; // records in the work log
    bool Failed = false;
    QSOREC Record;
};

// A large log is read in ranges of PieceRecords records (1 MB) on several
// threads: each thread reads a range straight from the file and prepares the
// contest QSOs in it, a bounded number of ranges ahead, and the run's thread
// takes them in the log's order. A range that could not be read whole is read
// again on the run's thread, record by record, as a log is read on one thread,
// so that every count of threads gives the same work log.
//
// The ranges are taken in order, and the QSOs a range keeps follow those of
// the ranges before it in the work log: once the ranges before it have said
// how many they keep, a reader puts its own straight into the work log's room
// at their places, and the run's thread only takes note of them, a range at a
// time. From a range whose count is not known to the readers (one read again
// on the run's thread) or whose QSOs would not fit into the room on, the
// readers place nothing more: the run's thread writes those ranges' QSOs
// record by record, and only then can the work log's room go out to the
// file, when no reader writes into it any more.
//
// A range is large: the threads meet a few times a range, and each meeting
// may leave one waiting for another to wake up.
constexpr int32_t PieceRecords = 4096;
constexpr int32_t ReadRecords = PieceRecords / 4;

class CRangeReaders {
  public:
    CRangeReaders(CLogFile& source, int32_t count, const CWorkLogFill& fill,
                  CWorkLogFill::HandOverRoom room)
        : Source(source), Count(count), Fill(fill),
          Pieces((count + PieceRecords - 1) / PieceRecords), Room(room.Room), Keys(room.Keys),
          Bands(room.Bands) {}
    CRangeReaders(const CRangeReaders&) = delete;
    CRangeReaders& operator=(const CRangeReaders&) = delete;
    ~CRangeReaders() { Stop(); }

    // Starts up to threads readers; false when not one could be started.
    bool Start(unsigned threads) {
        Slots = std::vector<Slot>(4 * size_t(threads));
        for (unsigned t = 0; t < threads; ++t) {
            try {
                Threads.emplace_back([this] { Work(); });
            } catch (...) {
                break;
            }
        }
        return !Threads.empty();
    }

    // Every record, in the log's order, into fill.
    void Put(CWorkLogFill& fill) {
        QSOREC record;
        for (int32_t k = 0; k < Pieces; ++k) {
            Slot& slot = Slots[size_t(k) % Slots.size()];
            {
                std::unique_lock<std::mutex> lock(Mutex);
                PieceDone.wait(lock, [&] { return slot.Number == k && slot.Done && slot.Decided; });
            }
            if (slot.Read) {
                fill.Count(slot.Counts);
                if (slot.KeptCount == 0) {
                } else if (slot.Placed) {
                    fill.TakePlaced(slot.KeptCount);
                } else {
                    for (int32_t r = 0; r < slot.KeptCount; ++r) {
                        std::memcpy(record.raw.data(), &slot.Kept[size_t(r) * RecordSize],
                                    RecordSize);
                        fill.Write(record);
                    }
                }
            } else {
                const int32_t first = k * PieceRecords;
                const int32_t last = std::min(Count, first + PieceRecords);
                for (int32_t j = first; j < last; ++j)
                    fill.Take(j, Source.PeekRecord(j));
            }
            std::lock_guard<std::mutex> lock(Mutex);
            slot.Prepared = slot.Decided = slot.Done = false;
            slot.Kept = {};
            Consumed = k + 1;
            SlotFree.notify_all();
        }
    }

  private:
    struct Slot {
        int32_t Number = -1;   // the piece it holds
        bool Prepared = false; // that piece has been read and prepared
        bool Decided = false;  // ... and has its place in the work log, or none
        bool Done = false;     // ... and is ready to be taken
        bool Read = false;     // every record of it was read whole
        bool Placed = false;   // its kept QSOs stand in the work log's room from Position
        int32_t KeptCount = 0;
        int32_t Position = 0;
        CWorkLogFill::PieceCounts Counts;
        std::vector<uint8_t> Kept; // the kept QSOs of a piece read but not placed
    };

    void Work() {
        // The piece's records as read, not cleared first: the read fills them.
        std::unique_ptr<uint8_t[]> bytes;
        QSOREC record;
        for (;;) {
            int32_t k;
            Slot* slot;
            {
                std::unique_lock<std::mutex> lock(Mutex);
                SlotFree.wait(lock, [&] {
                    return Stopping || Next >= Pieces || Next < Consumed + int32_t(Slots.size());
                });
                if (Stopping || Next >= Pieces)
                    return;
                k = Next++;
                slot = &Slots[size_t(k) % Slots.size()];
                slot->Number = k;
            }
            const int32_t first = k * PieceRecords;
            const int32_t n = std::min(Count - first, PieceRecords);
            bool read = false;
            int32_t kept = 0;
            CWorkLogFill::PieceCounts counts;
            try {
                if (!bytes)
                    bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(PieceRecords) *
                                                                      RecordSize);
                // Read a quarter at a time, each just after the QSOs kept so
                // far, so that what is read is still in the processor's cache
                // when it is looked at. The kept QSOs, prepared, move to the
                // front of the piece.
                read = true;
                for (int32_t done = 0; read && done < n; done += ReadRecords) {
                    const int32_t m = std::min(n - done, ReadRecords);
                    uint8_t* const at = &bytes[size_t(kept) * RecordSize];
                    read = Source.ReadStored(first + done, m, at);
                    for (int32_t r = 0; read && r < m; ++r) {
                        const uint8_t* stored = at + size_t(r) * RecordSize;
                        if (!CWorkLogFill::MayBeWanted(stored))
                            continue;
                        std::memcpy(record.raw.data(), stored, RecordSize);
                        const uint8_t kind = Fill.Prepare(record);
                        counts.Add(kind);
                        if (kind >= IRecordIntake::Kept)
                            std::memcpy(&bytes[size_t(kept++) * RecordSize], record.raw.data(),
                                        RecordSize);
                    }
                }
            } catch (...) {
                read = false; // out of memory: the run's thread reads it
            }
            {
                std::unique_lock<std::mutex> lock(Mutex);
                slot->Read = read;
                slot->KeptCount = read ? kept : 0;
                slot->Counts = counts;
                slot->Prepared = true;
                // A piece that keeps nothing needs no place; one that keeps
                // QSOs gets its place when the pieces before it have theirs.
                const int32_t placing = Placing;
                DecidePlaces();
                if (Placing != placing) {
                    PlaceDecided.notify_all();
                    PieceDone.notify_one();
                }
                if (slot->KeptCount == 0)
                    continue;
                PlaceDecided.wait(lock, [&] { return Stopping || slot->Decided; });
                if (Stopping)
                    return;
            }
            // Its QSOs into the work log's room, or aside for the run's
            // thread: each reader its own, while the others read on.
            const size_t length = size_t(slot->KeptCount) * RecordSize;
            try {
                if (slot->Placed)
                    Place(bytes.get(), slot->Position, slot->KeptCount);
                else
                    slot->Kept.assign(bytes.get(), bytes.get() + length);
            } catch (...) {
                slot->Read = false; // out of memory: the run's thread reads it
            }
            std::lock_guard<std::mutex> lock(Mutex);
            slot->Done = true;
            PieceDone.notify_one();
        }
    }

    // The kept QSOs of a piece (count of them at kept) into their slots of
    // the room from position on, each with what the run needs of it next:
    // its call index entry, its time key for the sort and its band.
    void Place(const uint8_t* kept, int32_t position, int32_t count) const {
        std::memcpy(Room.Bytes + size_t(position) * RecordSize, kept, size_t(count) * RecordSize);
        for (int32_t r = 0; r < count; ++r) {
            const uint8_t* bytes = kept + size_t(r) * RecordSize;
            const size_t slot = size_t(position + r);
            std::memcpy(Room.CallEntries + slot * IndexEntrySize, bytes + QSOREC::CallAt,
                        IndexEntrySize);
            Keys[slot] = QsoTimeKey(bytes);
            Bands[slot] = int8_t(BandIndex(bytes[QSOREC::BandAt]));
        }
    }

    // Under Mutex: the places of the prepared pieces that follow the last
    // piece placed, in the log's order, as far as they go without a gap. A
    // piece read whole is placed right after the QSOs of the pieces before it
    // when they were all placed too and its own QSOs fit into the room. A
    // piece that keeps nothing is then done.
    void DecidePlaces() {
        for (; Placing < Pieces; ++Placing) {
            Slot& slot = Slots[size_t(Placing) % Slots.size()];
            if (slot.Number != Placing || !slot.Prepared)
                return;
            slot.Placed =
                slot.Read && PlacingOn && int64_t(PlacedRecords) + slot.KeptCount <= Room.Records;
            if (slot.Placed) {
                slot.Position = PlacedRecords;
                PlacedRecords += slot.KeptCount;
            } else {
                PlacingOn = false;
            }
            slot.Decided = true;
            if (slot.KeptCount == 0)
                slot.Done = true;
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Stopping = true;
            SlotFree.notify_all();
            PlaceDecided.notify_all();
        }
        for (CWorkerThread& thread : Threads)
            thread.join();
        Threads.clear();
    }

    CLogFile& Source;
    const int32_t Count;
    const CWorkLogFill& Fill;
    const int32_t Pieces;
    const CLogFile::FillRoom Room; // the work log's write-behind room
    uint64_t* const Keys;          // beside each slot of it: the record's time key
    int8_t* const Bands;           // ... and its band
    std::vector<Slot> Slots;
    std::vector<CWorkerThread> Threads;
    std::mutex Mutex;
    std::condition_variable SlotFree;     // a slot was let go (or the reading stops)
    std::condition_variable PieceDone;    // a piece was read
    std::condition_variable PlaceDecided; // pieces got their places (or the reading stops)
    int32_t Next = 0;                     // the next piece a reader takes
    int32_t Consumed = 0;                 // the pieces put so far
    int32_t Placing = 0;                  // the next piece to get its place
    int32_t PlacedRecords = 0;            // the kept QSOs of the pieces before it
    bool PlacingOn = true;                // ... which all stand in the room
    bool Stopping = false;
};

} // namespace

unsigned LogReadingThreads() {
    return std::min(ProcessorsForThisProcess(), 8u);
}

uint64_t LoggedKey(const QSOREC& record) {
    // FNV-1a over the bytes before points and between points and OPT1.
    uint64_t h = 14695981039346656037u;
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            h = (h ^ record.raw[size_t(i)]) * 1099511628211u;
    };
    add(0, QSOREC::PointsAt);
    add(QSOREC::PointsAt + QSOREC::PointsSize, QSOREC::Opt1At);
    return h;
}

const LoggedTexts* CContest::LoggedFor(const QSOREC& record) const {
    if (Logged.empty())
        return nullptr;
    const auto found = Logged.find(LoggedKey(record));
    return found == Logged.end() ? nullptr : &found->second;
}

bool CContest::FillWorkLog(const char* path) {
    CLogFile source;
    if (!source.Open(path, false))
        return false;
    return FillWorkLog(source, path);
}

bool CContest::FillWorkLog(CLogFile& source, const char* path) {
    return FillWorkLog(source, path, LogReadingThreads());
}

bool CContest::FillWorkLog(CLogFile& source, const char* path, unsigned threads) {
    // The source is ended however the run goes: a log data file is closed, a
    // scratch log of our own removed without being written out.
    struct SourceEnd {
        CLogFile& Source;
        ~SourceEnd() { Source.Discard(); }
    } sourceEnd{source};
    CWorkLogFill fill(*this);
    if (!fill.Begin())
        return false;
    const int32_t count = source.GetCount();
    bool done = false;
    if (threads > 1 && count >= 2 * PieceRecords && source.MayReadConcurrently()) {
        CRangeReaders readers(source, count, fill, fill.ReserveRoom());
        if (readers.Start(threads)) {
            readers.Put(fill);
            done = true;
        }
    }
    for (int32_t j = 0; !done && j < count; ++j)
        fill.Take(j, source.PeekRecord(j));
    // The source's memory is given back before the sort needs its own. A
    // scratch source that could not hold all its records failed the run.
    const bool sourceWhole = source.Discard();
    if (fill.ReportUnread(path) || !sourceWhole)
        return false;
    return fill.Finish();
}

bool CContest::FillWorkLog(IRecordSource& source) {
    CWorkLogFill fill(*this);
    if (!fill.Begin())
        return false;
    if (!source.Read(fill))
        return false;
    return fill.Finish();
}
