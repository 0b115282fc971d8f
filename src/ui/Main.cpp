// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <cmath>

#include "common/FileOps.h"
#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "formats/AdifWriter.h"
#include "formats/CabrilloWriter.h"
#include "formats/Formats.h"
#include "formats/ImportLog.h"
#include "logdata/Country.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"
#include "totalizer/WriteBack.h"
#include "ui/AboutDlg.h"
#include "ui/CheckWnd.h"
#include "ui/FEdit.h"
#include "ui/OptDlg.h"
#include "ui/PrefixUpdate.h"
#include "ui/QsoDlg.h"
#include "ui/QsoGrid.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"
#include "ui/StatsWnd.h"
#include "ui/TextEdit.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ClientWidth = 632;
constexpr int GridHeight = 230;
// The warnings pane shows this many whole lines of its font.
constexpr int MemoLines = 6;
constexpr int WindowFontHeight = 15;
constexpr int GridRowHeight = 24;
// QSO rows the grid shows at its size; SelectQso scrolls a row outside them to the top.
constexpr int VisibleQsoRows = 8;
// Multi fits a multiplier of eight characters in either language's font.
constexpr int ColumnWidths[TQsoGridModel::ColumnCount] = {48, 76, 48, 48, 113, 66, 70, 92, 48};
// Tab stops of the warnings pane: every eighth character of its fixed-pitch font.
constexpr int TabColumns = 8;

// What the warnings pane says until the first run. No line starts with a
// digit, so a click on it selects no QSO.
QString FirstStartHint(int32_t language) {
    return language != 0
               ? u"To begin:\n"
                 u"  File: Setup...     enter your station (callsign, continent, entry class)\n"
                 u"  File: Load log...  choose the log to totalize (log data file .nvr,\n"
                 u"                     or an ADIF or Cabrillo log of another logger)"_s
               : u"はじめに:\n"
                 u"  ファイル: セットアップ...            局の情報 (コールサイン, 大陸, 参加部門) "
                 u"を入力\n"
                 u"  ファイル: ログファイルのロード...    集計するログ (ログデータファイル .nvr,\n"
                 u"                                       他のロガーのADIFまたはCabrilloログ) "
                 u"を選択"_s;
}

// The report viewers: their size as designed, the narrowest they are made to
// stay beside the main window, and their places in the cascade, in the order a
// run opens them (the summary sheet last, in front).
constexpr int ViewerWidth = 640;
constexpr int ViewerHeight = 400;
constexpr int MinViewerWidth = 400;
constexpr int ViewerStep = 24; // at least; a taller title bar is one step
constexpr int ViewerPlaces = 4;
int CascadePlace(int kind) {
    const REPORTKIND* report = FindReportKind(kind);
    return report ? report->CascadePlace : ViewerPlaces - 1;
}

// The multiplier the run gave the station's other QSOs: what a QSO marked as a
// duplicate or invalid stands for. Empty when every QSO of the call is marked.
std::string StationMultiplier(std::string_view call) {
    QSOREC r;
    for (int32_t i = 0, n = WorkLog.GetCount(); i < n; ++i)
        if (WorkLog.ReadRecord(i, r) && r.call() == call && !r.OPT1().starts_with("*"))
            return std::string(r.OPT1());
    return std::string();
}

} // namespace

ViewerPlacement PlaceViewer(const QRect& screen, const QRect& mainFrame, const QRect& keepClear,
                            const QSize& viewerFrame, int step, int place, int places,
                            int minHeight) {
    const int spread = step * std::max(places - 1, 0);
    const int roomRight = screen.right() - mainFrame.right();
    const int roomLeft = mainFrame.left() - screen.left();
    const bool right = roomRight >= roomLeft;
    const int room = right ? roomRight : roomLeft;
    const int width = std::max(std::min(viewerFrame.width(), screen.width() - spread), 1);
    int height = std::max(std::min(viewerFrame.height(), screen.height() - spread), 1);
    auto cascaded = [&](int left, int top, int w, int h, bool covers) {
        return ViewerPlacement{QRect(left + step * place, top + step * place, w, h), covers};
    };
    auto topBeside = [&](int h) {
        return std::max(std::min(mainFrame.top(), screen.bottom() + 1 - h - spread), screen.top());
    };
    // Beside the main window, whole.
    if (width + spread <= room)
        return cascaded(right ? mainFrame.right() + 1 : mainFrame.left() - width - spread,
                        topBeside(height), width, height, false);
    // At the screen's edge, over part of the grid, ending above the pane.
    const int edgeLeft = right ? screen.right() + 1 - width - spread : screen.left();
    const int above = keepClear.top() - screen.top() - spread;
    if (above >= minHeight) {
        height = std::min(height, above);
        const int top =
            std::max(screen.top(), std::min(mainFrame.top(), keepClear.top() - spread - height));
        return cascaded(edgeLeft, top, width, height, false);
    }
    // No room above the pane: beside, narrower, where that leaves enough of a line.
    if (room - spread >= MinViewerWidth)
        return cascaded(right ? mainFrame.right() + 1 : mainFrame.left() - (room - spread),
                        topBeside(height), room - spread, height, false);
    return cascaded(edgeLeft, topBeside(height), width, height, true);
}

