// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/MsgBox.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/Language.h"
#include "common/Platform.h"
#include "common/TextUtil.h"

// Turns printf-style calls into message boxes. The variadic functions and ShowBoxTo all end in
// ShowBox, which refuses nested boxes, formats the text, picks a caption by Language and hands
// both to a presenter, whose answer it returns. The update-failure report first chooses its
// wording from errno and the state of the path, then takes the same route. Language, Presenter and
// BoxGuard are plain globals with no lock, shared by all these calls.
int32_t Language = 0;

namespace {

// Not owned: whoever installs a presenter must keep it alive until another one, or nullptr,
// replaces it.
IMessagePresenter* Presenter = nullptr;

// Boxes currently up. A modal box keeps the event loop running, so a timer or
// paint handler may ask for a second box meanwhile: that one is refused.
int BoxGuard = 0;

// Counts bytes without the terminating zero, hence the + 1 on the buffer.
constexpr int MaxMessageLength = 1023;

// The folder part of a path, ending with its "/"; "." for a bare file name.
std::string FolderPart(const char* path) {
    const std::string p = path;
    const size_t slash = LastPathSeparator(p);
    // The separator is kept so that a file in the root gives "/" and not an empty name.
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash + 1);
}

// Formats into at most MaxMessageLength bytes; a longer text is cut, and not
// between the two bytes of a double-byte character.
std::string FormatMessage(const char* format, va_list args) {
    char buffer[MaxMessageLength + 1];
    // vsnprintf returns the length the whole text would need, so n above MaxMessageLength is what
    // tells that it was cut.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return std::string();
    if (n <= MaxMessageLength)
        return std::string(buffer, size_t(n));
    // Walks from the start because a Shift-JIS second byte can look like a lead byte when seen
    // alone. With 1022 bytes kept and a lead byte next, 1022 + 2 exceeds 1023, so the text ends at
    // 1022.
    size_t keep = 0;
    while (keep < MaxMessageLength) {
        size_t len = IsLeadByte(static_cast<unsigned char>(buffer[keep])) ? 2 : 1;
        if (keep + len > MaxMessageLength)
            break;
        keep += len;
    }
    return std::string(buffer, keep);
}

// The caption is the program's own UTF-8 text; the message text is passed on
// as the caller formatted it (Shift-JIS data and file-system paths as bytes).
BoxResult ShowBox(IMessagePresenter* presenter, BoxKind kind, const char* format, va_list args) {
    // The answer for a box that is never shown: a question gets No or Cancel, so a caller cannot
    // take it for consent.
    const BoxResult refused = kind == BoxKind::YesNo         ? BoxResult::No
                              : kind == BoxKind::YesNoCancel ? BoxResult::Cancel
                                                             : BoxResult::Ok;
    if (BoxGuard != 0)
        return refused;
    // The destructor lowers the count on every way out, also when there is no presenter or Show
    // throws; a count left raised would refuse all later boxes.
    struct Raise {
        Raise() { ++BoxGuard; }
        ~Raise() { --BoxGuard; }
    } raise;

    const std::string text = FormatMessage(format, args);
    const bool english = Language != 0;
    const char* caption = "KORVANT";
    if (kind == BoxKind::Error)
        caption = english ? "Error" : "ｴﾗｰ";
    else if (kind == BoxKind::Warning)
        caption = english ? "Warning" : "警告";
    // A presenter passed in goes before the installed one, but BoxGuard is common to both.
    if (!presenter)
        presenter = Presenter;
    if (!presenter)
        return refused;
    return presenter->Show(kind, caption, text);
}

} // namespace

// The returned pointer lets a caller put the earlier presenter back.
IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter) {
    IMessagePresenter* previous = Presenter;
    Presenter = presenter;
    return previous;
}

void ErrorBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowBox(nullptr, BoxKind::Error, format, args);
    va_end(args);
}

void WarningBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowBox(nullptr, BoxKind::Warning, format, args);
    va_end(args);
}

void InfoBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowBox(nullptr, BoxKind::Info, format, args);
    va_end(args);
}

BoxResult YesNoBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    BoxResult result = ShowBox(nullptr, BoxKind::YesNo, format, args);
    va_end(args);
    return result;
}

BoxResult YesNoCancelBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    BoxResult result = ShowBox(nullptr, BoxKind::YesNoCancel, format, args);
    va_end(args);
    return result;
}

// args is used up by the formatting; the caller still does its own va_end and must not read from
// args again.
BoxResult ShowBoxTo(IMessagePresenter* presenter, BoxKind kind, const char* format, va_list args) {
    return ShowBox(presenter, kind, format, args);
}

void ErrorBoxTo(IMessagePresenter* presenter, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowBox(presenter, BoxKind::Error, format, args);
    va_end(args);
}

void WarningBoxTo(IMessagePresenter* presenter, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowBox(presenter, BoxKind::Warning, format, args);
    va_end(args);
}

void ReportUpdateFailure(const char* path) {
    ReportUpdateFailureTo(nullptr, path);
}

void ReportUpdateFailureTo(IMessagePresenter* presenter, const char* path) {
    // Saved before anything else, as the file checks below may change errno.
    const int cause = errno;
    if (IsReadOnlyFile(path)) {
        if (Language != 0)
            ErrorBoxTo(presenter, "'%s' is read-only (fail to update).", path);
        else
            ErrorBoxTo(presenter, "'%s'が 読み取り専用 に設定されているため更新に失敗しました.",
                       path);
    } else if (cause == ENAMETOOLONG || IsNameTooLong(path)) {
        if (Language != 0)
            ErrorBoxTo(presenter, "'%s' is a name too long for the file system (fail to update).",
                       path);
        else
            ErrorBoxTo(presenter, "'%s'は ファイル名が長すぎる ため更新に失敗しました.", path);
    } else if ((cause == EACCES || cause == EROFS || cause == EPERM) &&
               !IsWritableFolder(FolderPart(path).c_str())) {
        // Both the errno and the folder check must agree: EACCES in a folder that is writable gets
        // the general message instead.
        if (Language != 0)
            ErrorBoxTo(presenter, "Could not update '%s': its folder is not writable.", path);
        else
            ErrorBoxTo(presenter, "'%s'のフォルダに 書き込みできない ため更新に失敗しました.",
                       path);
    } else {
        // A full disk (ENOSPC) ends here, for example, when the file is writable and its name
        // short enough.
        ErrorBoxTo(presenter, "Could not update '%s'", path);
    }
}

// Checks nothing itself; the caller has already found the folder unwritable.
void ReportFolderNotWritable(const char* folder) {
    if (Language != 0)
        ErrorBox("The program folder '%s' is not writable.", folder);
    else
        ErrorBox("プログラムフォルダ'%s'に 書き込みできません.", folder);
}
