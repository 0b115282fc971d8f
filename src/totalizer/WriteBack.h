// SPDX-License-Identifier: GPL-3.0-or-later
// The multiplier correction written back into the user's own log: every QSO
// with the corrected call sign gets the new multiplier and continent, so that
// the next totalization run keeps them.
#pragma once

#include <string_view>

enum class WriteBackResult {
    NotOpened, // the log could not be opened for update (the user has seen why): nothing written
    Failed,    // a write, a flush or the closing failed, or a QSO could not be read (the
               // user has seen why); the log is as it was
    Written,   // every matching QSO holds the new values
    Refused,   // no call sign, or a multiplier that is a mark of the program ("*DUP*",
               // "*INV*", anything beginning with '*'): the log was not opened, nothing
               // written (the user has seen why)
};

// Opens the log at logPath for update and, for every record whose call index
// entry equals call byte for byte, sets OPT1 to opt1 and OPT2 to opt2 (each
// cut to 8 bytes). Nothing else in the log changes. The log is changed under
// its rollback journal and its lock: on a failure, or when the program stops
// half way, it keeps every byte it had. An empty call, or an opt1 that begins
// with '*' (the program's marks in the work log are no multipliers), is
// refused before the log is opened.
WriteBackResult WriteBackMultiplier(const char* logPath, std::string_view call,
                                    std::string_view opt1, std::string_view opt2);
