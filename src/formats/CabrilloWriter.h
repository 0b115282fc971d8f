// SPDX-License-Identifier: GPL-3.0-or-later
// The Cabrillo 3.0 log: the contest log as contest committees take it, written
// from the work log of the last run beside the four reports.
//
//   START-OF-LOG: 3.0          CONTEST: BELKO-RTTY      CALLSIGN: the station call
//   CATEGORY-OPERATOR: SINGLE-OP or MULTI-OP (from the entry class), then
//   CATEGORY-TRANSMITTER: SWL for a listener's entry
//   CATEGORY-BAND: ALL         CATEGORY-MODE: RTTY      CLAIMED-SCORE: the final score
//   NAME:, EMAIL:, CREATED-BY: KORVANT and its version, one SOAPBOX: line per
//   line of the station description, the QSO lines, END-OF-LOG:
//
// Every QSO of the work log is listed in work-log order, duplicates and invalid
// exchanges included (the committee checks them itself). A QSO line holds the
// band's lower edge in kHz (the log's frequency field is not interpreted),
// "RY", the UTC date and time, the station's call with the sent RST and
// number, the other station's call with the received RST and number, in the
// fixed columns of the Cabrillo QSO template. Station texts are written as the
// settings hold them (Shift-JIS bytes stay bytes); callsigns in capitals.
#pragma once

#include <string>
#include <string_view>

#include "logdata/LogFormat.h"
#include "totalizer/Contest.h"

// "MULTI-OP" for an entry class that names a multi-operator entry ("Multi" in
// any letter case, as in "Multi-Op."), otherwise "SINGLE-OP".
const char* CabrilloOperatorCategory(std::string_view entryClass);

// True for a short-wave listener's entry class ("SWL" in any letter case).
bool IsListenerClass(std::string_view entryClass);

// One QSO line (without its line end) for a work-log record of a contest band;
// ownCall is the station's callsign. Every column holds a text: an empty RST,
// exchange or callsign is written as "-", and a record whose date or time is
// impossible gets the date and time 1900-01-01 0000, which no record can hold.
// logged: the reports as the user logged them, where the work log holds
// their normal form.
std::string CabrilloQsoLine(const QSOREC& record, std::string_view ownCall,
                            const LoggedTexts* logged = nullptr);

// The path the Cabrillo log is proposed under: the report base name with ".log"
// in the program folder, beside the log sheet. Empty before the first pass.
std::string CabrilloPath(const CContest& contest);

// Writes the Cabrillo log of WorkLog, the contest's final score and the
// station data to path (CR LF line ends, replaced whole or not at all).
// False, after ReportUpdateFailure for path, when it could not be written.
// QSOs with an impossible date or time come first, so that the QSO lines
// stay in time order; a warning then says how many there are.
bool WriteCabrillo(const CContest& contest, const std::string& path);
