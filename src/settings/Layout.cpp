// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Layout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "settings/Settings.h"

// The shared data folder relative to the folder of the installed executables
// (the build gives it from its install folders).
#ifndef KORVANT_SHARE_FROM_BIN
#define KORVANT_SHARE_FROM_BIN "../share/korvant"
#endif

namespace {

// The folders of the program's own in the user's folders: lower case where
// the desktop's hidden configuration and data folders are, the program's name
// as it is written where a user looks (the documents folder, Windows).
constexpr const char* OwnFolderName = "korvant";
constexpr const char* VisibleFolderName = "KORVANT";

bool IsSet(const char* value) {
    return value && *value;
}

// folder + name + '/', with one '/' between them (the XDG folders).
std::string SubFolder(std::string folder, const std::string& name) {
    // Trailing slashes go first, but a lone "/" stays: "/home/u//" with ".config" gives
    // "/home/u/.config/", and "/" with "x" gives "/x/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    return folder + name + '/';
}

// The XDG rule: the variable when it holds an absolute path, else the home
// folder's default. Empty when neither is known.
std::string BaseFolder(const char* variable, const char* home, const char* homeDefault) {
    // A relative value is passed over as if unset: "conf" with the home "/home/u" and the default
    // ".config" gives "/home/u/.config/".
    if (IsSet(variable) && variable[0] == '/')
        return variable;
    if (!IsSet(home))
        return std::string();
    return SubFolder(home, homeDefault);
}

// folder with "../" and "./" steps taken out; folder ends with '/'.
std::string Tidy(const std::string& folder) {
    const bool absolute = !folder.empty() && folder[0] == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < folder.size()) {
        size_t end = folder.find('/', at);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(at, end - at);
        if (part == "..") {
            // A ".." cancels the named step before it. With none left it is dropped at the root
            // but kept in a relative path: "../a/../../b/" becomes "../../b/".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string tidy = absolute ? "/" : "";
    for (const std::string& part : parts)
        tidy += part + '/';
    // A relative path that cancels out, such as "bin/../", becomes "./"; an empty text would turn
    // into the root once "/" and a name were added.
    return tidy.empty() ? std::string("./") : tidy;
}

// folder with its separator at the end.
std::string WithSeparator(std::string folder) {
    if (folder.empty())
        folder = std::string(".") + PathSeparator;
    if (LastPathSeparator(folder) != folder.size() - 1)
        folder += PathSeparator;
    return folder;
}

// True when a regular file (a link to one included) stands at path.
bool IsRegularFile(const std::string& path) {
    return EntryTypeOf(path.c_str(), true) == EntryType::Regular;
}

#ifndef _WIN32
// The whole text of a small file the desktop keeps; "" when there is none.
std::string ReadSmallFile(const std::string& path) {
    std::string text;
    std::FILE* f = OpenStream(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}
#endif

// The message in Language, with path for its first "%s" and why for its second.
std::string Text(const char* english, const char* japanese, const std::string& path,
                 const char* why = "") {
    std::string text = Language != 0 ? english : japanese;
    size_t from = 0;
    for (const std::string& value : {path, std::string(why)}) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted text, so a "%s" inside a path is not taken for
        // the place of why.
        from = at + value.size();
    }
    return text;
}

// Makes folder (ending with its separator) and the parents it lacks. The
// last step must end as a real folder that can be written.
bool MakeFolder(const std::string& folder, std::string& message) {
    const std::string own = folder.substr(0, folder.size() - 1);
    // The steps that are missing, from the folder itself up to the first one
    // that stands: only those are made.
    std::vector<std::string> missing;
    for (std::string step = own;
         !step.empty() && EntryTypeOf(step.c_str()) == EntryType::Missing;) {
        missing.push_back(step);
        const size_t at = LastPathSeparator(step);
        if (at == std::string::npos || at == 0)
            break;
        step.erase(at);
    }
    for (auto step = missing.rbegin(); step != missing.rend(); ++step)
        if (!MakeOneFolder(step->c_str())) {
            message = Text("Cannot make the folder '%s': %s.", "フォルダ'%s'を作成できません: %s.",
                           folder, std::strerror(errno));
            return false;
        }
    const EntryType type = EntryTypeOf(own.c_str());
    if (type == EntryType::Missing || type == EntryType::Unreachable) {
        message = Text("Cannot make the folder '%s': %s.", "フォルダ'%s'を作成できません: %s.",
                       folder, std::strerror(errno));
        return false;
    }
    if (IsSymbolicLink(own.c_str())) {
        message = Text("'%s' is a symbolic link. KORVANT keeps its files only in a folder of "
                       "its own; remove the link or give a folder with --folder.",
                       "'%s'はシンボリックリンクです. KORVANTは自分のフォルダにだけファイルを"
                       "置きます. リンクを削除してください.",
                       own);
        return false;
    }
    if (type != EntryType::Folder) {
        message = Text("'%s' is not a folder.", "'%s'はフォルダではありません.", own);
        return false;
    }
    if (!IsWritableFolder(folder.c_str())) {
        message =
            Text("The folder '%s' cannot be written.", "フォルダ'%s'に書き込めません.", folder);
        return false;
    }
    return true;
}

} // namespace

LAYOUTENV ProcessLayoutEnv() {
    LAYOUTENV env;
#ifdef _WIN32
    env.WindowsFolders = true;
    env.RoamingAppData = KnownUserFolder(UserFolder::RoamingAppData);
    env.LocalAppData = KnownUserFolder(UserFolder::LocalAppData);
    env.Documents = KnownUserFolder(UserFolder::Documents);
#else
    env.Home = std::getenv("HOME");
    if (!IsSet(env.Home)) {
        // Kept for the process's life: the layout holds on to the text.
        static const std::string databaseHome = UserDatabaseHome();
        if (!databaseHome.empty())
            env.Home = databaseHome.c_str();
    }
    env.ConfigHome = std::getenv("XDG_CONFIG_HOME");
    env.DataHome = std::getenv("XDG_DATA_HOME");
    const std::string config = BaseFolder(env.ConfigHome, env.Home, ".config");
    if (!config.empty())
        env.UserDirs = ReadSmallFile(config + "user-dirs.dirs");
#endif
    return env;
}

std::string InstalledSharedFolder(const std::string& executableFolder) {
    return Tidy(SubFolder(executableFolder, KORVANT_SHARE_FROM_BIN));
}

std::string InstalledMarkFolder(const std::string& executableFolder, const LAYOUTENV& env) {
    const std::string folder = WithSeparator(executableFolder);
    if (IsRegularFile(folder + InstalledMarkName))
        return folder;
    if (!env.WindowsFolders) {
        const std::string shared = InstalledSharedFolder(folder);
        if (IsRegularFile(shared + InstalledMarkName))
            return shared;
    }
    return std::string();
}

std::string DocumentsFolder(const std::string& userDirs, const char* home) {
    // The last line that sets XDG_DOCUMENTS_DIR counts, as the shell reads it.
    std::string named;
    size_t at = 0;
    while (at < userDirs.size()) {
        size_t end = userDirs.find('\n', at);
        if (end == std::string::npos)
            end = userDirs.size();
        std::string_view line(userDirs.data() + at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        static constexpr std::string_view Key = "XDG_DOCUMENTS_DIR=\"";
        if (!line.starts_with(Key))
            continue;
        line.remove_prefix(Key.size());
        std::string value;
        bool closed = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed)
            continue;
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            if (!IsSet(home))
                continue;
            value = std::string(home) + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue; // the file's rules allow nothing else
        }
        named = value;
    }
    if (!named.empty())
        return named.back() == '/' ? named : named + '/';
    if (!IsSet(home))
        return std::string();
    return SubFolder(home, "Documents");
}