TMainWnd::TMainWnd(const QString& programFolder, const QLocale& locale) : QMainWindow(nullptr) {
    setObjectName(u"MainWnd"_s);

    // The window as designed: a grid above the warnings pane, fixed size.
    Client = new QWidget(this);
    setCentralWidget(Client);
    QWidget* client = Client;

    Model = new TQsoGridModel(WorkLog, this);
    Grid = new QTableView(client);
    Grid->setObjectName(u"Grid"_s);
    Grid->setGeometry(0, 0, ClientWidth, GridHeight);
    Grid->setModel(Model);
    Grid->setItemDelegate(new TQsoGridPainter(Grid));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Grid->setWordWrap(false);
    Grid->setShowGrid(true);
    Grid->setCornerButtonEnabled(false);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    QHeaderView* titles = Grid->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setDefaultSectionSize(48);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setFixedHeight(GridRowHeight);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    for (int c = 0; c < TQsoGridModel::ColumnCount; ++c)
        titles->resizeSection(c, ColumnWidths[c]);
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { GridDblClick(); });
    // Enter and F2 on a row do what a double-click does.
    Grid->installEventFilter(this);

    Memo = new QPlainTextEdit(client);
    Memo->setObjectName(u"Memo"_s);
    Memo->setReadOnly(true);
    // Read-only, but the caret still shows which warning line was clicked.
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->viewport()->installEventFilter(this);
    // The first QSO row is the current row, as in a fresh grid.
    Grid->selectionModel()->setCurrentIndex(
        Model->index(0, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    BuildMenus();

    // Language of a first start: the system's, until the settings file says otherwise.
    Language = locale.language() == QLocale::Japanese ? 0 : 1;
    SetProgramFolder(
        ToPath(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
            .c_str());
    ResetSettings();
    setWindowTitle(u"KORVANT Ver "_s + QLatin1StringView(KORVANT_VERSION));
    LoadSettings();
    ApplyLanguage();
    DxccTable.LoadTable(PrefixTablePath().c_str());
    Contest.RetotalizePending = false;
    Contest.View = this;
    // Every window of the program shows the icon the package installs.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(QApplication::windowIcon());

    adjustSize();
    setFixedSize(sizeHint());
    CenterOnScreen(this);
}

TMainWnd::~TMainWnd() {
    Contest.View = nullptr;
    for (auto& viewer : Viewers)
        viewer.reset();
    StatsView.reset();
}

void TMainWnd::BuildMenus() {
    auto item = [this](QMenu* menu, const char* name, void (TMainWnd::*handler)()) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenuBar* bar = menuBar();
    KF = bar->addMenu(QString());
    KF->setObjectName(u"KF"_s);
    connect(KF, &QMenu::aboutToShow, this, &TMainWnd::KFClick);
    KFS = item(KF, "KFS", &TMainWnd::KFSClick);
    KFL = item(KF, "KFL", &TMainWnd::KFLClick);
    KF->addSeparator()->setObjectName(u"N2"_s);
    KFR = item(KF, "KFR", &TMainWnd::KFRClick);
    KFR->setEnabled(false);
    KFC = item(KF, "KFC", &TMainWnd::KFCClick);
    KFC->setEnabled(false);
    KFA = item(KF, "KFA", &TMainWnd::KFAClick);
    KFA->setEnabled(false);
    // The contest committee's check of many entries; it needs no log loaded.
    KF->addSeparator()->setObjectName(u"N3"_s);
    QAction* check = KF->addAction(QString());
    check->setObjectName(u"KFK"_s);
    connect(check, &QAction::triggered, this, [this] {
        CheckEntries(this, [this] { return ChooseEntriesFolder(this, FromPath(LogFolder)); });
    });

    KV = bar->addMenu(QString());
    KV->setObjectName(u"KV"_s);
    connect(KV, &QMenu::aboutToShow, this, &TMainWnd::KVClick);
    KVL = item(KV, "KVL", &TMainWnd::KVLClick);
    KVS = item(KV, "KVS", &TMainWnd::KVSClick);
    KVC = item(KV, "KVC", &TMainWnd::KVCClick);
    KVA = item(KV, "KVA", &TMainWnd::KVAClick);
    KVT = item(KV, "KVT", &TMainWnd::KVTClick);
    for (QAction* a : {KVL, KVS, KVC, KVA, KVT})
        a->setEnabled(false);
    KVT->setVisible(TStatsWnd::Available());

    KH = bar->addMenu(QString());
    KH->setObjectName(u"KH"_s);
    KHT = item(KH, "KHT", &TMainWnd::KHTClick);
    KHT->setText(u"&KORVANT.TXT"_s);
    QAction* n1 = KH->addSeparator();
    n1->setObjectName(u"N1"_s);
    KHM = item(KH, "KHM", &TMainWnd::KHMClick);
    KHR = item(KH, "KHR", &TMainWnd::KHRClick);
    KHW = item(KH, "KHW", &TMainWnd::KHWClick);
    // A page the build was given no address for is not offered.
    KHM->setVisible(*DownloadPage != 0);
    KHR->setVisible(*ReflectorPage != 0);
    KHW->setVisible(*ContestHomePage != 0);
    n1->setVisible(KHM->isVisible() || KHR->isVisible() || KHW->isVisible());
    KH->addSeparator()->setObjectName(u"N3"_s);
    KHU = item(KH, "KHU", &TMainWnd::KHUClick);
    KHA = item(KH, "KHA", &TMainWnd::KHAClick);
}

void TMainWnd::ApplyLanguage() {
    const int32_t lang = Language != 0 ? 1 : 0;
    UseQtTranslation(lang);
    setFont(WithCellHeight(ProportionalFont(lang, WindowFontHeight), WindowFontHeight));
    Memo->setFont(WithCellHeight(FixedPitchFont(lang, WindowFontHeight), WindowFontHeight));
    // Measured over whole characters, so that a field that fills its stop
    // exactly still gets the next one.
    Memo->setTabStopDistance(
        QFontMetricsF(Memo->font()).horizontalAdvance(QString(TabColumns, u'0')));
    if (HintShown)
        Memo->setPlainText(FirstStartHint(lang));
    // The drop-down menus are windows of their own: they take the menu bar's
    // font, not the application's.
    for (QMenu* menu : {KF, KV, KH})
        menu->setFont(menuBar()->font());
    FitWarningsPane();
    if (lang != 0) {
        KF->setTitle(u"&File"_s);
        KV->setTitle(u"&View"_s);
        KH->setTitle(u"&Help"_s);
        KFS->setText(u"&Setup..."_s);
        KFL->setText(u"&Load log..."_s);
        KFR->setText(u"&Re-totalize"_s);
        KFC->setText(u"Save &Cabrillo log..."_s);
        KFA->setText(u"Save A&DIF log..."_s);
        KF->findChild<QAction*>(u"KFK"_s)->setText(u"Check &entries..."_s);
        KVT->setText(u"S&tatistics..."_s);
        KHM->setText(u"&Download latest version..."_s);
        KHR->setText(u"&Reflector..."_s);
        KHW->setText(u"BELKO &Home page..."_s);
        KHU->setText(u"&Update prefix table..."_s);
        KHA->setText(u"&About KORVANT..."_s);
    } else {
        KF->setTitle(u"ファイル(&F)"_s);
        KV->setTitle(u"表示(&V)"_s);
        KH->setTitle(u"ヘルプ(&H)"_s);
        KFS->setText(u"セットアップ(&S)..."_s);
        KFL->setText(u"ログファイルのロード(&L)..."_s);
        KFR->setText(u"再集計(&R)"_s);
        KFC->setText(u"Cabrilloログの保存(&C)..."_s);
        KFA->setText(u"ADIFログの保存(&D)..."_s);
        KF->findChild<QAction*>(u"KFK"_s)->setText(u"エントリーのチェック(&E)..."_s);
        KVT->setText(u"統計(&T)..."_s);
        KHM->setText(u"最新版のダウンロード(&D)..."_s);
        KHR->setText(u"メーリングリスト(&R)..."_s);
        KHW->setText(u"BELKOのホームページ(&H)..."_s);
        KHU->setText(u"プリフィックステーブルの更新(&U)..."_s);
        KHA->setText(u"KORVANTについて(&A)..."_s);
    }
    for (const REPORTKIND& report : ReportKinds())
        ViewItem(report.Kind)->setText(QString::fromUtf8(report.Caption[lang != 0 ? 0 : 1]));
    if (StatsView)
        StatsView->ApplyLanguage();
}

// ---------------------------------------------------------------------------
// What a run shows

void TMainWnd::SetGridRowCount(int32_t rows) {
    // The current row stays where it was, as far as the new rows reach.
    const QModelIndex current = Grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : 1;
    Model->SetGridRowCount(rows);
    // The work log has been built anew from the log of this run.
    ShownLogPath = RunLogPath.empty() ? Contest.LogPath : RunLogPath;
    GridRebuilt = true;
    if (Model->rowCount() > 0)
        Grid->selectionModel()->setCurrentIndex(
            Model->index(qMin(row, Model->rowCount() - 1), column),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Grid->viewport()->update();
}

void TMainWnd::SetWarningsText(const std::string& text) {
    HintShown = false;
    // A run on a converted log shows first what the conversion had to skip.
    const std::string shown =
        !ImportNotes.empty() && RunLogPath == ImportNotesLog ? ImportNotes + text : text;
    Memo->setPlainText(FromSjis(DropCarriageReturns(shown.c_str())));
    // The Total line, the last one, is what a run is for: it is in view,
    // with whole lines above it (the pane scrolls by lines).
    QScrollBar* lines = Memo->verticalScrollBar();
    lines->setValue(std::min(lines->maximum(), Memo->document()->blockCount() - MemoLines));
}

void TMainWnd::FitWarningsPane() {
    // Whole lines of the pane's font, none cut at the bottom.
    // A line as the pane lays it out in its font (the font's own line
    // spacing can be a pixel or two less on a real screen).
    const QFontMetricsF metrics(Memo->font());
    QTextDocument probe;
    probe.setDocumentLayout(new QPlainTextDocumentLayout(&probe));
    probe.setDefaultFont(Memo->font());
    probe.setDocumentMargin(0);
    probe.setPlainText(u"0"_s);
    const qreal laidOut = probe.documentLayout()->blockBoundingRect(probe.firstBlock()).height();
    const int line = int(std::ceil(std::max(laidOut, metrics.lineSpacing())));
    const int frame = 2 * Memo->frameWidth();
    const int margin = int(std::ceil(2 * Memo->document()->documentMargin()));
    const int height = MemoLines * line + frame + margin;
    Memo->setGeometry(0, GridHeight, ClientWidth, height);
    Client->setFixedSize(ClientWidth, GridHeight + height);
    // A shown window is fitted at once; a window still being made is
    // fitted at the end of its making, once its menu bar has its size.
    if (isVisible()) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        adjustSize();
        setFixedSize(sizeHint());
    }
}

void TMainWnd::SelectQso(int32_t index) {
    if (index < 0 || index >= Model->rowCount())
        return;
    const int top = Grid->verticalScrollBar()->value();
    const int column = Grid->currentIndex().isValid() ? Grid->currentIndex().column() : 1;
    const QModelIndex current = Model->index(index, column);
    Grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    if (index < top || index >= top + VisibleQsoRows)
        Grid->scrollTo(current, QAbstractItemView::PositionAtTop);
}

void TMainWnd::OpenReport(int kind) {
    if (FindReportKind(kind))
        OpenViewer(kind);
}

// ---------------------------------------------------------------------------
// File menu

void TMainWnd::KFClick() {
    KFR->setEnabled(Contest.RetotalizePending && !Contest.LogPath.empty());
    // The Cabrillo log is made from the work log of the last run.
    KFC->setEnabled(WorkLog.IsOpen() && !CabrilloPath(Contest).empty());
    KFA->setEnabled(KFC->isEnabled());
}

void TMainWnd::KFSClick() {
    const int32_t before = Language;
    int result;
    {
        TOptDlgBox dialog(this);
        result = dialog.Execute();
    }
    if (Language != before)
        ApplyLanguage();
    if (result != 1 || !WorkLog.IsOpen() || Contest.LogPath.empty())
        return;
    Contest.RetotalizePending = true;
    const char* question = Language != 0 ? "Does totalize once again?" : "集計しなおしますか ?";
    if (YesNoBox("%s", question) == BoxResult::Yes) {
        const std::string path = Contest.LogPath;
        RunTotalize(path);
    }
}

QString TMainWnd::ChooseWithDialog(const QString& filter, const QString& folder) {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    ShowDatesInLanguage(dialog);
    dialog.setNameFilter(filter);
    // Before any log was loaded, the dialog starts in the user's home folder.
    dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TMainWnd::KFLClick() {
    if (SysSet.Call.empty()) {
        KFSClick();
        if (SysSet.Call.empty())
            return;
    }
    // The dialog shows the description alone; the pattern stays out of sight.
    QString filter =
        Language != 0 ? u"NAVRO data files(nvr) (*.nvr)"_s : u"NAVROデータファイル(nvr) (*.nvr)"_s;
    for (const FOREIGNFORMAT& format : ForeignFormats())
        filter += u";;"_s + QString::fromUtf8(format.OpenFilter[Language != 0 ? 0 : 1]);
    const QString folder = FromPath(LogFolder);
    const QString chosen =
        ChooseLogFile ? ChooseLogFile(filter, folder) : ChooseWithDialog(filter, folder);
    if (chosen.isEmpty())
        return;
    std::string path = ToPath(QFileInfo(chosen).absoluteFilePath());
    // An ADIF or Cabrillo log is only read: the run and the multiplier edit
    // work on a log data file converted from it.
    const LogFileKind kind = DetectLogFileKind(path.c_str());
    if (FindForeignFormat(kind)) {
        path = ConvertBeside(path, int(kind));
        if (path.empty())
            return;
    }
    Contest.LogPath = path;
    RunTotalize(path);
}

std::string TMainWnd::ConvertBeside(const std::string& source, int kind) {
    const bool english = Language != 0;
    // <name>.nvr beside the log.
    std::string target = source;
    const size_t slash = LastPathSeparator(target);
    const size_t dot = target.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.erase(dot);
    target += ".nvr";
    const QFileInfo sourceInfo(FromPath(source));
    auto isSource = [&](const std::string& path) {
        const QFileInfo info(FromPath(path));
        return info.exists() && info.canonicalFilePath() == sourceInfo.canonicalFilePath();
    };
    bool chooseAnother = isSource(target);
    if (!chooseAnother && QFileInfo::exists(FromPath(target))) {
        const BoxResult answer =
            english ? YesNoCancelBox("'%s' already exists.\r\nReplace it with the log converted "
                                     "from '%s'?\r\n(No: save the converted log under another "
                                     "name.)",
                                     target.c_str(), source.c_str())
                    : YesNoCancelBox("'%s'は既に存在します.\r\n'%s'から変換したログで置き換えますか"
                                     " ?\r\n(いいえ: 変換したログを別の名前で保存します.)",
                                     target.c_str(), source.c_str());
        if (answer == BoxResult::Cancel)
            return std::string();
        chooseAnother = answer == BoxResult::No;
    }
    if (chooseAnother) {
        const QString filter =
            english ? u"NAVRO data files(nvr) (*.nvr)"_s : u"NAVROデータファイル(nvr) (*.nvr)"_s;
        const QString chosen = ChooseConvertFile
                                   ? ChooseConvertFile(filter, FromPath(target))
                                   : ChooseSaveWithDialog(filter, FromPath(target), u"nvr"_s);
        if (chosen.isEmpty())
            return std::string();
        target = ToPath(QFileInfo(chosen).absoluteFilePath());
    }
    // A log kept under a report's name (a Cabrillo log sent as <CALL>.txt)
    // would be replaced by the run's report: it is not taken.
    if (IsOwnFile(source, std::string())) {
        ErrorBox(english ? "'%s' is the log being totalized: a report of that name would "
                           "replace it. Rename the log or keep it in another folder."
                         : "'%s' は集計するログです: 同じ名前のレポートで置き換わります. "
                           "ログの名前を変えるか, 別のフォルダに置いて下さい.",
                 source.c_str());
        return std::string();
    }
    // Never the log it is read from, nor one of the program's own files.
    if (IsOwnFile(target, source)) {
        ErrorBox("%s", english ? "The converted log cannot replace the log it is read from "
                                 "or one of the program's own files."
                               : "変換したログで元のログやプログラムのファイルを置き換えることは"
                                 "できません.");
        return std::string();
    }
    // A name chosen in the save dialog: asked about once it may be replaced.
    if (chooseAnother && !ConfirmReplace(target))
        return std::string();
    ImportResult result;
    if (!ConvertLog(source.c_str(), LogFileKind(kind), target, result, true, PrefixContinent))
        return std::string();
    ShowImportProblems(source.c_str(), result);
    // The pane's lines of the skipped pieces; none begins with a digit, so a
    // click on one selects no QSO.
    ImportNotes.clear();
    ImportNotesLog = target;
    ImportSkipped = result.ProblemCount;
    for (const std::string& problem : result.Problems)
        ImportNotes += (english ? "Skipped\t" : "読み飛ばし\t") + problem + "\r\n";
    return target;
}

QString TMainWnd::ChooseSaveWithDialog(const QString& filter, const QString& proposed,
                                       const QString& suffix) {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A file to be replaced is asked about by the caller, after its own checks.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    ShowDatesInLanguage(dialog);
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TMainWnd::KFCClick() {
    const FOREIGNFORMAT& format = *FindForeignFormat(LogFileKind::Cabrillo);
    const std::string proposed = format.ProposedPath(Contest);
    if (!WorkLog.IsOpen() || proposed.empty())
        return;
    const QString filter = QString::fromUtf8(format.SaveFilter[Language != 0 ? 0 : 1]);
    const QString suffix = QString::fromUtf8(format.SaveSuffix);
    const QString chosen = ChooseCabrilloFile
                               ? ChooseCabrilloFile(filter, FromPath(proposed))
                               : ChooseSaveWithDialog(filter, FromPath(proposed), suffix);
    if (chosen.isEmpty())
        return;
    // The save dialog lets any file be picked: never the log data file the
    // run read nor a file of the program's own (settings, work log, reports,
    // prefix table), there already or still to come.
    const QFileInfo target(chosen);
    if (IsOwnFile(ToPath(target.absoluteFilePath()), Contest.LogPath)) {
        ErrorBox("%s",
                 Language != 0
                     ? "The Cabrillo log cannot replace the log data file or one of the "
                       "program's own files."
                     : "Cabrilloログでログデータファイルやプログラム自身のファイルを置き換える"
                       "ことはできません.");
        return;
    }
    if (!ConfirmReplace(ToPath(target.absoluteFilePath())))
        return;
    // A failure has been shown by the writer.
    format.Write(Contest, ToPath(target.absoluteFilePath()));
}

void TMainWnd::KFAClick() {
    const FOREIGNFORMAT& format = *FindForeignFormat(LogFileKind::Adif);
    const std::string proposed = format.ProposedPath(Contest);
    if (!WorkLog.IsOpen() || proposed.empty())
        return;
    const QString filter = QString::fromUtf8(format.SaveFilter[Language != 0 ? 0 : 1]);
    const QString suffix = QString::fromUtf8(format.SaveSuffix);
    const QString chosen = ChooseAdifFile
                               ? ChooseAdifFile(filter, FromPath(proposed))
                               : ChooseSaveWithDialog(filter, FromPath(proposed), suffix);
    if (chosen.isEmpty())
        return;
    const QFileInfo target(chosen);
    for (const std::string& kept : {Contest.LogPath, WorkLog.GetPath()}) {
        const QFileInfo other(FromPath(kept));
        if (!kept.empty() && target.exists() && other.exists() &&
            target.canonicalFilePath() == other.canonicalFilePath()) {
            ErrorBox("%s",
                     Language != 0
                         ? "The ADIF log cannot replace the log data file or the work log."
                         : "ADIFログでログデータファイルや作業ログを置き換えることはできません.");
            return;
        }
    }
    if (!ConfirmReplace(ToPath(target.absoluteFilePath())))
        return;
    // A failure has been shown by the writer.
    format.Write(Contest, ToPath(target.absoluteFilePath()));
}

void TMainWnd::KFRClick() {
    if (!Contest.RetotalizePending)
        return;
    const std::string path = Contest.LogPath;
    RunTotalize(path);
}

bool TMainWnd::RunTotalize(const std::string& path) {
    const bool started = QueryViewers();
    GridRebuilt = false;
    if (started) {
        RunLogPath = path;
        ViewerCovers = false;
        // The summary line counts what the conversion of this log skipped.
        Contest.SkippedCount = path == ImportNotesLog ? ImportSkipped : 0;
        Totalize(Contest, path.c_str());
        RunLogPath.clear();
        // A viewer never shows a report the run has replaced (one the run
        // found no reason to open again, after unknown multipliers).
        for (auto& viewer : Viewers)
            if (viewer && !viewer->ShowsFileOnDisk())
                viewer.reset();
        if (ViewerCovers) {
            raise();
            activateWindow();
        }
        // An open statistics window shows the new run.
        if (StatsView && StatsView->isVisible())
            FillStats();
    }
    // A log that was not run, or that could not be read, leaves the window on
    // the log it shows: Re-totalize and the multiplier edit keep to that one.
    if (!GridRebuilt)
        Contest.LogPath = ShownLogPath;
    return started;
}

// ---------------------------------------------------------------------------
// View menu

QAction* TMainWnd::ViewItem(int kind) const {
    switch (kind) {
    case ReportLogSheet:
        return KVL;
    case ReportSummary:
        return KVS;
    case ReportCheckList:
        return KVC;
    default:
        return KVA;
    }
}

void TMainWnd::KVClick() {
    for (const REPORTKIND& report : ReportKinds()) {
        const std::string& path = Contest.ReportPath[report.Kind];
        ViewItem(report.Kind)->setEnabled(!path.empty() && FileExists(path.c_str()));
    }
    KVT->setEnabled(WorkLog.IsOpen() && !Contest.ReportPath[ReportLogSheet].empty());
}

void TMainWnd::OpenViewer(int kind) {
    // A viewer already open for this kind goes at once, unsaved edits and all.
    Viewers[kind].reset();
    const std::string& path = Contest.ReportPath[kind];
    if (path.empty())
        return;
    Viewers[kind] = std::make_unique<TFileEdit>(this);
    TFileEdit& viewer = *Viewers[kind];
    if (!viewer.OpenFile(path, false))
        return;
    // Wide enough for a whole line of the report, as the screen lets it be.
    PlaceBeside(viewer, QSize(std::max(ViewerWidth, viewer.LineWidth()), ViewerHeight),
                CascadePlace(kind), ViewerPlaces);
    viewer.show();
}

void TMainWnd::PlaceBeside(QWidget& window, const QSize& size, int place, int places,
                           int minHeight) {
    // Beside the main window, in a cascade, as its frame lets them be.
    const QRect frame = frameGeometry(), inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize windowFrame = size.grownBy(margins);
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    window.resize(size);
    if (screenArea.isEmpty())
        return;
    // The warnings pane and everything below it, the Total line among them.
    const QRect pane(Memo->mapToGlobal(QPoint(0, 0)), frame.bottomRight());
    const ViewerPlacement at = PlaceViewer(
        screenArea, frame, pane, windowFrame, std::max(margins.top(), ViewerStep), place, places,
        std::max(minHeight, window.minimumSizeHint().height()) + margins.top() + margins.bottom());
    window.setGeometry(at.Frame.marginsRemoved(margins));
    if (at.Covers)
        ViewerCovers = true;
}

void TMainWnd::KVLClick() {
    OpenViewer(ReportLogSheet);
}
void TMainWnd::KVSClick() {
    OpenViewer(ReportSummary);
}
void TMainWnd::KVCClick() {
    OpenViewer(ReportCheckList);
}
void TMainWnd::KVAClick() {
    OpenViewer(ReportAnalysis);
}

void TMainWnd::FillStats() {
    // The picture is proposed beside the reports, named like them.
    std::string picture = Contest.ReportPath[ReportLogSheet];
    if (picture.size() > 4)
        picture.resize(picture.size() - 4); // ".txt"
    StatsView->ShowStats(MakeStats(Contest), picture + "-stats.png", Contest.LogPath);
}

void TMainWnd::KVTClick() {
    if (!TStatsWnd::Available() || !WorkLog.IsOpen() || Contest.ReportPath[ReportLogSheet].empty())
        return;
    const bool first = !StatsView;
    if (first)
        StatsView = std::make_unique<TStatsWnd>(this);
    FillStats();
    // Placed like a viewer when it first opens; later the user's place stays.
    if (first) {
        ViewerCovers = false;
        PlaceBeside(*StatsView, StatsView->size(), 0, 1);
        StatsView->show();
        if (ViewerCovers) {
            raise();
            activateWindow();
        }
    }
    StatsView->show();
    StatsView->raise();
}

bool TMainWnd::QueryViewers() {
    // A hidden viewer has been closed: its question was answered then.
    for (auto& viewer : Viewers)
        if (viewer && viewer->isVisible() && !viewer->FormCloseQuery())
            return false;
    return true;
}

TFileEdit* TMainWnd::ReportViewer(int kind) const {
    return kind >= ReportLogSheet && kind <= ReportAnalysis ? Viewers[kind].get() : nullptr;
}

// ---------------------------------------------------------------------------
// Help menu

void TMainWnd::KHTClick() {
    ShowTextFile(this, Language != 0 ? "EKORVANT.TXT" : "KORVANT.TXT");
}
void TMainWnd::KHUClick() {
    // An update writes the user's own table anew and loads it.
    const std::string table = UserPrefixTablePath();
    FileState before;
    const bool existed = GetFileState(table.c_str(), before);
    RunPrefixUpdate(this);
    FileState after;
    if (!GetFileState(table.c_str(), after) || (existed && after == before) ||
        PrefixTablePath() != table)
        return;
    const int entities = DxccTable.GetEntityCount();
    const bool english = Language != 0;
    // The totals of a log shown stand on the old table until it is run again.
    if (!WorkLog.IsOpen() || ShownLogPath.empty()) {
        InfoBox(english ? "The prefix table '%s' is in use: %d entities."
                        : "プリフィックステーブル'%s'を使用します: %dエンティティ.",
                table.c_str(), entities);
        return;
    }
    Contest.RetotalizePending = true;
    const BoxResult answer =
        english ? YesNoBox("The prefix table '%s' is in use: %d entities.\r\n\r\n"
                           "Totalize '%s' again with it?",
                           table.c_str(), entities, ShownLogPath.c_str())
                : YesNoBox("プリフィックステーブル'%s'を使用します: %dエンティティ.\r\n\r\n"
                           "'%s'をこのテーブルで集計しなおしますか ?",
                           table.c_str(), entities, ShownLogPath.c_str());
    if (answer == BoxResult::Yes) {
        const std::string path = Contest.LogPath;
        RunTotalize(path);
    }
}
void TMainWnd::KHAClick() {
    TAboutDlg(this).Execute();
}
void TMainWnd::KHMClick() {
    if (*DownloadPage)
        WebRef.OpenUrl(DownloadPage);
}
void TMainWnd::KHRClick() {
    if (*ReflectorPage)
        WebRef.OpenUrl(ReflectorPage);
}
void TMainWnd::KHWClick() {
    if (*ContestHomePage)
        WebRef.OpenUrl(ContestHomePage);
}

// ---------------------------------------------------------------------------
// The grid and the warnings pane

void TMainWnd::GridDblClick() {
    // The correction goes into the log whose QSOs the grid shows, whatever
    // a later Load log that failed chose.
    if (ShownLogPath.empty() || !WorkLog.IsOpen())
        return;
    const QModelIndex current = Grid->currentIndex();
    const int32_t index = current.isValid() ? current.row() : -1;
    if (index < 0 || index >= WorkLog.GetCount())
        return;

    QSOREC record;
    // An unread record is no QSO: its empty call would match every QSO of
    // the log without one.
    if (!WorkLog.ReadRecord(index, record)) {
        ErrorBox(Language != 0 ? "Could not read '%s'" : "'%s'を読み込めません.",
                 WorkLog.GetPath().c_str());
        return;
    }
    const std::string call(record.call());
    if (call.empty()) {
        ErrorBox("%s",
                 Language != 0
                     ? "This QSO has no call sign: its multiplier cannot be written into the log."
                     : "このQSOにはコールサインがないため, マルチをログに書き込めません.");
        return;
    }
    // A duplicate or invalid QSO is edited as its station: the dialog
    // proposes the multiplier of the station's other QSOs, never the mark.
    const bool marked = record.OPT1().starts_with("*");
    const std::string proposed = marked ? StationMultiplier(call) : std::string(record.OPT1());
    QSOREC edited = record;
    TQSODlgBox dialog(this);
    if (dialog.Execute(edited, proposed) == 1 &&
        (edited.OPT1() != proposed || edited.OPT2() != record.OPT2())) {
        // Into the user's own log, every QSO with this call sign, so that the
        // next run keeps it. The grid and the work log show the correction
        // only once the user's log holds it.
        if (WriteBackMultiplier(ShownLogPath.c_str(), call, edited.OPT1(), edited.OPT2()) !=
            WriteBackResult::Written)
            return;
        Contest.RetotalizePending = true;
        // A marked QSO stays a duplicate or invalid one until the next run.
        if (!marked)
            record.setOPT1(edited.OPT1());
        record.setOPT2(edited.OPT2());
        WorkLog.WriteRecord(index, record);
    }
    Model->Refresh();
}

void TMainWnd::MemoClick() {
    WarningSelected = false;
    QTextDocument* document = Memo->document();
    if (document->isEmpty())
        return;
    int line = Memo->textCursor().blockNumber();
    if (line > document->blockCount() - 1)
        line = document->blockCount() - 1;
    const QString text = document->findBlockByNumber(line).text().left(255);
    if (text.isEmpty() || text[0] < u'0' || text[0] > u'9')
        return;
    // The warning lines begin with the QSO's 1-based place in the work log.
    int64_t n = 0;
    for (qsizetype k = 0; k < text.size() && text[k] >= u'0' && text[k] <= u'9' && n < INT32_MAX;
         ++k)
        n = n * 10 + (text[k].unicode() - u'0');
    const int64_t i = n - 1;
    if (WorkLog.IsOpen() && i >= 0 && i < WorkLog.GetCount()) {
        SelectQso(int32_t(i));
        WarningSelected = true;
    }
}

void TMainWnd::MemoDblClick() {
    if (WarningSelected)
        GridDblClick();
}

bool TMainWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
            GridDblClick();
            return true;
        }
    }
    if (watched == Memo->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            MemoClick();
        else if (event->type() == QEvent::MouseButtonDblClick &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            MemoDblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Closing

void TMainWnd::closeEvent(QCloseEvent* event) {
    // Unsaved edits in a report viewer are asked about first; Cancel keeps
    // the program running.
    if (!QueryViewers()) {
        event->ignore();
        return;
    }
    // The work log is removed with nothing of it written out first; one that
    // is no longer open (a run that stopped) may still have left its file.
    WorkLog.Discard();
    if (!WorkLog.GetPath().empty())
        FileOps().DeleteFile(WorkLog.GetPath().c_str());
    // The program folder was held from the first run on (the grid read the
    // work log); another KORVANT may use it now.
    UnlockProgramFolder();
    SaveSettings();
    for (auto& viewer : Viewers)
        viewer.reset();
    StatsView.reset();
    event->accept();
}
