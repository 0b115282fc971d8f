// SPDX-License-Identifier: GPL-3.0-or-later
// A whole totalization run: the first half (the work log filled from the
// station's log, totalizer/) and then the scoring pass that writes the
// reports (reports/). The main window and the command-line run call these;
// neither half knows the other.
#pragma once

#include <string>

#include "totalizer/Contest.h"

// The run on the log data file at path. Returns true when the first half
// filled the work log whole and the scoring pass wrote every report; a first
// half that failed replaces no report. LogFolder becomes the file's folder
// once the pass has run.
bool Totalize(CContest& contest, const char* path);
// The same run over a source already open (a log data file opened read-only,
// or a scratch log of our own filled in memory), named path. The source is
// ended when the run is: a log data file is closed, a scratch log removed
// unwritten (Discard).
bool Totalize(CContest& contest, CLogFile& source, const char* path);
// The same with the log's records read and prepared on this many threads.
bool Totalize(CContest& contest, CLogFile& source, const char* path, unsigned threads);
// The same run over the records of another source, named path. Stops before
// the scoring pass, with false, when the source could not give its records.
bool Totalize(CContest& contest, IRecordSource& source, const char* path);

// True when path is or would become one of the program's own files: the
// settings file, the work log and its sort copy, the lock file, the prefix
// table, the help texts, the four reports of the station's callsign, or the
// log at logPath (when not empty). Existing files are compared as files
// (links and other names of one file count); a name not there yet by its
// folder and file name.
bool IsOwnFile(const std::string& path, const std::string& logPath);
// True when both paths name one file: the same file when both exist,
// otherwise the same folder entry.
bool SamePlace(const std::string& a, const std::string& b);
