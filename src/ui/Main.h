// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: the menus, the QSO grid over the work log, the
// warnings pane, and the commands that load and totalize a log, open the
// reports, edit a QSO's multiplier and change the setup. It owns the
// totalizer's state (a CContest) and shows what a run produces.
#pragma once

#include <QLocale>
#include <QMainWindow>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "reports/ReportKind.h"
#include "totalizer/Contest.h"
#include "ui/WebRef.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QTableView;
class TFileEdit;
class TStatsWnd;
class TQsoGridModel;

// Where a report viewer (or the statistics window) goes: the viewers are
// cascaded, one step apart, beside the main window on the side of the screen
// with more room, so that it stays in view. place 0 is the viewer opened
// first, places - 1 the last. Rectangles are frames (title bar included);
// keepClear is the part of the main window no viewer may cover: its warnings
// pane with the Total line. A viewer too wide for the room beside the main
// window stands at the screen's edge on that side, over part of the grid, and
// ends above keepClear. Only where even that leaves no room does a viewer
// cover the pane; Covers is true then, and the main window is raised above it.
struct ViewerPlacement {
    QRect Frame;
    bool Covers;
};
// minHeight: the lowest frame the window is made above the pane.
ViewerPlacement PlaceViewer(const QRect& screen, const QRect& mainFrame, const QRect& keepClear,
                            const QSize& viewerFrame, int step, int place, int places,
                            int minHeight = 200);

class TMainWnd : public QMainWindow, public IContestView {
    Q_OBJECT

  public:
    // Asks for a log data file to load: the dialog's name filter and the
    // folder it starts in (empty before any log was loaded: the home folder);
    // the chosen file's path, or an empty text when the user cancels.
    using LogFileChooser = std::function<QString(const QString& filter, const QString& folder)>;
    // Asks where to save the Cabrillo log: the dialog's name filter and the
    // proposed path; the chosen path, or an empty text when the user cancels.
    using CabrilloFileChooser =
        std::function<QString(const QString& filter, const QString& proposed)>;

    // programFolder: the folder holding KORVANT.ini, ARRL.DX, the help texts,
    // the work log and the reports; empty means the executable's own folder.
    // An installed program has its settings file and the delivered files
    // elsewhere (SettingsFolder, SharedFolder), set before the window is made.
    // locale: decides the language of a first start without a settings file.
    explicit TMainWnd(const QString& programFolder = QString(),
                      const QLocale& locale = QLocale::system());
    ~TMainWnd() override;

    // Fonts and menu captions for Language.
    void ApplyLanguage();

    // IContestView
    void SetGridRowCount(int32_t rows) override;
    void SetWarningsText(const std::string& text) override;
    void SelectQso(int32_t index) override;
    void OpenReport(int kind) override;

    // Menu and control handlers.
    void KFClick();
    void KFSClick();
    void KFLClick();
    void KFRClick();
    void KFCClick();
    void KFAClick();
    void KVClick();
    void KVLClick();
    void KVSClick();
    void KVCClick();
    void KVAClick();
    void KVTClick();
    void KHTClick();
    void KHMClick();
    void KHRClick();
    void KHWClick();
    void KHUClick();
    void KHAClick();
    void GridDblClick();
    void MemoClick();
    void MemoDblClick();

    // The file dialog of Load log; tests put a scripted one in its place.
    void SetLogFileChooser(LogFileChooser chooser) { ChooseLogFile = std::move(chooser); }
    // The save dialog of Save Cabrillo log; tests put a scripted one in its place.
    void SetCabrilloFileChooser(CabrilloFileChooser chooser) {
        ChooseCabrilloFile = std::move(chooser);
    }

    // The save dialog of Save ADIF log; tests put a scripted one in its place.
    void SetAdifFileChooser(CabrilloFileChooser chooser) { ChooseAdifFile = std::move(chooser); }
    // The save dialog that names the log data file an ADIF or Cabrillo log is
    // converted into, when the proposed one is not to be replaced.
    void SetConvertFileChooser(CabrilloFileChooser chooser) {
        ChooseConvertFile = std::move(chooser);
    }

