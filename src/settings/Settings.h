// The user's settings: three globals and the settings record, alive for the
// whole run, read from KORVANT.ini in the program folder at start-up and
// written back when the main window closes.
#pragma once

#include <cstdint>
#include <string>

extern char ProgramFolder[256]; // the program's own folder, ends with '/'
extern char LogFolder[256];     // folder of the last opened log data file
extern int32_t Language;        // 0 = Japanese, otherwise English

struct SYSSET {
    int32_t CheckOver200 = 1; // check list: only bands with 200 or more scoring QSOs
    int32_t Year = 0;         // contest year, set from the first QSO of the work log
    std::string Continent = "AS";
    std::string Class = "Single-Op.";
    std::string Call, Name, Mail, Age;
    std::string Equipments; // several lines, CR LF between lines
};
extern SYSSET SysSet;

// SysSet and LogFolder to their start values (ProgramFolder and Language are
// set by the front end).
void ResetSettings();

// Reads ProgramFolder + "KORVANT.ini"; a missing file or key, or an unreadable
// number, leaves the current value.
void LoadSettings();

// Writes the settings file; on failure shows the message once, leaves the
// settings in memory as they are and returns false.
bool SaveSettings();

// Copies folder into ProgramFolder, adding a trailing '/' when it is missing;
// at most 128 bytes in all. The empty text stands for the current folder "./".
void SetProgramFolder(const char* folder);

// ProgramFolder + "KORVANT.ini".
std::string SettingsPath();
