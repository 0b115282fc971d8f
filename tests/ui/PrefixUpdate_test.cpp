// SPDX-License-Identifier: GPL-3.0-or-later
// Help: Update prefix table and the About box: a country file made into the
// user's own ARRL.DX and read again at once, a file that cannot serve leaving
// the table in use, and the About box telling which table that is.
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "logdata/Country.h"
#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "ui/AboutDlg.h"
#include "ui/Main.h"
#include "ui/PrefixUpdate.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"
#include "ui/TextEdit.h"
#include "ui/WindowTest.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A whole country file: count DXCC entities, the last one listing the exact
// call VERSION as a country file names its release.
std::string CountryFile(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Two letters and a digit give each entity a prefix of its own: 0 is AA0, 1 is AB0, 27 is
        // BB0 and 319 is MH0. The digit goes up after 676 entities, when the letters start again.
        const std::string prefix =
            std::string(1, char('A' + i / 26 % 26)) + char('A' + i % 26) + std::to_string(i / 676);
        // One record: a heading whose fields end in colons, then an indented list of prefixes
        // ended by a semicolon. With a count of 320, VERSION belongs to "Land 319", the name the
        // tests look for.
        text += "Land " + std::to_string(i) +
                ":  14:  27:  EU:  50.00:  -10.00:  -1.0:  " + prefix + ":\n    " + prefix +
                (i == count - 1 ? ",=VERSION" : "") + ";\n";
    }
    return text;
}

// Two entities, a number the tests use to tell whether this table is the one in use.
const std::string Delivered = "! the delivered table\nJA;JA;Japan;AS\nW;K,W;United States;NA\n";

// An installed program: the delivered table in the shared folder, the user's
// data folder empty, the main window started over them.
class PrefixUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Share.Write("ARRL.DX", Delivered);
        SettingsFolder = Config.path();
        SharedFolder = Share.path();
        Window = std::make_unique<TMainWnd>(FromPath(Data.path()), QLocale(QLocale::English));
        ASSERT_EQ(DxccTable.GetEntityCount(), 2);
        SetCountryFileChooser([this](QWidget*) { return FromPath(Chosen); });
    }
    void TearDown() override {
        SetCountryFileChooser(nullptr);
        Window.reset();
        DxccTable.ClearTable();
    }
    // The files in the data folder, the table and its temporary files.
    int FilesInData() const {
        int n = 0;
        if (DIR* dir = opendir(Data.path().c_str())) {
            while (dirent* e = readdir(dir))
                n += std::string(e->d_name).rfind("ARRL.DX", 0) == 0;
            closedir(dir);
        }
        return n;
    }

    ScopedGlobals Globals;
    TempDir Config, Data, Share, Files;
    FakePresenter Boxes;
    ScopedPresenter Installed{&Boxes};
    std::unique_ptr<TMainWnd> Window;
    std::string Chosen;
};

TEST_F(PrefixUpdateTest, CountryFileBecomesTheUsersTableInUseAtOnce) {
    EXPECT_EQ(Window->KHU->text(), u"&Update prefix table..."_s);
    EXPECT_EQ(Window->KHA->text(), u"&About KORVANT..."_s);
    Files.Write("cty.dat", CountryFile(320));
    Chosen = Files.File("cty.dat");
    Window->KHUClick();

    // The question, then what the table in use now holds (no log shown yet).
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::YesNo);
    EXPECT_EQ(Boxes.Boxes[1].Kind, BoxKind::Info);
    EXPECT_NE(Boxes.Boxes[1].Text.find(" entities"), std::string::npos) << Boxes.Boxes[1].Text;
    const std::string& question = Boxes.Boxes[0].Text;
    EXPECT_NE(question.find("320 DXCC entities"), std::string::npos) << question;
    EXPECT_NE(question.find("version entry: Land 319"), std::string::npos) << question;
    EXPECT_NE(question.find(Data.File("ARRL.DX")), std::string::npos) << question;

    const std::string table = Data.Read("ARRL.DX");
    EXPECT_EQ(table.rfind("! DXCC prefix table for KORVANT, made by korvant-prefixes on ", 0), 0u)
        << table.substr(0, 200);
    EXPECT_NE(table.find("! from the country file cty.dat (dated "), std::string::npos);
    EXPECT_EQ(FilesInData(), 1) << "a temporary file was left beside the table";
    EXPECT_EQ(Share.Read("ARRL.DX"), Delivered);
    EXPECT_EQ(PrefixTablePath(), Data.File("ARRL.DX"));
    // The new table answers at once: AB0 is an entity of the country file only.
    EXPECT_GT(DxccTable.GetEntityCount(), 2);
    EXPECT_STREQ(DxccTable.EntityName(DxccTable.Lookup("AB0XYZ")), "AB0");

    TAboutDlg about(Window.get());
    ModalAnswer<TAboutDlg> close([](TAboutDlg& d) { d.accept(); });
    about.Execute();
    const QString text = about.Text();
    EXPECT_TRUE(text.contains(u"KORVANT Ver "_s + QLatin1StringView(KORVANT_VERSION)))
        << ToPath(text);
    EXPECT_TRUE(text.contains(FromPath(Data.File("ARRL.DX")))) << ToPath(text);
    EXPECT_TRUE(text.contains(u"cty.dat (dated "_s)) << ToPath(text);
    EXPECT_TRUE(text.contains(u"version entry: Land 319"_s)) << ToPath(text);
    EXPECT_TRUE(text.contains(u"your own table"_s)) << ToPath(text);
    EXPECT_TRUE(text.contains(u"GPL-3.0-or-later"_s)) << ToPath(text);
    // Where the user's files are.
    EXPECT_TRUE(text.contains(u"Reports: "_s + FromPath(ReportFolderPath()).toHtmlEscaped()))
        << ToPath(text);
    EXPECT_TRUE(text.contains(u"Settings: "_s + FromPath(SettingsPath()).toHtmlEscaped()))
        << ToPath(text);
}

