// SPDX-License-Identifier: GPL-3.0-or-later
// The ADIF 3.1 log (ADI form) of the contest QSOs of the work log, for other
// loggers and for the contest committees that take ADIF.
//
//   a header line, ADIF_VER, PROGRAMID, PROGRAMVERSION, CREATED_TIMESTAMP, <EOH>
//   per QSO: CALL, QSO_DATE, TIME_ON (UTC), BAND, FREQ (only when the record
//   holds a frequency in kHz inside its band), MODE, RST_SENT, STX_STRING,
//   RST_RCVD, SRX_STRING, CONT, APP_KORVANT_MULT (the multiplier, or the
//   mark *DUP* / *INV*), APP_KORVANT_POINTS, <EOR>
//
// Empty fields are left out. The reports are the ones the user logged and
// CONT the continent that decided the QSO's points (logged: what the log held
// where the work log holds another text). Texts are written as the log holds
// them: ASCII stays ASCII, Shift-JIS bytes stay bytes, and every length
// counts bytes.
#pragma once

#include <string>

#include "logdata/LogFormat.h"
#include "totalizer/Contest.h"

// One record (fields and <EOR>, no line end) of a work-log QSO.
std::string AdifQsoRecord(const QSOREC& record, const LOGHEAD& head,
                          const LoggedTexts* logged = nullptr);

// The path the ADIF log is proposed under: the report base name with ".adi"
// in the program folder. Empty before the first pass.
std::string AdifPath(const CContest& contest);

// Writes the ADIF log of WorkLog to path (replaced whole or not at all).
// False, after ReportUpdateFailure for path, when it could not be written.
bool WriteAdif(const CContest& contest, const std::string& path);
