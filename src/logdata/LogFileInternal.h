// SPDX-License-Identifier: GPL-3.0-or-later
// What the four parts of CLogFile share: the open, lock, journal recovery and
// close (LogFile.cpp), the call index (LogFileIndex.cpp), the read-ahead
// window and the write-behind buffer (LogFileBuffers.cpp), and the sort
// (LogFileSort.cpp). Only those files include it.
#pragma once

#include <cstdint>

#include "logdata/LogFormat.h"

// Where record i starts in a log data file.
inline int64_t RecordOffset(int64_t i) {
    return HeaderBlockSize + int64_t(RecordSize) * i;
}

// How often a scratch log or the sort's copy is made again when its name was
// taken in between.
constexpr int ScratchCreateAttempts = 16;
