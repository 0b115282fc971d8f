// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' main: an offscreen QApplication (unless a platform was
// chosen), then every GoogleTest test of the program.
//
// With --screenshots FOLDER it runs no test but renders the windows for the
// documentation instead: the main window at a first start, the screen after
// totalizing the sample log (the main window and the report viewers where
// they were placed), the main window, the setup dialog, the summary sheet's
// viewer, the statistics window, the About box and the log check window on a
// simulated contest, in English and Japanese, as PNG files in FOLDER.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "WindowTest.h"
#include "logdata/LogFile.h"
#include "support/FakePresenter.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"
#include "ui/AboutDlg.h"
#include "ui/CheckWnd.h"
#include "ui/FEdit.h"
#include "ui/Main.h"
#include "ui/OptDlg.h"
#include "ui/Sjis.h"
#include "ui/StatsWnd.h"

namespace {

bool SavePicture(QWidget& window, const QString& folder, const char* name) {
    window.show();
    QCoreApplication::sendPostedEvents();
    const QString path = folder + u'/' + QString::fromLatin1(name);
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", ToPath(path).c_str());
        return false;
    }
    std::printf("%s\n", ToPath(path).c_str());
    return true;
}

// The height of the plain title bar drawn over each window of a screen picture.
constexpr int TitleBarHeight = 22;

// The screen as the user sees it: every window that is up, at its place under
// a plain title bar with its caption, the earlier windows under the later ones.
bool SaveScreen(const std::vector<QWidget*>& windows, const QString& folder, const char* name) {
    QRect area;
    for (QWidget* window : windows)
        if (window && window->isVisible())
            area |= window->geometry().adjusted(0, -TitleBarHeight, 0, 0);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area |= screen->availableGeometry();
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&picture);
    for (QWidget* window : windows) {
        if (!window || !window->isVisible())
            continue;
        QCoreApplication::sendPostedEvents();
        const QRect place = window->geometry().translated(-area.topLeft());
        const QRect title(place.left(), place.top() - TitleBarHeight, place.width(),
                          TitleBarHeight);
        painter.fillRect(title, QColor(0xd6, 0xdb, 0xe9));
        painter.setPen(Qt::black);
        painter.setFont(window->font());
        painter.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         window->windowTitle());
        painter.drawPixmap(place.topLeft(), window->grab());
        painter.setPen(QColor(0x20, 0x20, 0x20));
        painter.drawRect(place.united(title).adjusted(-1, -1, 0, 0));
    }
    painter.end();
    const QString path = folder + u'/' + QString::fromLatin1(name);
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", ToPath(path).c_str());
        return false;
    }
    std::printf("%s\n", ToPath(path).c_str());
    return true;
}

