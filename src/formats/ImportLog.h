// SPDX-License-Identifier: GPL-3.0-or-later
// Logs from other loggers: ADIF (the ADI form) and Cabrillo files read into
// QSO records as the logging program would have stored them, and the
// converter that writes such a log into a log data file.
//
// A QSO becomes a record with its callsign in capitals, its date and time
// moved from UTC to Japan time (the run moves them back), its band code, its
// mode code, its sent and received reports (RST followed by the exchange),
// the other station's continent (ADIF's CONT, else the prefix table's, as
// the logging program keeps one for every QSO) and, from ADIF, the
// multiplier this program wrote itself (APP_KORVANT_MULT). Any other field
// the file lacks stays empty. Every piece that cannot be taken (a broken
// field, an impossible date, a band or mode the log data file cannot name, a
// QSO line of no layout) is skipped and named in the list of problems, by
// record number (ADIF) or line number (Cabrillo). See docs/other-loggers.md
// for the mapping.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logdata/LogFormat.h"

class CLogFile;
class IMessagePresenter;

// Where a piece stands in its file, as a problem names it ("Record 12"): the
// text is made only when a problem is reported, not for every QSO.
struct ProblemPlace {
    std::string (*Label)(uint64_t number) = nullptr;
    uint64_t Number = 0;
    std::string Text() const { return Label(Number); }
};

// What a file holds, found from its first bytes (never from its name).
enum class LogFileKind {
    LogData,  // a log data file (or anything that is neither of the others)
    Adif,     // ADIF, ADI form
    Cabrillo, // Cabrillo, from START-OF-LOG:
    Empty,    // 0 bytes
};

// A Cabrillo log's START-OF-LOG: line is looked for in this many first lines
// (a note or an address may come before it).
constexpr uint64_t CabrilloStartLines = 50;

// The kind of a file from its first bytes (the first 64 KB are enough).
LogFileKind DetectLogKind(std::string_view start);
// The kind of the file at path; LogData when it cannot be read (the log data
// file reader then tells why).
LogFileKind DetectLogFileKind(const char* path);

// Where QSOs and problems of one file go.
class CLogImport {
  public:
    // At most this many problems are kept as text; the rest are only counted.
    static constexpr size_t ProblemLines = 99;

    virtual ~CLogImport() = default;
    // One QSO that was taken; false stops the reading (the output failed).
    virtual bool Put(const QSOREC& record) = 0;

    // A piece was skipped: where is "Record 12" / "Line 40" (in the language
    // of the messages), what says why.
    void Problem(const std::string& where, const std::string& what);
    // The same for a piece named by its number: the label is made only for a
    // problem that is kept as text.
    virtual void Problem(const ProblemPlace& where, const std::string& what);
    // Called for each QSO on the thread that reads it, before it is put: may
    // change the record and tells what it is to the import, which
    // PutPrepared is then given. A large ADIF file is read by several threads
    // at once, so it must be safe on several threads at once. A fixed mode's
    // code is the one the record is put with; a mode of the file's own name
    // may get another code by then.
    virtual uint8_t Prepare(QSOREC& record) const {
        (void)record;
        return 1;
    }
    // The QSO of record or line `place`, prepared as kind: Put, unless the
    // import keeps where each QSO came from or what Prepare said of it.
    virtual bool PutPrepared(const QSOREC& record, uint64_t place, uint8_t kind) {
        (void)place;
        (void)kind;
        return Put(record);
    }
    // How a reader hands over each QSO it has read: Prepare, then
    // PutPrepared. False stops the reading (the output failed).
    bool PutQso(QSOREC& record, uint64_t place) {
        const uint8_t kind = Prepare(record);
        return PutPrepared(record, place, kind);
    }

    // The code of a mode name: a fixed name (any letter case), else a user
    // mode of this file's table (added when new). False when the name cannot
    // be stored (longer than 6 bytes, or the 32 user modes are taken).
    bool ModeCode(std::string_view name, uint8_t& code);

    // The problems as lines (at most ProblemLines, then "Too many Warnings").
    std::vector<std::string> ProblemTexts() const;

    LOGHEAD Head;                      // the user mode names in use
    std::vector<std::string> Problems; // the first ProblemLines problems
    uint64_t ProblemCount = 0;
    uint64_t Qsos = 0;    // QSOs put
    bool Stopped = false; // Put returned false

    // The continent of a callsign as the prefix table gives it (empty when
    // it gives none), for a QSO whose file names no continent: the logging
    // program stores one for every QSO. Called on the threads that read;
    // null: the continent stays empty.
    std::string (*Continents)(std::string_view call) = nullptr;

    // The mode name met last and its code.
    std::string LastModeName;
    bool LastModeCabrillo = false;
    uint8_t LastModeCode = 0;
};