TEST_F(PrefixUpdateTest, TableIsMadeOffTheWindowsThreadWithAProgressBar) {
    // A country file with a very long alias line: the window's thread keeps
    // handling its events, a progress bar in front, while the table is made.
    std::string text = CountryFile(320);
    text += "Long Land:  14:  27:  EU:  50.00:  -10.00:  -1.0:  ZZ9:\n    ZZ9," +
            std::string(200000, 'Q') + ";\n";
    Files.Write("cty.dat", text);
    bool progressShown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<QProgressDialog*>(w); bar && bar->isVisible())
                progressShown = true;
    });
    EXPECT_TRUE(UpdatePrefixTable(Files.File("cty.dat")));
    EXPECT_TRUE(progressShown);
    EXPECT_STREQ(DxccTable.EntityName(DxccTable.Lookup("ZZ9ABC")), "ZZ9");
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
}

// With Debian's hamradio-files installed, the file dialog starts among its
// country files; cancelling it changes nothing.
TEST_F(PrefixUpdateTest, FileDialogStartsAmongTheInstalledCountryFiles) {
    struct stat st;
    if (stat("/usr/share/hamradio-files", &st) != 0 || !S_ISDIR(st.st_mode))
        GTEST_SKIP() << "hamradio-files is not installed";
    SetCountryFileChooser(nullptr);
    QString folder;
    ModalAnswer<QFileDialog> cancel([&folder](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        dialog.reject();
    });
    Window->KHUClick();
    EXPECT_EQ(cancel.Count, 1);
    // The same folder, as the system names it (under Wine with its drive).
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
              QFileInfo(u"/usr/share/hamradio-files"_s).canonicalFilePath())
        << ToPath(folder);
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_FALSE(Data.Exists("ARRL.DX"));
}

// The file dialog writes its dates as the program's language does.
TEST_F(PrefixUpdateTest, FileDialogShowsDatesInTheProgramsLanguage) {
    Files.Write("cty.dat", CountryFile(340));
    const QDateTime written = QFileInfo(FromPath(Files.File("cty.dat"))).lastModified();
    SetCountryFileChooser(nullptr);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        Language = language;
        UseQtTranslation(language);
        QString shown, title;
        bool wide = false;
        ModalAnswer<QFileDialog> look([&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            dialog.setDirectory(FromPath(Files.path()));
            shown = ShownFileDate(dialog, u"cty.dat"_s);
            // The date shows whole in its column.
            if (auto* files = dialog.findChild<QTreeView*>(u"treeView"_s))
                wide = files->columnWidth(3) >= files->fontMetrics().horizontalAdvance(shown);
            dialog.reject();
        });
        RunPrefixUpdate(Window.get());
        EXPECT_EQ(look.Count, 1);
        EXPECT_TRUE(wide);
        EXPECT_EQ(title, language == 0 ? u"カントリーファイルの選択"_s
                                       : u"Country file for the prefix table"_s);
        EXPECT_EQ(shown.toStdString(), QLocale(language == 0 ? QLocale::Japanese : QLocale::English)
                                           .toString(written, QLocale::ShortFormat)
                                           .toStdString());
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_FALSE(Data.Exists("ARRL.DX"));
}

