#include "ui/PrefixUpdate.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/WaitCursor.h"
#include "logdata/Country.h"
#include "logdata/CountryFile.h"
#include "settings/Settings.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

CountryFileChooser Chooser;

QString ChooseWithDialog(QWidget* parent) {
    const bool english = Language != 0;
    // Where Debian's hamradio-files keeps its country files, when it is installed.
    const QString countryFiles = u"/usr/share/hamradio-files"_s;
    return QFileDialog::getOpenFileName(
        parent, english ? u"Country file for the prefix table"_s : u"カントリーファイルの選択"_s,
        QFileInfo(countryFiles).isDir() ? countryFiles : QString(),
        english ? u"Country files (*.dat);;All files (*)"_s
                : u"カントリーファイル (*.dat);;すべてのファイル (*)"_s);
}

// The text after marker in the table's head (its first comment lines).
std::string HeadValue(const std::vector<std::string>& head, const std::string& marker) {
    for (const std::string& line : head) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            return line.substr(at + marker.size());
    }
    return std::string();
}

void TableStays(const char* englishWhat, const char* japaneseWhat, const std::string& path,
                const std::string& why) {
    if (Language != 0)
        ErrorBox("%s '%s': %s.\r\n\r\nThe prefix table in use stays.", englishWhat, path.c_str(),
                 why.c_str());
    else
        ErrorBox("%s'%s': %s.\r\n\r\n使用中のプリフィックステーブルはそのままです.", japaneseWhat,
                 path.c_str(), why.c_str());
}

} // namespace

PREFIXTABLEINFO DescribePrefixTable() {
    PREFIXTABLEINFO info;
    info.Path = PrefixTablePath();
    info.UsersOwn = !SharedFolder.empty() && info.Path == UserPrefixTablePath();
    FileState state;
    if (EntryTypeOf(info.Path.c_str(), true) != EntryType::Regular ||
        !GetFileState(info.Path.c_str(), state))
        return info;
    info.Exists = true;
    char date[32];
    const std::time_t written = std::time_t(state.Seconds);
    const std::tm* parts = std::localtime(&written); // the window's thread only
    if (!parts || std::strftime(date, sizeof date, "%Y-%m-%d", parts) == 0)
        std::strcpy(date, "?");
    info.FileDate = date;
    std::vector<std::string> head;
    if (std::FILE* f = OpenStream(info.Path.c_str(), "rb")) {
        char line[512];
        while (head.size() < 8 && std::fgets(line, sizeof line, f) && line[0] == '!') {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            head.push_back(text);
        }
        std::fclose(f);
    }
    info.Source = HeadValue(head, " from the country file ");
    info.Made = HeadValue(head, ", made by korvant-prefixes on ");
    return info;
}

bool UpdatePrefixTable(const std::string& countryFile) {
    COUNTRYFILE file;
    std::string error;
    PREFIXTABLE table;
    {
        CWaitCursor wait;
        if (!ReadCountryFile(countryFile.c_str(), file, error)) {
            wait.Restore();
            TableStays("Cannot use the country file", "カントリーファイルを使えません", countryFile,
                       error);
            return false;
        }
        // A cut-short file would make a table that lacks entities.
        if (!LooksComplete(file, error)) {
            wait.Restore();
            TableStays("Cannot use the country file", "カントリーファイルを使えません", countryFile,
                       error);
            return false;
        }
        table = MakePrefixTable(file);
    }
    if (!table.Error.empty()) {
        TableStays("Cannot make a prefix table from", "プリフィックステーブルを作成できません",
                   countryFile, table.Error);
        return false;
    }
    const long entities = std::count_if(file.Entities.begin(), file.Entities.end(),
                                        [](const CTYENTITY& e) { return e.IsDxcc(); });
    const std::string version = file.VersionEntity.empty() ? "-" : file.VersionEntity;
    const std::string output = UserPrefixTablePath();
    const BoxResult answer =
        Language != 0
            ? YesNoBox("'%s' is a country file of %ld DXCC entities, version entry: %s.\r\n\r\n"
                       "Make the prefix table '%s' from it? It replaces the table in use.",
                       countryFile.c_str(), entities, version.c_str(), output.c_str())
            : YesNoBox("'%s'は%ld個のDXCCエンティティのカントリーファイルです (バージョン: "
                       "%s).\r\n\r\nこれからプリフィックステーブル'%s'を作成しますか? "
                       "使用中のテーブルは置き換えられます.",
                       countryFile.c_str(), entities, version.c_str(), output.c_str());
    if (answer != BoxResult::Yes)
        return false;
    CWaitCursor wait;
    if (!WritePrefixTable(output.c_str(), PrefixTableComments(countryFile.c_str(), file),
                          table.Lines, error)) {
        wait.Restore();
        TableStays("Cannot write the prefix table", "プリフィックステーブルを書き込めません",
                   output, error);
        return false;
    }
    DxccTable.LoadTable(PrefixTablePath().c_str());
    return true;
}

void SetCountryFileChooser(CountryFileChooser chooser) {
    Chooser = std::move(chooser);
}

void RunPrefixUpdate(QWidget* parent) {
    const QString path = Chooser ? Chooser(parent) : ChooseWithDialog(parent);
    if (!path.isEmpty())
        UpdatePrefixTable(ToPath(path));
}
