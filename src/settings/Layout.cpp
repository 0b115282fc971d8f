/*
 * Picks the folders a run works with, makes those an installed copy needs and then publishes them
 * as globals. StartLayout runs the steps in order: the choice fills a PROGRAMLAYOUT without
 * touching the disk's contents, the folders are made and checked, and only then are ProgramFolder,
 * SettingsFolder and SharedFolder set. The path functions in Settings.cpp build on these globals,
 * so StartLayout has to come before LoadSettings. Until then messages follow the Language value
 * already in memory.
 */
#include "settings/Layout.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

constexpr const char* OwnFolderName = "korvant";

bool IsSet(const char* value) {
    return value && *value;
}

// folder + name + '/', with one '/' between them.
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

// Makes folder (ending with '/') and the parents it lacks. The last step must
// end as a real folder that can be written.
bool MakeFolder(const std::string& folder, std::string& message) {
    // Starting at 1 skips the root's slash: "/home/u/.config/" tries "/home", "/home/u" and
    // "/home/u/.config". Parents that exist are tried too, so MakeOneFolder must count them as
    // success.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string step = folder.substr(0, slash);
        if (!MakeOneFolder(step.c_str())) {
            message = Text("Cannot make the folder '%s': %s.", "フォルダ'%s'を作成できません: %s.",
                           folder, std::strerror(errno));
            return false;
        }
    }
    // The closing slash must go before the link test: with it the system would resolve a link and
    // look at its target.
    const std::string own = folder.substr(0, folder.size() - 1);
    const EntryType type = EntryTypeOf(own.c_str());
    if (type == EntryType::Missing || type == EntryType::Unreachable) {
        message = Text("Cannot make the folder '%s': %s.", "フォルダ'%s'を作成できません: %s.",
                       folder, std::strerror(errno));
        return false;
    }
    // Tested ahead of the plain folder check, so a link gets the message that says how to get past
    // it.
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
    env.Home = std::getenv("HOME");
    // An empty HOME counts as unset here too. If the database has no folder either, Home stays
    // null or empty, which BaseFolder reads as unknown.
    if (!IsSet(env.Home)) {
        // Kept for the process's life: the layout holds on to the text.
        static const std::string databaseHome = UserDatabaseHome();
        if (!databaseHome.empty())
            env.Home = databaseHome.c_str();
    }
    env.ConfigHome = std::getenv("XDG_CONFIG_HOME");
    env.DataHome = std::getenv("XDG_DATA_HOME");
    return env;
}

std::string InstalledSharedFolder(const std::string& executableFolder) {
    return Tidy(SubFolder(executableFolder, KORVANT_SHARE_FROM_BIN));
}

bool ChooseLayout(const std::string& executableFolder, const LAYOUTENV& env, PROGRAMLAYOUT& layout,
                  std::string& message) {
    // Clears what an earlier call left, since the portable branch sets only ProgramFolder and
    // relies on the other two folders being empty.
    layout = PROGRAMLAYOUT{};
    std::string folder = executableFolder.empty() ? std::string("./") : executableFolder;
    if (folder.back() != '/')
        folder += '/';
    const std::string table = folder + "ARRL.DX";
    // Both conditions are needed: a table in a folder that cannot be written still leads to the
    // installed layout.
    if (EntryTypeOf(table.c_str(), true) == EntryType::Regular &&
        IsWritableFolder(folder.c_str())) {
        layout.ProgramFolder = folder;
        return true;
    }
    layout.Installed = true;
    const std::string config = BaseFolder(env.ConfigHome, env.Home, ".config");
    const std::string data = BaseFolder(env.DataHome, env.Home, ".local/share");
    // Without a home folder both XDG variables must hold absolute paths; one alone is not enough.
    if (config.empty() || data.empty()) {
        message = Language != 0
                      ? "No home folder is known (HOME is not set), so KORVANT has no place for "
                        "its settings and reports. Set HOME, or XDG_CONFIG_HOME and XDG_DATA_HOME."
                      : "ホームフォルダが分かりません (HOME が未設定). 設定とレポートを置く場所が"
                        "ありません. HOME か XDG_CONFIG_HOME と XDG_DATA_HOME を設定してください.";
        return false;
    }
    layout.SettingsFolder = SubFolder(config, OwnFolderName);
    layout.ProgramFolder = SubFolder(data, OwnFolderName);
    // With the default KORVANT_SHARE_FROM_BIN, "/usr/bin/" becomes "/usr/bin/../share/korvant/"
    // and then "/usr/share/korvant/".
    layout.SharedFolder = InstalledSharedFolder(folder);
    return true;
}

bool MakeLayoutFolders(const PROGRAMLAYOUT& layout, std::string& message) {
    if (!layout.Installed)
        return true;
    // Stops at the first failure, so message tells of that folder; a settings folder already made
    // stays. SharedFolder is neither made nor checked here.
    return MakeFolder(layout.SettingsFolder, message) && MakeFolder(layout.ProgramFolder, message);
}

bool ApplyLayout(const PROGRAMLAYOUT& layout) {
    // The only step that can fail comes first and leaves ProgramFolder as it was on failure, so
    // the three globals never mix two layouts.
    if (!SetProgramFolder(layout.ProgramFolder.c_str()))
        return false;
    SettingsFolder = layout.SettingsFolder;
    SharedFolder = layout.SharedFolder;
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
