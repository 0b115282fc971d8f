// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: the Qt front end installed under the core, the layout
// of the program's files, then the main window until it closes.
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "common/MsgBox.h"
#include "settings/Layout.h"
#include "settings/Settings.h"
#include "ui/Main.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

int main(int argc, char** argv) {
    // --help and --version answer before Qt looks for a display.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string answer;
    if (AnswerDesktopOptions(args, answer)) {
        std::fputs(answer.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    TQtMessagePresenter presenter;
    TQtCursorDisplay cursor;
    SetMessagePresenter(&presenter);
    SetCursorDisplay(&cursor);
    int result = 1;
    // The boxes of the start-up speak the system's language; the settings
    // file may choose another one afterwards.
    Language = QLocale::system().language() == QLocale::Japanese ? 0 : 1;
    std::string message;
    if (!StartLayout(ToPath(QCoreApplication::applicationDirPath()), message)) {
        ErrorBox("%s", message.c_str());
        SetCursorDisplay(nullptr);
        SetMessagePresenter(nullptr);
        return 1;
    }
    try {
        TMainWnd window(FromPath(ProgramFolder));
        window.show();
        result = app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("KORVANT"), QString::fromLocal8Bit(e.what()));
    }
    SetCursorDisplay(nullptr);
    SetMessagePresenter(nullptr);
    return result;
}
