// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings: three globals and the settings record, alive for the
// whole run, read from KORVANT.ini in the program folder at start-up and
// written back when the main window closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Language.h" // Language, the third of the globals
#include "common/TextUtil.h"

// The folders hold any path the system's file calls take (PathBufferSize bytes
// with the terminator), so a deep folder is never cut.
extern char ProgramFolder[PathBufferSize]; // the program's own folder, ends with a separator
extern char LogFolder[PathBufferSize];     // folder of the last opened log data file
// An installed program keeps its settings and the files delivered with it
// apart from the program folder (Layout.h); each ends with a separator.
// Empty: in the program folder, as a portable copy has them.
extern std::string SettingsFolder; // KORVANT.ini
extern std::string SharedFolder;   // the delivered ARRL.DX and help texts
extern std::string ReportFolder;   // the four reports

struct SYSSET {
    int32_t CheckOver200 = 1; // check list: only bands with 200 or more scoring QSOs
    int32_t Year = 0;         // contest year, set from the first QSO of the work log
    std::string Continent = "AS";
    std::string Class = "Single-Op.";
    std::string Call, Name, Mail, Age;
    std::string Equipments; // several lines, CR LF between lines
    // The contest period in UTC, both minutes included; NoPeriodTime on a side
    // sets no limit there. Neither set: the run keeps QSOs of every date.
    int64_t PeriodStart = 0;
    int64_t PeriodEnd = 0;
};
extern SYSSET SysSet;

// A moment of the contest period: a UTC date and time to the minute as the
// number yyyymmddhhmm, so numbers compare in the order of time. 0 is "not set".
constexpr int64_t NoPeriodTime = 0;
constexpr int64_t PeriodTime(int year, int month, int day, int hour, int minute) {
    return (((int64_t(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute;
}
// Reads "yyyy-mm-dd hh:mm" (blanks around it allowed): a real date of the
// years 1950 to 2049, which a log's two-digit year can hold, and a time of day.
// NoPeriodTime for anything else, the empty text included.
int64_t ParsePeriodTime(std::string_view text);
// "yyyy-mm-dd hh:mm"; the empty text for NoPeriodTime.
std::string FormatPeriodTime(int64_t moment);

// SysSet and LogFolder to their start values (ProgramFolder and Language are
// set by the front end).
void ResetSettings();

// Reads ProgramFolder + "KORVANT.ini"; a missing file or key, or an unreadable
// number, leaves the current value. A missing file is the normal first start
// and gives true; a file that is there but cannot be read (a folder, a FIFO, a
// symbolic link, no permission, a read error) shows a warning, changes nothing
// and gives false.
bool LoadSettings();

// Writes the settings file; on failure shows the message once, leaves the
// settings in memory as they are and returns false.
bool SaveSettings();

// Copies folder into ProgramFolder, adding a trailing separator (the
// system's own, PathSeparator) when it is missing. The empty text stands for
// the current folder. A folder that with its separator is longer than
// MaxPathBytes names no file the system can open: it is refused (false) and
// ProgramFolder stays as it was, never cut.
bool SetProgramFolder(const char* folder);

// Every file in the program folder again: SettingsFolder, SharedFolder and
// ReportFolder become empty (a folder given on the command line is a
// portable one).
void UsePortableLayout();

// The folder the reports are written to: ReportFolder, or ProgramFolder.
std::string ReportFolderPath();

// SettingsFolder (or ProgramFolder) + "KORVANT.ini".
std::string SettingsPath();

// A file delivered with the program (the help texts): SharedFolder + name, or
// ProgramFolder + name.
std::string DeliveredFilePath(const char* name);

// The user's own prefix table, ProgramFolder + "ARRL.DX": where a table made
// from a country file is written.
std::string UserPrefixTablePath();

// The prefix table in use: the user's own when it is there, else the one
// delivered with the program (the same file when the layout is portable).
std::string PrefixTablePath();
