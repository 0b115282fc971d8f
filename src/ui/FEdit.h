// SPDX-License-Identifier: GPL-3.0-or-later
// The report viewer: a plain-text window for one report file, where the
// entrant reads, corrects, searches and saves a report, or hands it to the
// desktop's text editor. Reports are Shift-JIS text with CR LF line ends on
// disk; the window shows them decoded and writes them back the same way.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Platform.h"

class IProgramStarter;
class QAction;
class QCheckBox;
class QCloseEvent;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextCursor;

// A report or help text as a window shows it: Shift-JIS decoded, every line
// end (CR LF, LF or a lone CR) as one "\n".
QString TextFromFile(std::string_view bytes);
// The text as a report file holds it: Shift-JIS, every line ended by CR LF.
std::string TextToFile(const QString& text);

// Hands the report file at path to the system's text editor: Notepad on
// Windows, the desktop's application for text files elsewhere. False when
// none could be started.
bool HandToTextEditor(IProgramStarter& starter, const std::string& path);

// The find dialog of the viewer: search text, match case, whole word; down
// only. Not modal: each press of its Find button emits Find().
class TFindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TFindDialog(QWidget* owner);

    QString FindText() const;
    void SetFindText(const QString& text);
    bool MatchCase() const;
    void SetMatchCase(bool on);
    bool WholeWord() const;
    void SetWholeWord(bool on);

  signals:
    void Find();
    void FindTextChanged();

  private:
    QLineEdit* FindEdit;
    QCheckBox* MatchCaseBox;
    QCheckBox* WholeWordBox;
    QPushButton* FindBtn;
    QPushButton* CancelBtn;
};

class TFileEdit : public QMainWindow {
    Q_OBJECT
  public:
    // owner: the main window (the viewer is a window of its own, above it).
    // starter: not owned; nullptr uses DefaultProgramStarter().
    explicit TFileEdit(QWidget* owner, IProgramStarter* starter = nullptr);
    ~TFileEdit() override;

    // Shows the report file in the window (loads it only, when showWindow is
    // false: the caller places the window first). When it cannot be read an
    // error box says so, the window stays hidden and the result is false.
    bool OpenFile(const std::string& path, bool showWindow = true);
    // The width of the window that shows the text's longest line whole, in
    // the text's font (scroll bar and frame included).
    int LineWidth() const;

    // Menu handlers.
    void KEClick();
    void KEUClick();
    void KECClick();
    void KECPClick();
    void KEPClick();
    void KEAClick();
    void KSClick();
    void KSSClick();
    void FindDialogFind();
    void KFAClick();
    void KFXClick();
    void KFNClick();
    void PopupMenuPopup();
    // The close query: false keeps the window open.
    bool FormCloseQuery();

    // True while the file on disk is the one the window loaded or last saved:
    // false once another program, or a new run, has replaced or removed it.
    bool ShowsFileOnDisk() const;
    // The text was changed since it was loaded or saved.
    bool IsModified() const;

    // Parts a caller or a test looks at.
    const std::string& GetFilePath() const { return FilePath; }
    QPlainTextEdit* Editor() const { return REdit; }
    TFindDialog* GetFindDialog() const { return FindDialog; }
    QMenu* GetPopupMenu() const { return PopupMenu; }
    // The folder of the file, shown under the text.
    QLabel* GetFolderLabel() const { return FolderLabel; }

    QMenu* KF;
    QAction* KFA;
    QAction* KFN;
    QAction* KFX;
    QMenu* KE;
    QAction* KEU;
    QAction* KEC;
    QAction* KECP;
    QAction* KEP;
    QAction* KEA;
    QMenu* KS;
    QAction* KSS;
    QAction* KSN;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Writes the text as Shift-JIS with CR LF line ends; reports a failure
    // and returns false.
    bool SaveText(const std::string& path);

    // What the file at FilePath was when the window loaded or saved it.
    struct FileStamp {
        bool Valid = false;
        FileState State;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);
    // Moves the find dialog off the text it has just found.
    void KeepFindDialogOff(const QTextCursor& found);

    std::string FilePath;
    FileStamp Stamp;
    int FilterIndex = 1; // 1-based, into the save dialog's filters
    QPlainTextEdit* REdit;
    QLabel* FolderLabel;
    QMenu* PopupMenu;
    QFileDialog* SaveDialog;
    TFindDialog* FindDialog;
    IProgramStarter* Starter;
};
