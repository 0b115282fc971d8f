// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PrefixUpdate.h"

#include <sys/stat.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <regex>
#include <thread>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/WaitCursor.h"
#include "logdata/Country.h"
#include "logdata/CountryFile.h"
#include "settings/Settings.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a country file picked by the user into the user's own prefix table, and describes the
// table in use. RunPrefixUpdate takes a path from Chooser, or from the built-in dialog when
// Chooser is empty, and hands it to UpdatePrefixTable. That function has a worker thread read the
// file and lay out the table, asks the user, writes the result and reloads DxccTable. The worker
// and the window's thread share one TableWork: Stage is polled while the work runs, the other
// fields are read only after the join. DescribePrefixTable stands apart and just reads the date
// and head lines of the table's file.
CountryFileChooser Chooser;

QString ChooseWithDialog(QWidget* parent) {
    const bool english = Language != 0;
    QFileDialog dialog(parent);
    dialog.setWindowTitle(english ? u"Country file for the prefix table"_s
                                  : u"カントリーファイルの選択"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    ShowDatesInLanguage(dialog);
    dialog.setNameFilter(english ? u"Country files (*.dat);;All files (*)"_s
                                 : u"カントリーファイル (*.dat);;すべてのファイル (*)"_s);
    // Where Debian's hamradio-files keeps its country files, when it is installed.
    const QString countryFiles = u"/usr/share/hamradio-files"_s;
    if (QFileInfo(countryFiles).isDir())
        dialog.setDirectory(countryFiles);
    // Cancelling gives an empty text, which RunPrefixUpdate takes as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// The text after marker in the table's head (its first comment lines).
std::string HeadValue(const std::vector<std::string>& head, const std::string& marker) {
    // The first line holding the marker wins, and all that follows the marker on that line is the
    // value: "..., made by korvant-prefixes on 2026-12-22" gives "2026-12-22". Without a match the
    // result is empty.
    for (const std::string& line : head) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            return line.substr(at + marker.size());
    }
    return std::string();
}

} // namespace

// Finds the error by comparing the text with strerror's present wording for each listed code, so a
// match needs text that strerror worded under the same locale. Text that matches none comes back
// unchanged.
std::string JapaneseSystemError(const std::string& text) {
    static const struct {
        int Error;
        const char* Text;
    } errors[] = {
        {ENOENT, "ファイルまたはフォルダがありません"},
        {EACCES, "アクセスが拒否されました"},
        {EPERM, "許可されていない操作です"},
        {EISDIR, "フォルダです"},
        {ENOSPC, "ディスクに空きがありません"},
        {EROFS, "読み込み専用のファイルシステムです"},
        {EIO, "入出力エラーです"},
        {ENAMETOOLONG, "名前が長すぎます"},
    };
    for (const auto& e : errors)
        if (text == std::strerror(e.Error))
            return e.Text;
    return text;
}

