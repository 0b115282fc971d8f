// The program's main window: the menus, the QSO grid over the work log, the
// warnings pane, and the commands that load and totalize a log, open the
// reports, edit a QSO's multiplier and change the setup. It owns the
// totalizer's state (a CContest) and shows what a run produces.
#pragma once

#include <QLocale>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "totalizer/Contest.h"
#include "ui/WebRef.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QTableView;
class TFileEdit;
class TQsoGridModel;

class TMainWnd : public QMainWindow, public IContestView {
    Q_OBJECT

  public:
    // Asks for a log data file to load: the dialog's name filter and the
    // folder it starts in; the chosen file's path, or an empty text when the
    // user cancels.
    using LogFileChooser = std::function<QString(const QString& filter, const QString& folder)>;
    // Asks where to save the Cabrillo log: the dialog's name filter and the
    // proposed path; the chosen path, or an empty text when the user cancels.
    using CabrilloFileChooser =
        std::function<QString(const QString& filter, const QString& proposed)>;

    // programFolder: the folder holding KORVANT.ini, ARRL.DX, the help texts,
    // the work log and the reports; empty means the executable's own folder.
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
    void KHTClick();
    void KHMClick();
    void KHRClick();
    void KHWClick();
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
    bool IsWarningSelected() const { return WarningSelected; }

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
    QAction* KHT;
    QAction* KHM;
    QAction* KHR;
    QAction* KHW;

  protected:
    // Closing: the work log is closed and deleted, the settings written, the
    // report viewers released.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMenus();
    void OpenViewer(int kind);
    QString ChooseWithDialog(const QString& filter, const QString& folder);
    QString ChooseSaveWithDialog(const QString& filter, const QString& proposed,
                                 const QString& suffix = QStringLiteral("log"));
    // Converts the ADIF or Cabrillo log at source into a log data file beside
    // it (asking before one is replaced); its path, or empty when nothing is
    // to be loaded.
    std::string ConvertBeside(const std::string& source, int kind);

    CContest Contest;
    CWebRef WebRef;
    TQsoGridModel* Model;
    std::unique_ptr<TFileEdit> Viewers[5]; // [ReportLogSheet..ReportAnalysis]
    // The last click in the warnings pane selected a QSO.
    bool WarningSelected = false;
    LogFileChooser ChooseLogFile;
    CabrilloFileChooser ChooseCabrilloFile;
    CabrilloFileChooser ChooseAdifFile;
    CabrilloFileChooser ChooseConvertFile;
};
