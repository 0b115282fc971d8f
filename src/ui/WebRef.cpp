// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WebRef.h"

#include <cstring>
#include <utility>

#include "common/MsgBox.h"
#include "common/TextUtil.h"
#include "settings/Settings.h"
#include "ui/Launcher.h"

namespace {

// Stands for the address while the command line is split, so that blanks and
// quotes inside the address never split it or end a quoted part: the address
// always lands whole inside the one argument that held "%1".
constexpr char AddressMark = '\x01';

// The command line holds at most this many bytes.
constexpr size_t MaxCommandLine = 1023;

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> parts;
    std::string current;
    bool inPart = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inPart = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inPart)
                parts.push_back(current);
            current.clear();
            inPart = false;
        } else {
            current += c;
            inPart = true;
        }
    }
    if (inPart)
        parts.push_back(current);
    return parts;
}

CWebRef::CWebRef(IProgramStarter* starter)
    : Command(SystemBrowserCommand()), Starter(starter ? starter : &DefaultProgramStarter()) {}

CWebRef::CWebRef(std::string command, IProgramStarter* starter)
    : Command(std::move(command)), Starter(starter ? starter : &DefaultProgramStarter()) {}

std::vector<std::string> CWebRef::CommandFor(const char* url) const {
    const std::string address = url ? url : "";
    // Without a browser there is nothing to start; a template with a control
    // byte of ours in it is not a browser's.
    if (Command.empty() || Command.find(AddressMark) != std::string::npos)
        return {};
    const char mark[2] = {AddressMark, '\0'};
    std::string line = SubstituteArgument(Command.c_str(), mark);
    if (line.size() - 1 + address.size() > MaxCommandLine)
        return {};
    std::vector<std::string> parts = SplitCommandLine(line);
    // The address is only ever an argument, never the program to start.
    if (parts.empty() || parts[0].find(AddressMark) != std::string::npos)
        return {};
    for (std::string& part : parts) {
        size_t at = part.find(AddressMark);
        if (at != std::string::npos)
            part.replace(at, 1, address);
    }
    return parts;
}

bool CWebRef::OpenUrl(const char* url) {
    std::vector<std::string> parts = CommandFor(url);
    bool started = false;
    if (!parts.empty()) {
        std::string program = parts.front();
        parts.erase(parts.begin());
        started = Starter->StartProgram(program, parts);
    }
    if (started)
        return true;
    // The box names the address, so that the user can open it by hand.
    const char* address = url ? url : "";
    if (Language != 0)
        ErrorBox("The web browser could not be started.\r\n\r\nOpen %s by hand.", address);
    else
        ErrorBox("Webブラウザを起動できませんでした.\r\n\r\n%s を手動で開いて下さい.", address);
    return false;
}