TEST_F(PrefixUpdateTest, FileThatCannotServeLeavesTheTableInUse) {
    struct Case {
        const char* Name;
        std::string Text; // of cty.dat; none: the file is missing
        bool Missing;
        const char* Told;
    };
    const std::string whole = CountryFile(320);
    const Case cases[] = {
        {"not a country file", "hello\nworld\n", false, "Cannot use the country file"},
        {"cut short", whole.substr(0, whole.size() / 2), false, "Cannot use the country file"},
        {"too few entities", CountryFile(40), false, "Cannot use the country file"},
        {"missing", "", true, "Cannot use the country file"},
    };
    Data.Write("ARRL.DX", "JA;JA;Japan;AS\n");
    DxccTable.LoadTable(PrefixTablePath().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Boxes.clear();
        Chosen = Files.File(c.Missing ? "missing.dat" : "cty.dat");
        if (!c.Missing)
            Files.Write("cty.dat", c.Text);
        Window->KHUClick();
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
        EXPECT_NE(Boxes.Boxes[0].Text.find(c.Told), std::string::npos) << Boxes.Boxes[0].Text;
        EXPECT_NE(Boxes.Boxes[0].Text.find("'" + Chosen + "'"), std::string::npos);
        EXPECT_NE(Boxes.Boxes[0].Text.find("The prefix table in use stays."), std::string::npos);
        EXPECT_EQ(Data.Read("ARRL.DX"), "JA;JA;Japan;AS\n");
        EXPECT_EQ(DxccTable.GetEntityCount(), 1);
        EXPECT_EQ(FilesInData(), 1);
    }

    // In Japanese the reader's reasons are Japanese too.
    Language = 0;
    const struct {
        const char* Name;
        std::string Text;
        const char* Told;
    } japanese[] = {
        {"cut short", whole.substr(0, whole.size() / 2), "途中で終わっています"},
        {"too few entities", CountryFile(40), "DXCCエンティティが"},
        {"not a country file", "hello\nworld\n", "カントリーファイルではない"},
    };
    for (const auto& c : japanese) {
        SCOPED_TRACE(c.Name);
        Boxes.Boxes.clear();
        Chosen = Files.File("cty.dat");
        Files.Write("cty.dat", c.Text);
        Window->KHUClick();
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        const std::string& text = Boxes.Boxes[0].Text;
        EXPECT_NE(text.find(c.Told), std::string::npos) << text;
        for (const char* english : {"the file", "entities", "country file?", "cut short"})
            EXPECT_EQ(text.find(english), std::string::npos) << text;
    }
}

TEST_F(PrefixUpdateTest, AnsweredNoOrUnwritableFolderWritesNothing) {
    Files.Write("cty.dat", CountryFile(320));
    Boxes.Answer(BoxResult::No);
    // Called directly with the path, so neither the menu nor the chooser takes part.
    EXPECT_FALSE(UpdatePrefixTable(Files.File("cty.dat")));
    EXPECT_FALSE(Data.Exists("ARRL.DX"));
    EXPECT_EQ(DxccTable.GetEntityCount(), 2);

    // The data folder is gone when the table is written: the box names the
    // table, and the delivered one stays in use.
    Boxes.Boxes.clear();
    // rmdir removes only an empty folder, so its success also shows that the refused update left
    // nothing behind.
    ASSERT_EQ(rmdir(Data.path().c_str()), 0);
    EXPECT_FALSE(UpdatePrefixTable(Files.File("cty.dat")));
    // Put back before the checks, so the folder is there again for the teardown even when one of
    // them stops the test.
    mkdir(Data.path().c_str(), 0700);
    // The question comes first and the error second: the folder's absence shows only when the
    // table is written, after the user has agreed.
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_EQ(Boxes.Boxes[1].Kind, BoxKind::Error);
    EXPECT_NE(Boxes.Boxes[1].Text.find("Cannot write the prefix table '" + Data.File("ARRL.DX")),
              std::string::npos)
        << Boxes.Boxes[1].Text;
    EXPECT_EQ(DxccTable.GetEntityCount(), 2);
}

TEST_F(PrefixUpdateTest, HelpTextOfTheInstalledProgramComesFromItsSharedFolder) {
    Share.Write("EKORVANT.TXT", "installed help\r\n");
    QString shown;
    int turns = 0;
    ModalAnswer<TTextEditDlg> answer([&](TTextEditDlg& dialog) {
        // The handler is called again while the dialog stays open. After 19 calls with an empty
        // memo the 20th takes the text as it is and closes the dialog, so a memo that never fills
        // fails the test instead of hanging it.
        if (dialog.Memo->toPlainText().isEmpty() && ++turns < 20)
            return; // the memo fills on the first paint
        shown = dialog.Memo->toPlainText();
        dialog.reject();
    });
    Window->KHTClick();
    EXPECT_EQ(Boxes.Boxes.size(), 0u);
    EXPECT_TRUE(shown.startsWith(u"installed help"_s)) << ToPath(shown);
}

