// SPDX-License-Identifier: GPL-3.0-or-later
// The foreign log formats, one row each: how a file of the format is
// recognised, read and written, and how the file dialogs name it. The main
// window, korvant-cli and the conversion into a log data file all go through
// this table, so a new format is its reader and writer (FormatReader.cpp,
// FormatWriter.cpp) and one row here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formats/ImportLog.h"
#include "totalizer/Contest.h"

struct FOREIGNFORMAT {
    LogFileKind Kind;
    const char* Name; // "ADIF", as messages name the format
    // True when the first bytes of a file (up to 64 KB) are of this format.
    bool (*Detect)(std::string_view start);
    // The format's mark stands in the file's first lines (Cabrillo's
    // START-OF-LOG:, after plain text at most). Such formats are asked
    // first, before those whose mark may stand anywhere (an ADIF tag after
    // free header text).
    bool MarkAtStart;
    // Reads the whole text of a file into into. mapped: text is a file
    // mapped by MapFile (see ReadAdif).
    void (*Read)(std::string_view text, CLogImport& into, bool mapped);
    // Writes the work log of the last run in this format to path (replaced
    // whole or not at all); false, after the message, when it could not be.
    bool (*Write)(const CContest& contest, const std::string& path);
    // The path the log of the last run is proposed under; empty before the
    // first pass.
    std::string (*ProposedPath)(const CContest& contest);
    // File-dialog filters, English and Japanese (UTF-8): the files the open
    // dialog takes, and the one file the save dialog writes.
    const char* OpenFilter[2];
    const char* SaveFilter[2];
    const char* SaveSuffix; // the extension the save dialog adds to a bare name
};

// Every foreign format, in the order the open dialog lists them.
std::span<const FOREIGNFORMAT> ForeignFormats();
// The row of a kind; null for a log data file or an empty file.
const FOREIGNFORMAT* FindForeignFormat(LogFileKind kind);
