// SPDX-License-Identifier: GPL-3.0-or-later
// A log data file of arbitrary bytes: opened and read record by record as the
// grid reads a log, totalized as the user's log (work log, four reports), and
// given a multiplier correction as the edit dialog writes it back; then read
// once more.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "logdata/LogFile.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "totalizer/Contest.h"

namespace {

void ReadEverything(const char* path) {
    CLogFile log;
    if (!log.Open(path, false))
        return;
    const int32_t count = log.GetCount();
    QSOREC record;
    for (int32_t i = 0; i < count; ++i) {
        log.ReadRecord(i, record);
        (void)log.CallAt(i);
    }
    // Past the end: an all-zero record.
    log.ReadRecord(count, record);
    (void)ModeName(log.Head(), record.mode());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallQuickFileOps();
    LoadShippedTable();
    ResetSettings();
    Language = 1;
    SysSet.Call = "JA1ZZZ";

    const std::string path = WriteScratchFile("user.nvr", data, size);
    ReadEverything(path.c_str());

    CContest contest;
    Totalize(contest, path.c_str());

    {
        CLogFile log;
        if (log.Open(path.c_str(), true)) {
            if (log.GetCount() > 0) {
                QSOREC record;
                log.ReadRecord(0, record);
                record.setOPT1("JA1");
                record.setOPT2("AS");
                log.WriteRecord(0, record);
            }
            log.Close();
        }
    }
    ReadEverything(path.c_str());
    return 0;
}
