// File: "Check entries...": the contest committee's log check in the window.
// The user chooses the folder of the entries; the check runs on threads of
// its own while a progress bar shows how far it is, then the results table
// lists every entry by entry class and rank, and each entry's log check
// report (and the contest's summary) opens in a read-only viewer. The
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
    // True once the check has ended and its outputs are written.
    bool Finished() const { return Done; }
    // The check, for the table and the viewers (valid once Finished).
    const CContestCheck& Check() const { return *Checked; }
    QTableWidget* Table() const { return Results; }
    // The text the viewer shows for the results table's row (the entry's log
    // check report), or the contest's summary for row -1.
    QString ReportText(int row) const;
    // Opens the viewer of a row (-1: the summary).
    void ShowReport(int row);

  private:
    void Poll();
    // On the worker thread: the outputs into OutputFolder; WriteError tells why not.
    void WriteOutputs();
    void Fill();
    void ApplyLanguage();

    std::unique_ptr<CContestCheck> Checked;
    std::thread Worker;
    std::atomic<size_t> StepsDone{0}, StepsTotal{1};
    std::atomic<bool> WorkerDone{false};
    bool Done = false;
    std::string OutputFolder;
    std::string WriteError;
    std::vector<size_t> RowEntry; // the entry of each table row

    QLabel* Status;
    QProgressBar* Progress;
    QTableWidget* Results;
    QPushButton* ReportButton;
    QPushButton* SummaryButton;
    QPushButton* CloseButton;
    QTimer* Timer;
};

// The menu command: asks for the folder of the entries (chooseFolder, the
// folder dialog in the program; a fake in the tests) and runs the check in a
// modal window.
void CheckEntries(QWidget* owner, const std::function<QString()>& chooseFolder);
