// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its files, decided once at start-up from what the
// program is: installed or portable. Nothing about the state of a file (a
// missing ARRL.DX, a folder that cannot be written) changes the layout.
//
// Installed: an installation puts the mark KORVANT.installed (InstalledMarkName)
// beside the files it delivers with the program:
//   <prefix>/share/korvant/KORVANT.installed   make install, cmake --install,
//                                               the Debian package
//   <install folder>\KORVANT.installed          the Windows installer, beside
//                                               korvant.exe
// The mark is looked for beside the executable, and (outside Windows) in the
// shared data folder beside the executable's bin folder. The files delivered
// with the program (ARRL.DX, the help texts) are read from the folder of the
// mark; a prefix table of the user's own in the data folder is taken first.
// The user's files go to the user's folders:
//   Linux    settings  $XDG_CONFIG_HOME/korvant/   (default ~/.config/korvant/)
//            data      $XDG_DATA_HOME/korvant/     (default ~/.local/share/korvant/)
//            reports   <documents>/KORVANT/        (the desktop's documents
//                      folder, XDG_DOCUMENTS_DIR of user-dirs.dirs, default
//                      ~/Documents)
//   Windows  settings  %APPDATA%\KORVANT      (the shell's known folders:
//            data      %LOCALAPPDATA%\KORVANT  Roaming and Local application
//            reports   <Documents>\KORVANT     data, Documents)
// The data folder holds the work log and the lock: it is the program folder.
//
// Portable: anything else (the build folder, an unpacked zip). The
// executable's folder is the program folder for everything: settings, prefix
// table, help texts, work log, reports. A portable folder that cannot be
// written stays the program folder; the run that cannot make its work log
// there says so.
#pragma once

#include <string>

// The name of the installed program's mark.
constexpr const char* InstalledMarkName = "KORVANT.installed";

struct PROGRAMLAYOUT {
    bool Installed = false;
    std::string ProgramFolder;  // work log, lock, a user's own ARRL.DX; ends with a separator
    std::string ReportFolder;   // the four reports; empty when portable
    std::string SettingsFolder; // KORVANT.ini; empty when portable
    std::string SharedFolder;   // delivered ARRL.DX and help texts; empty when portable
};

// The environment the installed layout reads; a null or empty value is unset.
struct LAYOUTENV {
    const char* Home = nullptr;
    const char* ConfigHome = nullptr; // XDG_CONFIG_HOME
    const char* DataHome = nullptr;   // XDG_DATA_HOME
    std::string UserDirs;             // the text of the desktop's user-dirs.dirs, "" when none
    // Windows: the user's folders from the shell, each ending with its
    // separator (as KnownUserFolder gives them).
    bool WindowsFolders = false;
    std::string RoamingAppData, LocalAppData, Documents;
};

// The process's own: HOME (or the password database's home folder when HOME
// is unset), XDG_CONFIG_HOME, XDG_DATA_HOME and the user-dirs.dirs of the
// configuration folder; on Windows the shell's known folders.
LAYOUTENV ProcessLayoutEnv();

// The installed program's shared data folder for an executable in
// executableFolder: <prefix>/share/korvant/ for <prefix>/bin/.
std::string InstalledSharedFolder(const std::string& executableFolder);

// The folder that holds the installed mark for an executable in
// executableFolder (ending with its separator): the executable's folder, or
// outside Windows the shared data folder. Empty: the program is portable.
std::string InstalledMarkFolder(const std::string& executableFolder, const LAYOUTENV& env);

// The documents folder that user-dirs.dirs (its text userDirs) names with
// XDG_DOCUMENTS_DIR ("$HOME/..." or an absolute path), else home/Documents;
// ends with '/'. Empty when no home folder is known and the text names none.
std::string DocumentsFolder(const std::string& userDirs, const char* home);

// Decides the layout for an executable in executableFolder. Nothing is made.
// False when the program is installed and the user's folders are not known
// (no home folder; on Windows no known folder); message then says so in
// Language.
bool ChooseLayout(const std::string& executableFolder, const LAYOUTENV& env, PROGRAMLAYOUT& layout,
                  std::string& message);

// Makes the installed layout's settings, data and report folders when they
// are missing (for the user only, as the parents that are missing too) and
// checks that each can be written. The program's own folder itself must be a
// real folder: a symbolic link there is refused, so the program never writes
// through one. Nothing to do when portable. False with message (in Language,
// naming the path) when a folder cannot serve.
bool MakeLayoutFolders(const PROGRAMLAYOUT& layout, std::string& message);

// Puts the layout into force: ProgramFolder, ReportFolder, SettingsFolder and
// SharedFolder (Settings.h). False when the program folder is too long for
// the system.
bool ApplyLayout(const PROGRAMLAYOUT& layout);

// The whole start-up: ChooseLayout from the process's environment,
// MakeLayoutFolders, ApplyLayout. False with message when the program cannot
// keep its files; nothing has been put in force then.
bool StartLayout(const std::string& executableFolder, std::string& message);