namespace {

// The country file reader's reason in the window's language: the reader
// words it in English, as korvant-prefixes prints it.
std::string ReasonText(const std::string& why) {
    if (Language != 0)
        return why;
    // regex_match must cover the whole reason, so each pattern spells out the full sentence; if
    // the reader's wording changes, its pattern stops matching and the reason appears in English.
    // The patterns are static and so compiled once.
    std::smatch m;
    static const std::regex cutShort(
        R"(only (\d+) DXCC entities, .*at least (\d+) are expected.*)");
    static const std::regex folder(R"('(.*)' is a folder, not a country file)");
    static const std::regex notRegular(R"(cannot read '(.*)': it is not a regular file)");
    static const std::regex unreadable(R"(cannot read '(.*)': (.*))");
    static const std::regex tooMany(R"(the prefixes alone need (\d+) lines; a table holds (\d+))");
    static const std::regex noTemp(R"(cannot create a temporary file beside '(.*)': (.*))");
    static const std::regex unwritable(R"(cannot write '(.*)': (.*))");
    static const std::regex noRename(R"(cannot rename '(.*)' to '(.*)': (.*))");
    static const std::regex tooLarge(
        R"('(.*)' is (\d+) bytes, more than any country file \(at most (\d+) MB are read\))");
    if (why == "the file ends inside an entity (is it cut short?)")
        return "ファイルがエンティティの途中で終わっています (途中で切れていませんか?)";
    if (why == "no entity with prefixes found: not a country file?")
        return "プリフィックスのあるエンティティがありません (カントリーファイルではないのでは?)";
    if (std::regex_match(why, m, cutShort))
        return "DXCCエンティティが" + m[1].str() +
               "個しかありません. カントリーファイルには約340個"
               "あります (少なくとも" +
               m[2].str() + "個必要です. 途中で切れていませんか?)";
    if (std::regex_match(why, m, tooLarge))
        return "'" + m[1].str() + "'は" + m[2].str() +
               "バイトで, どのカントリーファイルよりも"
               "大きいため読み込みません (" +
               m[3].str() + "MBまで)";
    if (std::regex_match(why, m, folder))
        return "'" + m[1].str() + "'はフォルダで, カントリーファイルではありません";
    // Must come before the test for unreadable, whose pattern also matches this sentence and would
    // leave "it is not a regular file" in English.
    if (std::regex_match(why, m, notRegular))
        return "'" + m[1].str() + "'を読み込めません: 通常のファイルではありません";
    if (std::regex_match(why, m, unreadable))
        return "'" + m[1].str() + "'を読み込めません: " + JapaneseSystemError(m[2].str());
    if (std::regex_match(why, m, tooMany))
        return "プリフィックスだけで" + m[1].str() + "行必要です. テーブルには" + m[2].str() +
               "行までしか入りません";
    if (std::regex_match(why, m, noTemp))
        return "'" + m[1].str() +
               "'の隣に一時ファイルを作成できません: " + JapaneseSystemError(m[2].str());
    if (std::regex_match(why, m, noRename))
        return "'" + m[1].str() + "'を'" + m[2].str() +
               "'に名前変更できません: " + JapaneseSystemError(m[3].str());
    if (std::regex_match(why, m, unwritable))
        return "'" + m[1].str() + "'に書き込めません: " + JapaneseSystemError(m[2].str());
    // A reason without a translation is shown in English rather than dropped.
    return why;
}

// Path and reason are passed as arguments and never become part of the format, so a percent sign
// in a file name is printed as it stands. rawWhy is the untranslated reason; ReasonText is applied
// here, so callers must not translate it first.
void TableStays(const char* englishWhat, const char* japaneseWhat, const std::string& path,
                const std::string& rawWhy) {
    const std::string why = ReasonText(rawWhy);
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
    // Path and UsersOwn are filled in before the file is looked at, so they hold even when the
    // early return below leaves Exists false and the other texts empty.
    info.Path = PrefixTablePath();
    info.UsersOwn = !SharedFolder.empty() && info.Path == UserPrefixTablePath();
    FileState state;
    if (EntryTypeOf(info.Path.c_str(), true) != EntryType::Regular ||
        !GetFileState(info.Path.c_str(), state))
        return info;
    info.Exists = true;
    char date[32];
    const std::time_t written = std::time_t(state.Seconds);
    // localtime returns a pointer to storage that later calls overwrite, which is why the parts
    // are used at once.
    const std::tm* parts = std::localtime(&written); // the window's thread only
    if (!parts || std::strftime(date, sizeof date, "%Y-%m-%d", parts) == 0)
        std::strcpy(date, "?");
    info.FileDate = date;
    std::vector<std::string> head;
    if (std::FILE* f = OpenStream(info.Path.c_str(), "rb")) {
        char line[512];
        // Reads at most 8 lines and stops at the first that does not start with "!". The count is
        // tested before fgets, so no ninth line is read. A line of more than 511 bytes arrives in
        // pieces, and a piece that does not itself start with "!" ends the head.
        while (head.size() < 8 && std::fgets(line, sizeof line, f) && line[0] == '!') {
            std::string text = line;
            // The file is opened in binary mode, so a CR LF ending arrives whole and both bytes
            // are removed here.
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

namespace {

// Reading and checking the country file and laying out the table: the work
// that can take long, done off the window's thread.
struct TableWork {
    // Until the join, these fields belong to the worker alone; only Stage may be read meanwhile.
    COUNTRYFILE File;
    PREFIXTABLE Table;
    std::string Error;
    // True once the file was read and looks complete. The layout can still have failed, which
    // Table.Error tells separately.
    bool Usable = false;
    std::atomic<int> Stage{0}; // 0 reading, 1 laying out, 2 done
};

// Stage becomes 2 on failure as well, and as the last step: the polling loop in RunTableWork ends
// on nothing else. LooksComplete runs only after a successful read.
void DoTableWork(const std::string& countryFile, TableWork& work) {
    if (ReadCountryFile(countryFile.c_str(), work.File, work.Error) &&
        // A cut-short file would make a table that lacks entities.
        LooksComplete(work.File, work.Error)) {
        work.Stage = 1;
        work.Table = MakePrefixTable(work.File);
        work.Usable = true;
    }
    work.Stage = 2;
}

// Runs the work on a thread of its own while the window's thread shows a
// progress bar and keeps the windows drawn; without an application (a
// program without windows) it runs here.
void RunTableWork(const std::string& countryFile, TableWork& work) {
    // Widgets cannot exist without a QApplication, so the work then runs on the calling thread and
    // no dialog is built.
    if (!QApplication::instance()) {
        DoTableWork(countryFile, work);
        return;
    }
    const bool english = Language != 0;
    // The range 0 to 2 is that of Stage, so the stage serves directly as the bar's value. There is
    // no cancel button because DoTableWork has no point at which it could be stopped.
    QProgressDialog progress(english ? u"Reading the country file..."_s
                                     : u"カントリーファイルを読み込んでいます..."_s,
                             QString(), 0, 2, QApplication::activeWindow());
    progress.setWindowTitle(english ? u"Update prefix table"_s : u"プリフィックステーブルの更新"_s);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    progress.show();
    // The thread holds references to countryFile and work; both outlive it because this function
    // joins before it returns.
    std::thread worker([&] { DoTableWork(countryFile, work); });
    QEventLoop loop;
    QTimer poll;
    int shown = 0;
    // Widgets may be touched only from the window's thread, so a timer there looks at Stage
    // instead of the worker calling the dialog. Stage is read once per tick, so label, bar and
    // loop end act on the same value. Work that finishes before the first tick goes from 0
    // straight to 2 and the second label never shows.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const int stage = work.Stage;
        if (stage != shown && stage == 1)
            progress.setLabelText(english ? u"Making the prefix table..."_s
                                          : u"プリフィックステーブルを作成しています..."_s);
        shown = stage;
        progress.setValue(stage);
        if (stage == 2)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    // After the join everything the worker wrote is visible to this thread, so the caller can read
    // the plain fields without a lock.
    worker.join();
}

} // namespace

// Nothing is written until the file has been read, the table laid out and the user has agreed, so
// each earlier return leaves the table in use as it was. False covers both a failure, already
// shown in a box, and a plain "No".
bool UpdatePrefixTable(const std::string& countryFile) {
    auto work = std::make_unique<TableWork>();
    RunTableWork(countryFile, *work);
    const COUNTRYFILE& file = work->File;
    const PREFIXTABLE& table = work->Table;
    std::string error = work->Error;
    if (!work->Usable) {
        TableStays("Cannot use the country file", "カントリーファイルを使えません", countryFile,
                   error);
        return false;
    }
    if (!table.Error.empty()) {
        TableStays("Cannot make a prefix table from", "プリフィックステーブルを作成できません",
                   countryFile, table.Error);
        return false;
    }
    // Entries that are not DXCC entities are left out of the count the user sees. The type is long
    // to fit the %ld in both texts.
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
    // Asks for the path again instead of taking output, so the table loaded is the one
    // DescribePrefixTable reports on.
    DxccTable.LoadTable(PrefixTablePath().c_str());
    return true;
}

// Passing an empty function brings the built-in dialog back, since RunPrefixUpdate tests Chooser
// before calling it.
void SetCountryFileChooser(CountryFileChooser chooser) {
    Chooser = std::move(chooser);
}

// The result of the update can be ignored here because UpdatePrefixTable has shown its own boxes.
void RunPrefixUpdate(QWidget* parent) {
    const QString path = Chooser ? Chooser(parent) : ChooseWithDialog(parent);
    if (!path.isEmpty())
        UpdatePrefixTable(ToPath(path));
}
