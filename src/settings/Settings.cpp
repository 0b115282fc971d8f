#include "settings/Settings.h"

#include <cstring>

#include "common/MsgBox.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "settings/IniFile.h"

char ProgramFolder[256];
char LogFolder[256];
int32_t Language = 0;
SYSSET SysSet;

namespace {
constexpr int MaxProgramFolder = 128;
constexpr int MaxLogFolder = 255;
} // namespace

void ResetSettings() {
    SysSet = SYSSET{};
    LogFolder[0] = '\0';
}

void SetProgramFolder(const char* folder) {
    if (folder[0] == '\0') // the current folder, not the root
        folder = "./";
    size_t n = std::strlen(folder);
    bool slash = n > 0 && folder[n - 1] == '/';
    // Room for the separator within the limit.
    int keep = int(n < size_t(MaxProgramFolder) ? n : size_t(MaxProgramFolder));
    if (!slash && keep == MaxProgramFolder)
        --keep;
    CopyText(ProgramFolder, folder, keep);
    if (keep == 0 || ProgramFolder[keep - 1] != '/') {
        ProgramFolder[keep] = '/';
        ProgramFolder[keep + 1] = '\0';
    }
}

std::string SettingsPath() {
    return std::string(ProgramFolder) + "KORVANT.ini";
}

void LoadSettings() {
    const CIniFile ini(SettingsPath());
    Language = ini.ReadInteger("Language", "English", Language);
    std::string log = ini.ReadString("Folder", "Log", LogFolder);
    CopyText(LogFolder, log.c_str(), MaxLogFolder);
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
              ini.WriteInteger("Options", "CheckOver200", SysSet.CheckOver200);
    if (!ok)
        ErrorBox("%s",
                 Language != 0 ? "Cannot update KORVANT.INI" : "KORVANT.INIを更新できません.");
    return ok;
}
