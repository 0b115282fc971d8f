// SPDX-License-Identifier: GPL-3.0-or-later
// Starting programs outside KORVANT: the web browser for the Help menu's web
// pages and the desktop's text editor for a report. Nothing goes through a
// shell: a program is started with its arguments as separate texts, so no
// text in an address or a path can turn into a command.
#pragma once

#include <string>
#include <vector>

class IProgramStarter {
  public:
    virtual ~IProgramStarter() = default;
    // Starts program with the given arguments, without waiting for it. Texts
    // are file-system bytes (UTF-8 on this platform). False when it could not
    // be started.
    virtual bool StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
    // Opens the file in the desktop's default application for its kind.
    virtual bool OpenDocument(const std::string& path) = 0;
};

// The desktop's own way: QProcess::startDetached and QDesktopServices.
class TQtProgramStarter : public IProgramStarter {
  public:
    bool StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    bool OpenDocument(const std::string& path) override;
};

// The program-wide Qt starter, used where a window is not given its own.
IProgramStarter& DefaultProgramStarter();