bool ChooseLayout(const std::string& executableFolder, const LAYOUTENV& env, PROGRAMLAYOUT& layout,
                  std::string& message) {
    layout = PROGRAMLAYOUT{};
    const std::string folder = WithSeparator(executableFolder);
    const std::string shared = InstalledMarkFolder(folder, env);
    if (shared.empty()) {
        layout.ProgramFolder = folder;
        return true;
    }
    layout.Installed = true;
    layout.SharedFolder = shared;
    if (env.WindowsFolders) {
        if (env.RoamingAppData.empty() || env.LocalAppData.empty() || env.Documents.empty()) {
            message = Language != 0
                          ? "Windows names no application data or Documents folder for this "
                            "user, so KORVANT has no place for its settings and reports."
                          : "このユーザーのアプリケーションデータまたはドキュメントのフォルダが"
                            "Windowsから分かりません. 設定とレポートを置く場所がありません.";
            return false;
        }
        // The known folders end with their separator.
        layout.SettingsFolder = env.RoamingAppData + VisibleFolderName + '\\';
        layout.ProgramFolder = env.LocalAppData + VisibleFolderName + '\\';
        layout.ReportFolder = env.Documents + VisibleFolderName + '\\';
        return true;
    }
    const std::string config = BaseFolder(env.ConfigHome, env.Home, ".config");
    const std::string data = BaseFolder(env.DataHome, env.Home, ".local/share");
    const std::string documents = DocumentsFolder(env.UserDirs, env.Home);
    if (config.empty() || data.empty() || documents.empty()) {
        message = Language != 0
                      ? "No home folder is known (HOME is not set), so KORVANT has no place for "
                        "its settings and reports. Set HOME, or XDG_CONFIG_HOME and XDG_DATA_HOME."
                      : "ホームフォルダが分かりません (HOME が未設定). 設定とレポートを置く場所が"
                        "ありません. HOME か XDG_CONFIG_HOME と XDG_DATA_HOME を設定してください.";
        return false;
    }
    layout.SettingsFolder = SubFolder(config, OwnFolderName);
    layout.ProgramFolder = SubFolder(data, OwnFolderName);
    layout.ReportFolder = SubFolder(documents, VisibleFolderName);
    return true;
}

bool MakeLayoutFolders(const PROGRAMLAYOUT& layout, std::string& message) {
    if (!layout.Installed)
        return true;
    return MakeFolder(layout.SettingsFolder, message) &&
           MakeFolder(layout.ProgramFolder, message) && MakeFolder(layout.ReportFolder, message);
}

bool ApplyLayout(const PROGRAMLAYOUT& layout) {
    if (!SetProgramFolder(layout.ProgramFolder.c_str()))
        return false;
    SettingsFolder = layout.SettingsFolder;
    SharedFolder = layout.SharedFolder;
    ReportFolder = layout.ReportFolder;
    return true;
}

bool StartLayout(const std::string& executableFolder, std::string& message) {
    PROGRAMLAYOUT layout;
    if (!ChooseLayout(executableFolder, ProcessLayoutEnv(), layout, message) ||
        !MakeLayoutFolders(layout, message))
        return false;
    // ApplyLayout gives no message of its own, so it is written here. Folders made by the step
    // before remain on disk.
    if (!ApplyLayout(layout)) {
        message = Text("The folder path '%s' is too long for the system.",
                       "フォルダのパス'%s'が長すぎます.", layout.ProgramFolder);
        return false;
    }
    return true;
}
