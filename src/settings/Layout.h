// Where the program keeps its files, decided once at start-up.
//
// Portable: the executable's folder holds ARRL.DX and can be written (the
// build folder, an unpacked copy in a folder the user owns). It is the program
// folder for everything: settings, prefix table, help texts, work log, reports.
//
// Installed: the executable's folder is a system folder (/usr/bin). The
// settings file goes to the user's configuration folder, the work log and the
// reports to the user's data folder (the program folder then), and the files
// delivered with the program come from its shared data folder, read-only. A
// prefix table of the user's own in the data folder is taken before the
// delivered one. The folders follow the XDG base directory rules:
//   settings  $XDG_CONFIG_HOME/korvant/   (default ~/.config/korvant/)
//   data      $XDG_DATA_HOME/korvant/     (default ~/.local/share/korvant/)
//   shared    <prefix>/share/korvant/     (beside the executable's bin folder)
#pragma once

#include <string>

struct PROGRAMLAYOUT {
    bool Installed = false;
    std::string ProgramFolder;  // work log, reports, a user's own ARRL.DX; ends with '/'
    std::string SettingsFolder; // KORVANT.ini; empty when portable
    std::string SharedFolder;   // delivered ARRL.DX and help texts; empty when portable
};

// The environment the installed layout reads; a null or empty value is unset.
struct LAYOUTENV {
    const char* Home = nullptr;
    const char* ConfigHome = nullptr; // XDG_CONFIG_HOME
    const char* DataHome = nullptr;   // XDG_DATA_HOME
};

// The process's own: HOME (or the password database's home folder when HOME
// is unset), XDG_CONFIG_HOME and XDG_DATA_HOME.
LAYOUTENV ProcessLayoutEnv();

// The installed program's shared data folder for an executable in
// executableFolder: <prefix>/share/korvant/ for <prefix>/bin/.
std::string InstalledSharedFolder(const std::string& executableFolder);

// Decides the layout for an executable in executableFolder (ending with '/').
// Nothing is made. False when the program is installed and no home folder is
// known; message then says so in Language.
bool ChooseLayout(const std::string& executableFolder, const LAYOUTENV& env, PROGRAMLAYOUT& layout,
                  std::string& message);

// Makes the installed layout's settings and data folders when they are
// missing (0700, as the parents that are missing too) and checks that both
// can be written. The folder "korvant" itself must be a real folder: a
// symbolic link there is refused, so the program never writes through one.
// Nothing to do when portable. False with message (in Language, naming the
// path) when a folder cannot serve.
bool MakeLayoutFolders(const PROGRAMLAYOUT& layout, std::string& message);

// Puts the layout into force: ProgramFolder, SettingsFolder and SharedFolder
// (Settings.h). False when the program folder is too long for the system.
bool ApplyLayout(const PROGRAMLAYOUT& layout);

// The whole start-up: ChooseLayout from the process's environment,
// MakeLayoutFolders, ApplyLayout. False with message when the program cannot
// keep its files; nothing has been put in force then.
bool StartLayout(const std::string& executableFolder, std::string& message);