TEST_F(PrefixUpdateTest, AboutBoxOfThePortableProgramNamesTheDeliveredTable) {
    Window.reset();
    UsePortableLayout();
    TempDir program;
    program.Write("ARRL.DX", TempDir::ReadFile(KORVANT_SOURCE_DIR "/data/ARRL.DX"));
    Window = std::make_unique<TMainWnd>(FromPath(program.path()), QLocale(QLocale::Japanese));
    EXPECT_EQ(Window->KHU->text(), u"プリフィックステーブルの更新(&U)..."_s);
    EXPECT_EQ(Window->KHA->text(), u"KORVANTについて(&A)..."_s);
    TAboutDlg about(Window.get());
    ModalAnswer<TAboutDlg> close([](TAboutDlg& d) { d.accept(); });
    about.Execute();
    EXPECT_EQ(about.windowTitle(), u"KORVANTについて"_s);
    const QString text = about.Text();
    EXPECT_TRUE(text.contains(FromPath(program.File("ARRL.DX")))) << ToPath(text);
    EXPECT_TRUE(text.contains(u"プログラム付属のテーブル"_s)) << ToPath(text);
    EXPECT_FALSE(text.contains(u"from the country file"_s)) << ToPath(text);
    // The head's English words are the window's language too.
    EXPECT_TRUE(text.contains(u"カントリーファイル cty.dat (日付 "_s)) << ToPath(text);
    EXPECT_TRUE(text.contains(u", バージョン: "_s)) << ToPath(text);
    EXPECT_FALSE(text.contains(u"dated"_s)) << ToPath(text);
    EXPECT_FALSE(text.contains(u"version entry"_s)) << ToPath(text);
}

TEST_F(PrefixUpdateTest, AfterAnUpdateTheShownLogIsOfferedToBeTotalizedAgain) {
    // A log of a station the delivered table does not know, totalized.
    SysSet.Call = "JA1ABC";
    LogBuilder builder;
    QSOREC qso = MakeQso("AB0XYZ", 24, 615, TimeOf(21, 0), ModeRtty, 6);
    qso.setSent("59945");
    qso.setRcvd("59930");
    builder.Add(qso);
    const std::string log = builder.WriteTo(Files.File("station.nvr"));
    Window->SetLogFileChooser([&](const QString&, const QString&) { return FromPath(log); });
    Window->KFLClick();
    ASSERT_TRUE(WorkLog.IsOpen());
    QSOREC shown;
    ASSERT_TRUE(WorkLog.ReadRecord(0, shown));
    EXPECT_EQ(shown.OPT1(), "");

    struct Row {
        const char* Name;
        BoxResult Answer;
        const char* Multiplier; // of the QSO in the work log afterwards
    } rows[] = {{"no: Re-totalize is offered", BoxResult::No, ""},
                {"yes: run again with the new table", BoxResult::Yes, "AB0"}};
    Files.Write("cty.dat", CountryFile(320));
    Chosen = Files.File("cty.dat");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Boxes.Boxes.clear();
        Boxes.Answer(BoxResult::Yes); // make the table
        Boxes.Answer(row.Answer);
        Window->KHUClick();
        ASSERT_GE(Boxes.Boxes.size(), 2u);
        EXPECT_EQ(Boxes.Boxes[1].Kind, BoxKind::YesNo);
        const std::string& offer = Boxes.Boxes[1].Text;
        EXPECT_NE(offer.find(std::to_string(DxccTable.GetEntityCount()) + " entities"),
                  std::string::npos)
            << offer;
        EXPECT_NE(offer.find(log), std::string::npos) << offer;
        ASSERT_TRUE(WorkLog.ReadRecord(0, shown));
        EXPECT_EQ(shown.OPT1(), row.Multiplier);
        Window->KFClick();
        EXPECT_EQ(Window->KFR->isEnabled(), row.Answer == BoxResult::No);
    }
    // Cancelled in the file dialog: nothing is said.
    Boxes.Boxes.clear();
    Chosen.clear();
    Window->KHUClick();
    EXPECT_TRUE(Boxes.Boxes.empty());
    WorkLog.Close();
}

} // namespace