// One QSO as another logger gives it, as texts of the file (UTC).
struct ForeignQso {
    std::string_view Call;
    std::string_view Date;         // yyyymmdd
    std::string_view Time;         // hhmm or hhmmss
    std::string_view Band;         // ADIF band ("20m"); empty when not given
    double FreqKhz = -1;           // the frequency in kHz; negative when not given
    uint32_t WholeKhz = 0;         // FreqKhz rounded to whole kHz, halves up
    bool FreqGiven = false;        // a frequency text was there (it may be malformed)
    std::string_view CabrilloBand; // a Cabrillo band designator ("50", "1.2G")
    std::string_view Mode;         // as the file names it; empty when not given
    bool CabrilloMode = false;
    std::string Sent, Rcvd; // RST followed by the exchange
    std::string_view Continent, Mult;
};

// True when text begins with word, letter case aside (ASCII letters only).
bool StartsIgnoringCase(std::string_view text, std::string_view word);

// A piece of the file as a problem names it: at most 40 bytes (then "..."),
// control bytes escaped ("\\r", "\\n", "\\t", "\\x00"), so that every problem
// stays one short line.
std::string ShownPiece(std::string_view piece);

// A decimal number of the file (digits with at most one "."), times 10 to
// the power shift (3: MHz as kHz), as a double and rounded to a whole number
// with halves up, exactly as the digits read. False when it is no number.
bool ParseDecimal(std::string_view text, int shift, double& value, uint64_t& whole);

// The name a mode of another logger is stored under: its first 6 bytes in
// capitals (a user mode name holds 6 bytes), so DIGITALVOICE is DIGITA.
std::string StoredModeName(std::string_view name);

// Builds the record of q into record: false, after into.Problem(where, ...),
// when a field cannot be taken.
bool BuildQsoRecord(const ForeignQso& q, const std::string& where, CLogImport& into,
                    QSOREC& record);
bool BuildQsoRecord(const ForeignQso& q, const ProblemPlace& where, CLogImport& into,
                    QSOREC& record);

// The band code of a frequency in kHz, 0 when no band holds it.
int BandFromKhz(double khz);
// The band code of an ADIF band name (any letter case), 0 when it has none.
int BandFromAdif(std::string_view band);
// The ADIF band name of a band code, "" when there is none.
const char* AdifBandName(int code);
// The lowest and highest frequency of a band code in kHz (0, 0 when unknown).
void BandRangeKhz(int code, double& low, double& high);

// Readers over the whole text of a file. A large ADIF file is read in pieces
// by as many threads as the process may run on at once (at most 8); threads
// == 1 reads it in one pass. Every count of threads gives the same records,
// in the same order, and the same problems. mapped: text is a file mapped
// by MapFile, whose pages are let go as the reading goes on (never for other
// memory, which that would empty).
void ReadAdif(std::string_view text, CLogImport& into);
void ReadAdif(std::string_view text, CLogImport& into, unsigned threads, bool mapped = false);
// As many threads as ReadAdif reads a large file with.
unsigned AdifReadingThreads();
// mapped: as for ReadAdif, the pages read are let go as the reading goes on.
void ReadCabrillo(std::string_view text, CLogImport& into, bool mapped = false);
// True when the first bytes of a file are ADIF: text without zero or control
// bytes up to a tag <EOH>, <EOR> or <NAME:LENGTH. A log data file's magic is
// looked for before.
bool LooksLikeAdif(std::string_view start);
// True when one of the first CabrilloStartLines lines of a file begins with
// START-OF-LOG: (in any letter case), after lines of plain text at most.
bool LooksLikeCabrillo(std::string_view start);

// The problems and counts of one conversion.
struct ImportResult {
    uint64_t Qsos = 0;
    uint64_t ProblemCount = 0;
    std::vector<std::string> Problems; // as CLogImport::ProblemTexts
};

// Converts the ADIF or Cabrillo file at source into a log data file at
// target: written under a temporary name beside it and renamed into place, so
// a failure leaves target as it was. The source is only read. False, after a
// message box, when the source cannot be read, holds no QSO at all, or the
// log data file cannot be written. durable: the file is on the disk before
// it is renamed into place (not needed for a scratch file of one run).
// continents: as CLogImport::Continents. presenter: where the messages go
// (null: the one the front end installed).
bool ConvertLog(const char* source, LogFileKind kind, const std::string& target,
                ImportResult& result, bool durable = true,
                std::string (*continents)(std::string_view call) = nullptr,
                IMessagePresenter* presenter = nullptr);

// Reads the ADIF or Cabrillo file at source into into: its QSOs in the file's
// order (into counts them in Qsos), its counts and problems into result. The
// source is only read. False, after a message box, when the source cannot be
// read or holds no QSO at all, and when into stopped the reading.
bool ReadLogFile(const char* source, LogFileKind kind, CLogImport& into, ImportResult& result,
                 IMessagePresenter* presenter = nullptr);

// Shows the problems of a conversion as one warning box (nothing when none).
void ShowImportProblems(const char* source, const ImportResult& result,
                        IMessagePresenter* presenter = nullptr);
