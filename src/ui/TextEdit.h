// SPDX-License-Identifier: GPL-3.0-or-later
// The text window: a resizable modal window showing a long text (the help
// file) in a memo, with a font button and a close button, laid out in
// proportion to its design size.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>

#include "ui/AlignList.h"

class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

class TTextEditDlg : public QDialog {
    Q_OBJECT
  public:
    // The design size of the window's client area.
    static constexpr int DesignWidth = 792;
    static constexpr int DesignHeight = 572;

    explicit TTextEditDlg(QWidget* owner);

    // Shows text (Shift-JIS bytes, lines ended by CR LF; nullptr for none)
    // read-only, with caption (file-system bytes; nullptr keeps the caption),
    // until the user closes the window. The text must stay alive meanwhile: the
    // memo is filled on the first paint, so the window shows up at once.
    void Execute(const char* text, const char* caption);

    // Event handlers.
    void FormPaint();
    void FormResize();
    void FontBtnClick();

    QPlainTextEdit* Memo;
    QPushButton* FontBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    const CAlignList& Layout() const { return AlignList; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SetupLayout(QWidget* owner);

    CAlignList AlignList;
    const char* PendingText = nullptr;
};

// The margins that the window system's frame adds around window's client
// area; before window is framed, those of its owner (null margins offscreen).
QMargins FrameMarginsFor(const QWidget* window, const QWidget* owner);

// The client rectangle for a window of the given client size whose frame must
// lie within the work area: when the framed window would not fit, the client
// area becomes the work area less the frame; the framed window is centred.
QRect FitFramedWindow(QSize client, const QMargins& frame, const QRect& area);

// Reads fileName from the program folder (Shift-JIS text) and shows it in a
// new text window owned by mainWindow; a missing file is reported in an error
// box and no window opens.
void ShowTextFile(QWidget* mainWindow, const char* fileName);
