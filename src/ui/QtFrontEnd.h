// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the core's front-end interfaces: message boxes shown as
// QMessageBox over the active window, and the hourglass as the application's
// override cursor. Also the program's fonts, chosen by language.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <string>

#include "common/MsgBox.h"
#include "common/WaitCursor.h"

class TQtMessagePresenter : public IMessagePresenter {
  public:
    BoxResult Show(BoxKind kind, const std::string& caption, const std::string& text) override;
};

class TQtCursorDisplay : public ICursorDisplay {
  public:
    int16_t GetCursor() override;
    void SetCursor(int16_t cursor) override;
};

// A message text as the core formatted it: the program's own UTF-8 texts with
// file-system paths in them; a text that is not UTF-8 is taken as Shift-JIS.
QString MessageText(const std::string& text);

// The window font: "Arial" (English) or "ＭＳ Ｐゴシック" (Japanese), with
// fallbacks of the same kind where the machine lacks them.
QFont ProportionalFont(int32_t language, int pixelSize);
// The fixed-pitch font: "Courier New" (English) or "ＭＳ ゴシック" (Japanese);
// every fallback keeps fixed pitch.
QFont FixedPitchFont(int32_t language, int pixelSize);

// The font at the size whose line height (ascent and descent, no extra
// leading) is cellHeight pixels: how a window design that gives a positive
// font height means it.
QFont WithCellHeight(QFont font, int cellHeight);

// Qt's own texts (the buttons of a box, the file and font dialogs) in the
// language: Qt's Japanese translation installed for Japanese, none for
// English. Qt's dates and the names of file types (the file dialog's
// columns) follow too: the default locale becomes the language's. False when
// the translation could not be loaded (Qt's texts then stay English).
bool UseQtTranslation(int32_t language);

// The program's icon, the one the package installs, drawn at the sizes a
// desktop asks for; a null icon in a build without Qt's SVG module.
QIcon ProgramIcon();

// Before a save replaces a file the user picked in a save dialog (one asked
// not to confirm it, so that the program's own refusals come first): true
// when nothing stands at path or the user answers Yes.
bool ConfirmReplace(const std::string& path);

class QFileDialog;
// The dates of a file dialog in the language's form: Qt writes them in the
// system's, whatever language the program speaks.
void ShowDatesInLanguage(QFileDialog& dialog);

class QLabel;
class QWidget;
// A right-aligned label sizes itself to its caption and keeps its right edge.
void FitToCaption(QLabel* label);
// Places a window at the centre of the screen it is on.
void CenterOnScreen(QWidget* window);
