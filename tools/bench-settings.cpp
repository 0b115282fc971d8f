// SPDX-License-Identifier: GPL-3.0-or-later
// bench-settings: the settings file's load and save on a large file, for the
// benchmarks (tools/bench.sh times it with bench-run).
//
//   bench-settings --make FOLDER MEGABYTES   writes FOLDER/KORVANT.ini of about
//                                            that size: foreign sections and
//                                            keys first, the program's own last
//   bench-settings load FOLDER               LoadSettings of FOLDER/KORVANT.ini
//   bench-settings save FOLDER               LoadSettings, then SaveSettings
//
// Exit status 0 when the settings were read (and written) and the station
// callsign of the made file was found, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/Settings.h"

namespace {

int Make(const char* folder, long megabytes) {
    SetProgramFolder(folder);
    std::FILE* out = std::fopen(SettingsPath().c_str(), "wb");
    if (!out)
        return 1;
    const long target = megabytes * 1024 * 1024;
    long written = 0;
    for (long section = 0; written < target; ++section) {
        written += std::fprintf(out, "[Station log %ld]\r\n", section);
        for (int key = 0; key < 20 && written < target; ++key)
            written +=
                std::fprintf(out, "Entry%d=QSO with JA%ldABC on 7 MHz, RST 599, no remark\r\n", key,
                             section % 10);
    }
    std::fprintf(out, "[Language]\r\nEnglish=1\r\n[Folder]\r\nLog=/home/ja1zzz/logs/\r\n"
                      "[Define]\r\nCall=JA1ZZZ\r\nClass=Single-Op.\r\nName=Bench Station\r\n"
                      "Mail=ja1zzz@example.org\r\nEquipments=\"FT-991A\\r\\n100 W\"\r\n"
                      "[Options]\r\nCheckOver200=1\r\n");
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return Make(argv[2], std::atol(argv[3]));
    if (argc != 3 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "save") != 0)) {
        std::fprintf(stderr,
                     "usage: bench-settings --make FOLDER MEGABYTES | load FOLDER | save FOLDER\n");
        return 2;
    }
    Language = 1;
    if (!SetProgramFolder(argv[2]))
        return 1;
    ResetSettings();
    if (!LoadSettings() || SysSet.Call != "JA1ZZZ")
        return 1;
    if (std::strcmp(argv[1], "save") == 0 && !SaveSettings())
        return 1;
    return 0;
}
