#include "totalizer/WriteBack.h"

#include "common/MsgBox.h"
#include "logdata/LogFile.h"

WriteBackResult WriteBackMultiplier(const char* logPath, std::string_view call,
                                    std::string_view opt1, std::string_view opt2) {
    CLogFile log;
    if (!log.Open(logPath, true, LogKind::UserLog))
        return WriteBackResult::NotOpened;
    bool written = true, unread = false;
    const int32_t count = log.GetCount();
    // The call index finds the QSOs of the call without reading every record.
    for (int32_t i = 0; i < count; ++i) {
        if (!log.CallIs(i, call))
            continue;
        QSOREC qso;
        // A record that cannot be read is left as it is, never overwritten
        // with an empty one.
        if (!log.ReadRecord(i, qso)) {
            written = false;
            unread = true;
            continue;
        }
        qso.setOPT1(opt1);
        qso.setOPT2(opt2);
        // A failed write has put the log back as it was and been reported.
        if (!log.WriteRecord(i, qso)) {
            written = false;
            break;
        }
    }
    if (unread)
        ReportUpdateFailure(logPath);
    if (!log.Close())
        written = false;
    return written ? WriteBackResult::Written : WriteBackResult::Failed;
}
