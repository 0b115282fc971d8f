// SPDX-License-Identifier: GPL-3.0-or-later
// File: "Check entries...": the contest committee's log check in the window.
// The user chooses the folder of the entries; the check runs on threads of
// its own while a progress bar shows how far it is (reading, checking,
// writing), then the results table lists every entry by entry class and
// rank (a click on a heading sorts by that column), and each entry's log
// check report (and the contest's summary) opens in a read-only viewer. The
// outputs are written, as korvant-check writes them, into the folder
// "<entries folder>-check" beside the entries.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "check/Check.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

class TCheckWnd : public QDialog {
    Q_OBJECT

  public:
    explicit TCheckWnd(QWidget* owner);
    ~TCheckWnd() override;

    // Starts the check of the entries in folder (file system bytes); the
    // outputs go to outputFolder. Returns at once; the table fills when the
    // check is done.
    void Start(const std::string& folder, const std::string& outputFolder);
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

// The menu command: asks for the folder of the entries (chooseFolder, the
// folder dialog in the program; a fake in the tests) and runs the check in a
// modal window.
void CheckEntries(QWidget* owner, const std::function<QString()>& chooseFolder);

// A failure of writing the outputs (worded in English by the check, for
// korvant-check) as the window tells it, in the program's language.
std::string CheckWriteErrorText(const std::string& error);