// One language: a program folder of its own with the delivered prefix table
// and a demo station, the sample log loaded, then the three pictures.
bool RenderLanguage(const QString& folder, bool english) {
    TempDir program;
    program.Write("ARRL.DX", TempDir::ReadFile(std::string(KORVANT_SOURCE_DIR) + "/data/ARRL.DX"));
    program.Write("KORVANT.ini",
                  std::string("[Language]\r\nEnglish=") + (english ? "1" : "0") +
                      "\r\n[Define]\r\nCall=JA1ZZZ\r\nClass=Single-Op.\r\nName=Demo Operator\r\n"
                      "Mail=ja1zzz@example.jp\r\n"
                      "Equipments=\"Transceiver 100W\\r\\nDipole 15m high\"\r\n"
                      "[Options]\r\nCheckOver200=0\r\n");
    const std::string sample = std::string(KORVANT_SOURCE_DIR) + "/samples/sample.nvr";

    // Every box is answered at once; the pictures show the windows only.
    FakePresenter boxes;
    ScopedPresenter presenter(&boxes);
    const char* suffix = english ? "en" : "ja";
    bool ok = true;
    {
        TMainWnd wnd(FromPath(program.path()));
        wnd.SetLogFileChooser([&](const QString&, const QString&) { return FromPath(sample); });
        wnd.show();
        // A first start: nothing loaded yet, the hint in the warnings pane.
        ok &= SavePicture(wnd, folder, english ? "start-en.png" : "start-ja.png");
        wnd.KFLClick();
        if (!WorkLog.IsOpen()) {
            std::fprintf(stderr, "screenshots: %s could not be totalized\n", sample.c_str());
            return false;
        }
        ok &= SavePicture(wnd, folder, english ? "main-en.png" : "main-ja.png");
        // In the order the run opened the viewers (the summary sheet last, in
        // front of the others), the main window over them all.
        std::vector<QWidget*> windows;
        for (int kind : {ReportAnalysis, ReportCheckList, ReportLogSheet, ReportSummary})
            windows.push_back(wnd.ReportViewer(kind));
        windows.push_back(&wnd);
        ok &= SaveScreen(windows, folder, english ? "screen-en.png" : "screen-ja.png");

        if (!wnd.ReportViewer(ReportSummary))
            wnd.KVSClick();
        if (TFileEdit* viewer = wnd.ReportViewer(ReportSummary))
            ok &= SavePicture(*viewer, folder, english ? "viewer-en.png" : "viewer-ja.png");
        else
            ok = false;

        // A build without Qt Charts has no statistics window to show.
        if (TStatsWnd::Available()) {
            wnd.KVTClick();
            if (TStatsWnd* stats = wnd.StatsWindow())
                ok &= SavePicture(*stats, folder, english ? "stats-en.png" : "stats-ja.png");
            else
                ok = false;
        }

        bool setupSaved = false;
        {
            ModalAnswer<TOptDlgBox> setup([&](TOptDlgBox& d) {
                setupSaved = SavePicture(d, folder, english ? "setup-en.png" : "setup-ja.png");
                d.reject();
            });
            wnd.KFSClick();
        }
        ok &= setupSaved;

        bool aboutSaved = false;
        {
            ModalAnswer<TAboutDlg> about([&](TAboutDlg& d) {
                aboutSaved = SavePicture(d, folder, english ? "about-en.png" : "about-ja.png");
                d.accept();
            });
            wnd.KHAClick();
        }
        ok &= aboutSaved;

        // File: Check entries on a simulated contest, its results table.
        // The entries as a committee keeps them (the picture names the
        // folder from the home folder, as a user's would be).
        const std::string contest = program.File("belko");
        const std::string make = std::string(KORVANT_BUILD_DIR "/make-contest --prefixes ") +
                                 KORVANT_SOURCE_DIR "/data/ARRL.DX --stations 40 --qsos 120 "
                                                    "--seed 3 " +
                                 contest + " >/dev/null 2>&1";
        bool checkSaved = false;
        if (std::system(make.c_str()) == 0) {
            TCheckWnd check(&wnd);
            check.show();
            const std::string entries = contest + "/2027";
            if (std::rename((contest + "/entries").c_str(), entries.c_str()) == 0) {
                check.Start(entries, entries + "-check");
                if (QTest::qWaitFor([&] { return check.Finished(); }, 60000) && check.Written()) {
                    QLabel* status = check.StatusLine();
                    QString home = FromPath(program.path());
                    if (!home.endsWith(u'/'))
                        home += u'/';
                    status->setText(status->text().replace(home, QStringLiteral("~/")));
                    checkSaved =
                        SavePicture(check, folder, english ? "check-en.png" : "check-ja.png");
                }
            }
        }
        if (!checkSaved)
            std::fprintf(stderr, "screenshots: the log check window could not be shown\n");
        ok &= checkSaved;
        wnd.close();
    }
    WorkLog.Close();
    if (!ok)
        std::fprintf(stderr, "screenshots: the %s pictures are incomplete\n", suffix);
    return ok;
}

int RenderScreenshots(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", ToPath(folder).c_str());
        return 1;
    }
    bool ok = RenderLanguage(folder, true);
    ok &= RenderLanguage(folder, false);
    return ok ? 0 : 1;
}

// The offscreen platform says so for every window of fixed size; nothing to see.
QtMessageHandler DefaultHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == QLatin1StringView("This plugin does not support propagateSizeHints()"))
        return;
    DefaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    DefaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    // The tests open and close main windows one after the other; closing the
    // last one must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0)
        return RenderScreenshots(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
