// SPDX-License-Identifier: GPL-3.0-or-later
// File: "Check entries...": the contest committee's log check in the window.
// The user chooses the folder of the entries, then the rules of the check
// (those korvant-check takes) and the folder of the outputs; the check runs
// on threads of its own while a progress bar shows how far it is (reading,
// checking, writing), then the results table lists every entry by entry
// class and rank (a click on a heading sorts by that column), and each
// entry's log check report (and the contest's summary) opens in a read-only
// viewer. The outputs are written as korvant-check writes them, under the
// same guard, by default into the folder "<entries folder>-check" beside the
// entries.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "check/Check.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimer;

// The rules of a check, each with korvant-check's default and range: the
// time window, the penalty, unique QSOs kept or removed, the RST compared,
// an ADIF file's call from its name; and the output folder (Browse... picks
// it in a folder dialog). The contest period is File: Setup's, shown here.
// OK is refused, with the reason, while the output folder is not a whole path.
class TCheckRulesDlg : public QDialog {
    Q_OBJECT

  public:
    // rules and outputFolder: what the dialog starts with.
    TCheckRulesDlg(QWidget* owner, const CCheckOptions& rules, const std::string& outputFolder);
    // What the dialog holds now: the rules into a copy of those it started
    // with, and the output folder (file system bytes, no trailing '/').
    CCheckOptions Rules() const;
    std::string OutputFolder() const;

  private:
    void Browse();
    void OKClick();

    CCheckOptions Started;
    QSpinBox* WindowEdit;
    QSpinBox* PenaltyEdit;
    QRadioButton* KeepUniques;
    QRadioButton* RemoveUniques;
    QCheckBox* CheckRst;
    QCheckBox* CallFromName;
    QLineEdit* OutputEdit;
};

class TCheckWnd : public QDialog {
    Q_OBJECT

  public:
    explicit TCheckWnd(QWidget* owner);
    ~TCheckWnd() override;

    // Starts the check of the entries in folder (file system bytes) with the
    // rules given (the contest period of File: Setup and the program's
    // language in place of theirs); the outputs go to outputFolder. Returns
    // at once; the table fills when the check is done.
    void Start(const std::string& folder, const std::string& outputFolder,
               const CCheckOptions& rules = CCheckOptions());
    // True once the check has ended (and its outputs are written, or the
    // failure told).
    bool Finished() const { return Done; }
    // True when the outputs were written.
    bool Written() const { return OutputsWritten; }
    // The check, for the table and the viewers (valid once Finished).
    const CContestCheck& Check() const { return *Checked; }
    QTableWidget* Table() const { return Results; }
    QLabel* StatusLine() const { return Status; }
    // The text the viewer shows for the results table's row (the entry's log
    // check report, whatever the table is sorted by), or the contest's
    // summary for row -1.
    QString ReportText(int row) const;
    // Opens the viewer of a row (-1: the summary).
    void ShowReport(int row);

  private:
    // What the worker is doing; the progress bar gives each its part.
    enum Stage { Reading, Checking, Writing };
    void Poll();
    void Fill();
    void ApplyLanguage();
    // The window as wide as the table's columns, as far as the screen lets it be.
    void FitToTable();
    size_t EntryOfRow(int row) const;

    std::unique_ptr<CContestCheck> Checked;
    std::thread Worker;
    std::atomic<int> Doing{Reading};
    std::atomic<size_t> StepsDone{0}, StepsTotal{1};
    std::atomic<bool> WorkerDone{false};
    bool Done = false;
    bool OutputsWritten = false;
    int SortedColumn = -1; // the column the table is sorted by
    std::string Folder, OutputFolder;
    std::string WriteError;

    QLabel* Status;
    QProgressBar* Progress;
    QTableWidget* Results;
    QPushButton* ReportButton;
    QPushButton* SummaryButton;
    QPushButton* CloseButton;
    QTimer* Timer;
};

// The folder chooser of the command: Qt's folder dialog in the program's
// language (its dates too), starting in start or, when that is empty, in the
// folder of the entries checked last, else the home folder.
QString ChooseEntriesFolder(QWidget* owner, const QString& start);

// Asks for the rules of the check of the entries in folder (file system
// bytes, no trailing '/') in TCheckRulesDlg. It starts with the rules chosen
// last in this session (korvant-check's defaults at first) and, for the
// entries checked last, with the output folder chosen then; for other
// entries with "<folder>-check", so that one contest's outputs never land
// on another's. False when the dialog is cancelled; OK keeps the choice for
// the session.
bool AskCheckRules(QWidget* owner, const std::string& folder, CCheckOptions& rules,
                   std::string& outputFolder);

// The menu command: asks for the folder of the entries (chooseFolder, the
// folder dialog in the program; a fake in the tests), then for the rules,
// and runs the check in a modal window. Nothing starts when either is
// cancelled.
void CheckEntries(QWidget* owner, const std::function<QString()>& chooseFolder);

// A failure of writing the outputs (worded in English by the check, for
// korvant-check) as the window tells it, in the program's language.
std::string CheckWriteErrorText(const std::string& error);
