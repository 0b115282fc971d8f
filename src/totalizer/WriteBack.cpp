// SPDX-License-Identifier: GPL-3.0-or-later
#include "totalizer/WriteBack.h"

#include <string>
#include <utility>
#include <vector>

#include "common/MsgBox.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"

WriteBackResult WriteBackMultiplier(const char* logPath, std::string_view call,
                                    std::string_view opt1, std::string_view opt2) {
    if (call.empty()) {
        if (Language != 0)
            ErrorBox("The QSO has no call sign: nothing was written to '%s'.", logPath);
        else
            ErrorBox("QSO にコールサインがありません: '%s' には何も書き込んでいません.", logPath);
        return WriteBackResult::Refused;
    }
    if (!opt1.empty() && opt1.front() == '*') {
        // "*DUP*", "*INV*": marks of the work log, not multipliers.
        const std::string mark(opt1.substr(0, 8));
        if (Language != 0)
            ErrorBox("'%s' is a mark of KORVANT, not a multiplier: nothing was written to '%s'.",
                     mark.c_str(), logPath);
        else
            ErrorBox("'%s' は KORVANT の印でマルチではありません: '%s' には何も書き込んでいません.",
                     mark.c_str(), logPath);
        return WriteBackResult::Refused;
    }
    CLogFile log;
    if (!log.Open(logPath, true, LogKind::UserLog))
        return WriteBackResult::NotOpened;
    // The call index finds the QSOs of the call without reading every
    // record. All of them are read before any is written: a record that
    // cannot be read stops the correction before it changes anything, so
    // that the call's QSOs hold the new values all or none.
    std::vector<std::pair<int32_t, QSOREC>> qsos;
    const int32_t count = log.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!log.CallIs(i, call))
            continue;
        QSOREC qso;
        if (!log.ReadRecord(i, qso)) {
            ReportUpdateFailure(logPath);
            log.Close();
            return WriteBackResult::Failed;
        }
        qsos.emplace_back(i, qso);
    }
    bool written = true;
    for (auto& [i, qso] : qsos) {
        qso.setOPT1(opt1);
        qso.setOPT2(opt2);
        // A failed write has put the log back as it was and been reported.
        if (!log.WriteRecord(i, qso)) {
            written = false;
            break;
        }
    }
    if (!log.Close())
        written = false;
    return written ? WriteBackResult::Written : WriteBackResult::Failed;
}