    CContest& GetContest() { return Contest; }
    TQsoGridModel* GridModel() const { return Model; }
    // The viewer open for a report kind (ReportLogSheet ... ReportAnalysis), or null.
    TFileEdit* ReportViewer(int kind) const;
    // The statistics window, or null before View: Statistics opened it.
    TStatsWnd* StatsWindow() const { return StatsView.get(); }
    bool IsWarningSelected() const { return WarningSelected; }
    // The log data file whose QSOs the grid shows (the multiplier edit writes
    // into it); empty before the first run that built the work log.
    const std::string& GridLogPath() const { return ShownLogPath; }

    QTableView* Grid;
    QPlainTextEdit* Memo;
    QMenu* KF;
    QMenu* KV;
    QMenu* KH;
    QAction* KFS;
    QAction* KFL;
    QAction* KFR;
    QAction* KFC;
    QAction* KFA;
    QAction* KVL;
    QAction* KVS;
    QAction* KVC;
    QAction* KVA;
    QAction* KVT;
    QAction* KHT;
    QAction* KHM;
    QAction* KHR;
    QAction* KHW;
    QAction* KHU; // Help: update the prefix table from a country file
    QAction* KHA; // Help: about

  protected:
    // Closing: the work log is closed and deleted, the settings written, the
    // report viewers released.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMenus();
    // The warnings pane at whole lines of its font, the window fitted to it.
    void FitWarningsPane();
    void OpenViewer(int kind);
    // Gives window (a viewer or the statistics window) the client size and
    // its place beside this window (PlaceViewer); sets ViewerCovers when it
    // has to cover the warnings pane.
    void PlaceBeside(QWidget& window, const QSize& size, int place, int places, int minHeight = 0);
    // A run from a menu command: the report viewers with unsaved edits are
    // asked first (Cancel: no run), and afterwards every viewer whose report
    // the run rewrote is closed. False when the run did not start.
    bool RunTotalize(const std::string& path);
    // The close query of every open viewer with unsaved edits; false when one
    // was cancelled.
    bool QueryViewers();
    // The View menu item of a report kind.
    QAction* ViewItem(int kind) const;
    QString ChooseWithDialog(const QString& filter, const QString& folder);
    QString ChooseSaveWithDialog(const QString& filter, const QString& proposed,
                                 const QString& suffix = QStringLiteral("log"));
    // Converts the ADIF or Cabrillo log at source into a log data file beside
    // it (asking before one is replaced); its path, or empty when nothing is
    // to be loaded.
    std::string ConvertBeside(const std::string& source, int kind);

    CContest Contest;
    CWebRef WebRef;
    QWidget* Client;
    // No run has been made yet: the warnings pane shows the first-start hint.
    bool HintShown = true;
    TQsoGridModel* Model;
    std::unique_ptr<TFileEdit> Viewers[5]; // [ReportLogSheet..ReportAnalysis]
    std::unique_ptr<TStatsWnd> StatsView;
    // The statistics of the last run into the statistics window.
    void FillStats();
    // The last click in the warnings pane selected a QSO.
    bool WarningSelected = false;
    std::string ShownLogPath;
    // The log of the run in progress; it becomes ShownLogPath once the run has
    // built the work log.
    std::string RunLogPath;
    // The pieces of an ADIF or Cabrillo log that its conversion skipped, as
    // lines for the warnings pane, and the converted log they belong to.
    std::string ImportNotes;
    std::string ImportNotesLog;
    uint64_t ImportSkipped = 0; // how many pieces the conversion skipped
    // A viewer opened by the run in progress covers part of the main window.
    bool ViewerCovers = false;
    // The run in progress has set the grid to a new work log.
    bool GridRebuilt = false;
    LogFileChooser ChooseLogFile;
    CabrilloFileChooser ChooseCabrilloFile;
    CabrilloFileChooser ChooseAdifFile;
    CabrilloFileChooser ChooseConvertFile;
};
