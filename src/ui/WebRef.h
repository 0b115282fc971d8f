// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu's web pages and the browser that opens them.
#pragma once

#include <string>
#include <vector>

#include "common/Platform.h" // SystemBrowserCommand, the browser's command line
#include "ui/WebPages.h"     // DownloadPage, ReflectorPage, ContestHomePage

class IProgramStarter;

// Splits a command line into program and arguments at blanks and tabs outside
// double quotes; the quotes themselves are dropped ("" gives an empty argument).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Opens web addresses in the user's browser. One instance lives in the main
// window; the browser's command template is read once, when it is made.
class CWebRef {
  public:
    // starter: not owned; nullptr uses DefaultProgramStarter().
    explicit CWebRef(IProgramStarter* starter = nullptr);
    // With a given command template (tests, or a caller that knows better).
    CWebRef(std::string command, IProgramStarter* starter);

    // Starts the browser on the address. Without a browser, or when it cannot
    // be started, an error box names the address; the result is false then.
    bool OpenUrl(const char* url);

    // The program and its arguments that OpenUrl starts for url; empty when
    // there is nothing to start.
    std::vector<std::string> CommandFor(const char* url) const;

    const std::string& GetCommand() const { return Command; }

  private:
    std::string Command;
    IProgramStarter* Starter;
};
