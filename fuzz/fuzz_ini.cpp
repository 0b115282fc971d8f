// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file KORVANT.ini of arbitrary bytes: read as at start-up, asked
// for keys named by the input itself, changed and written back as at program
// end, and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/TextUtil.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteScratchFile("KORVANT.ini", data, size);
    ResetSettings();
    Language = 1;
    LoadSettings();

    // A section and a key named by the input: the text up to the first '\n'
    // cut at its first '='.
    std::string first(reinterpret_cast<const char*>(data), size);
    first = first.substr(0, first.find('\n'));
    first = first.substr(0, first.find('\0'));
    const size_t eq = first.find('=');
    const std::string section = first.substr(0, eq);
    const std::string key = eq == std::string::npos ? std::string("Call") : first.substr(eq + 1);

    CIniFile ini(path);
    (void)ini.ReadString(section.c_str(), key.c_str(), "none");
    (void)ini.ReadRawString(section.c_str(), key.c_str(), "none");
    (void)ini.ReadInteger(section.c_str(), key.c_str(), -1);
    (void)ini.KeyExists(section.c_str(), key.c_str());
    (void)UnescapeIniText(ini.ReadRawString("Define", "Equipments", "").c_str());

    // The program's own write-back, with a multi-line text among the settings.
    SysSet.Equipments = SysSet.Equipments + "\r\nadded line\t\\";
    SaveSettings();
    ini.WriteString(section.c_str(), key.c_str(), first);
    ini.Save();
    ResetSettings();
    LoadSettings();
    return 0;
}
