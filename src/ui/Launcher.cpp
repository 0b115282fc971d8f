// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "ui/Sjis.h"

// Launches programs and documents through Qt, converting texts with FromPath; an empty program or
// path returns false before Qt is called.
bool TQtProgramStarter::StartProgram(const std::string& program,
                                     const std::vector<std::string>& arguments) {
    if (program.empty())
        return false;
    QStringList args;
    args.reserve(qsizetype(arguments.size()));
    for (const std::string& a : arguments)
        args.append(FromPath(a));
    return QProcess::startDetached(FromPath(program), args);
}

bool TQtProgramStarter::OpenDocument(const std::string& path) {
    if (path.empty())
        return false;
    // fromLocalFile keeps a # or % in the name as part of the path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(path)));
}

IProgramStarter& DefaultProgramStarter() {
    // Built on the first call; callers share it and must not delete it.
    static TQtProgramStarter starter;
    return starter;
}
