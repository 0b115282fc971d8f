// The desktop program: the Qt front end installed under the core, then the
// main window until it closes.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "ui/Main.h"
#include "ui/QtFrontEnd.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TQtMessagePresenter presenter;
    TQtCursorDisplay cursor;
    SetMessagePresenter(&presenter);
    SetCursorDisplay(&cursor);
    int result = 1;
    try {
        TMainWnd window;
        window.show();
        result = app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("KORVANT"), QString::fromLocal8Bit(e.what()));
    }
    SetCursorDisplay(nullptr);
    SetMessagePresenter(nullptr);
    return result;
}
