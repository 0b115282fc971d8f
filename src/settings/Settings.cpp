// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include <cstdio>
#include <cstring>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "settings/IniFile.h"

char ProgramFolder[PathBufferSize];
char LogFolder[PathBufferSize];
std::string SettingsFolder;
std::string SharedFolder;
std::string ReportFolder;
SYSSET SysSet;

namespace {

// The years a log's two-digit year byte stands for.
constexpr int FirstPeriodYear = 1950;
constexpr int LastPeriodYear = 2049;

// A period key that the file holds: set, or "not set" when its value cannot be
// read. A missing key leaves the current value.
void ReadPeriodTime(const CIniFile& ini, const char* key, int64_t& moment) {
    if (ini.KeyExists("Options", key))
        moment = ParsePeriodTime(ini.ReadString("Options", key, std::string()));
}

// A period key is written only when a side of the period is set or the file
// already holds the key (then an empty value clears it), so a settings file
// of a station that never set a period stays as it was.
bool WritePeriodTime(CIniFile& ini, const char* key, int64_t moment) {
    if (moment == NoPeriodTime && !ini.KeyExists("Options", key))
        return true;
    return ini.WriteString("Options", key, FormatPeriodTime(moment));
}
} // namespace

int64_t ParsePeriodTime(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // yyyy-mm-dd hh:mm
    static constexpr char Pattern[] = "9999-99-99 99:99";
    if (text.size() != sizeof Pattern - 1)
        return NoPeriodTime;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (Pattern[i] == '9' ? !digit : text[i] != Pattern[i])
            return NoPeriodTime;
    }
    auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    int hour = number(11, 2), minute = number(14, 2);
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < FirstPeriodYear || year > LastPeriodYear || month < 1 || month > 12)
        return NoPeriodTime;
    int days = month == 2 && year % 4 == 0 ? 29 : Days[month - 1];
    if (day < 1 || day > days || hour > 23 || minute > 59)
        return NoPeriodTime;
    return PeriodTime(year, month, day, hour, minute);
}

std::string FormatPeriodTime(int64_t moment) {
    if (moment == NoPeriodTime)
        return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", int(moment / 100000000),
                  int(moment / 1000000 % 100), int(moment / 10000 % 100), int(moment / 100 % 100),
                  int(moment % 100));
    return text;
}

void ResetSettings() {
    SysSet = SYSSET{};
    LogFolder[0] = '\0';
}

bool SetProgramFolder(const char* folder) {
    static constexpr char Current[] = {'.', PathSeparator, '\0'};
    if (folder[0] == '\0') // the current folder, not the root
        folder = Current;
    size_t n = std::strlen(folder);
    bool slash = LastPathSeparator(std::string_view(folder, n)) == n - 1;
    if (n + (slash ? 0 : 1) > size_t(MaxPathBytes))
        return false;
    std::memcpy(ProgramFolder, folder, n);
    if (!slash)
        ProgramFolder[n++] = PathSeparator;
    ProgramFolder[n] = '\0';
    return true;
}

void UsePortableLayout() {
    SettingsFolder.clear();
    SharedFolder.clear();
    ReportFolder.clear();
}

std::string ReportFolderPath() {
    return ReportFolder.empty() ? std::string(ProgramFolder) : ReportFolder;
}

std::string SettingsPath() {
    return (SettingsFolder.empty() ? std::string(ProgramFolder) : SettingsFolder) + "KORVANT.ini";
}

std::string DeliveredFilePath(const char* name) {
    return (SharedFolder.empty() ? std::string(ProgramFolder) : SharedFolder) + name;
}

std::string UserPrefixTablePath() {
    return std::string(ProgramFolder) + "ARRL.DX";
}

std::string PrefixTablePath() {
    std::string own = UserPrefixTablePath();
    if (SharedFolder.empty() || EntryTypeOf(own.c_str()) != EntryType::Missing)
        return own;
    return DeliveredFilePath("ARRL.DX");
}

bool LoadSettings() {
    const CIniFile ini(SettingsPath());
    if (!ini.Readable()) {
        const std::string why = OpenFailureText(ini.ReadFailure(), ini.ReadError(), Language != 0);
        if (Language != 0)
            WarningBox("Cannot read KORVANT.INI: %s.\r\nThe settings keep their start values.",
                       why.c_str());
        else
            WarningBox("KORVANT.INIを読めません: %s.\r\n設定は初期値のままです.", why.c_str());
        return false;
    }
    Language = ini.ReadInteger("Language", "English", Language);
    // The log folder is read whole, whatever its length; one that no buffer
    // of a path could hold is no folder the system can open, and is left out.
    if (ini.KeyExists("Folder", "Log")) {
        std::string log = ini.ReadString("Folder", "Log", LogFolder, std::string::npos);
        if (log.size() <= size_t(MaxPathBytes))
            std::memcpy(LogFolder, log.c_str(), log.size() + 1);
    }
    SysSet.Call = ini.ReadString("Define", "Call", SysSet.Call);
    SysSet.Name = ini.ReadString("Define", "Name", SysSet.Name);
    SysSet.Mail = ini.ReadString("Define", "Mail", SysSet.Mail);
    SysSet.Class = ini.ReadString("Define", "Class", SysSet.Class);
    // The stored form is read with its quotes: UnescapeIniText removes them
    // itself, so a description that begins and ends with a quote survives.
    if (ini.KeyExists("Define", "Equipments"))
        SysSet.Equipments =
            UnescapeIniText(ini.ReadRawString("Define", "Equipments", std::string()).c_str());
    SysSet.CheckOver200 = ini.ReadInteger("Options", "CheckOver200", SysSet.CheckOver200);
    ReadPeriodTime(ini, "PeriodStart", SysSet.PeriodStart);
    ReadPeriodTime(ini, "PeriodEnd", SysSet.PeriodEnd);
    return true;
}

bool SaveSettings() {
    CWaitCursor wait;
    CIniFile ini(SettingsPath());
    bool ok = ini.WriteInteger("Language", "English", Language) &&
              ini.WriteString("Folder", "Log", LogFolder) &&
              ini.WriteString("Define", "Call", SysSet.Call) &&
              ini.WriteString("Define", "Class", SysSet.Class) &&
              ini.WriteString("Define", "Name", SysSet.Name) &&
              ini.WriteString("Define", "Mail", SysSet.Mail) &&
              ini.WriteString("Define", "Equipments", EscapeIniText(SysSet.Equipments.c_str())) &&
              ini.WriteInteger("Options", "CheckOver200", SysSet.CheckOver200) &&
              WritePeriodTime(ini, "PeriodStart", SysSet.PeriodStart) &&
              WritePeriodTime(ini, "PeriodEnd", SysSet.PeriodEnd) && ini.Save();
    if (!ok)
        ErrorBox("%s",
                 Language != 0 ? "Cannot update KORVANT.INI" : "KORVANT.INIを更新できません.");
    return ok;
}
