// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes: every message the program shows to the user in a box goes
// through these functions. The core decides what to show (kind, caption by
// language, text); the front end installs an IMessagePresenter that only shows it.
#pragma once

#include <cstdarg>
#include <string>

enum class BoxKind { Error, Warning, YesNo, YesNoCancel, Info };
enum class BoxResult { Ok, Yes, No, Cancel };

// Installed by the front end (windows: a QMessageBox owned by the active
// window; command line: standard error; tests: a recorder with scripted
// answers). Text and caption are Shift-JIS bytes for data texts, UTF-8 for the
// program's own captions; see ShowBox in MsgBox.cpp for which is which.
class IMessagePresenter {
  public:
    virtual ~IMessagePresenter() = default;
    virtual BoxResult Show(BoxKind kind, const std::string& caption, const std::string& text) = 0;
};

// Installs the presenter (not owned); nullptr shows nothing (Error/Warning
// return, YesNo gives No, YesNoCancel gives Cancel). Returns the previous one.
IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter);

// printf-style; the formatted text holds at most 1023 bytes (a longer one is cut).
void ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WarningBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What a command has done, for a command whose result cannot be seen otherwise.
void InfoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
BoxResult YesNoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
BoxResult YesNoCancelBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, shown by the presenter given (null: the installed one), for a
// part of the core that is handed the presenter it reports to.
void ErrorBoxTo(IMessagePresenter* presenter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void WarningBoxTo(IMessagePresenter* presenter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Any kind of box from a va_list, for the forms above written elsewhere.
BoxResult ShowBoxTo(IMessagePresenter* presenter, BoxKind kind, const char* format, va_list args);

// The failure to write or close a file, worded by its cause: the file is
// read-only; its name is too long for the file system; its folder cannot be
// written into (the file could not be made there); otherwise "Could not
// update". Call it right after the failing call: errno is looked at.
void ReportUpdateFailure(const char* path);
void ReportUpdateFailureTo(IMessagePresenter* presenter, const char* path);

// The program folder cannot be written into: the work log and the reports
// cannot be made there.
void ReportFolderNotWritable(const char* folder);

// True when a file can be made in folder: it is a folder the process may
// write into and it carries a write permission bit (a folder without any is
// taken as read-only, as a file is, whatever root could do).
bool IsWritableFolder(const char* folder);

// The "read-only attribute": the file exists and none of its write permission
// bits is set (whatever the process could do as root).
bool IsReadOnlyFile(const char* path);
