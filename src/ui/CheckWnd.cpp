// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CheckWnd.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <regex>

#include "check/CheckReports.h"
#include "common/MsgBox.h"
#include "settings/Settings.h"
#include "ui/PrefixUpdate.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"
#include "ui/TextEdit.h"

using namespace Qt::StringLiterals;

namespace {

// Takes a folder of contest entries through a check, from the choice of folder and rules to a
// sortable table of results and the report viewers. CheckEntries asks for the folder and the
// rules, then opens a TCheckWnd, whose Start launches one worker thread that reads, matches and
// writes. The worker reports through Doing, StepsDone, StepsTotal and finally WorkerDone, which a
// timer polls on the window's own thread. The window leaves the results in Checked alone until the
// worker has been joined; Done then opens the way to the reports. Choices are remembered in
// file-level variables for the session.
QString Caption(const char* en, const char* ja) {
    return QString::fromUtf8(Language ? en : ja);
}

// The pixel heights of the window's font (as the main window's) and of the
// viewer's fixed-pitch font (as the report viewers').
constexpr int WindowFontHeight = 15;
constexpr int ViewerFontHeight = 17;

// The folder chosen last in this session, where the next choice starts.
QString LastEntriesFolder;
// The rules chosen last in this session, and the entries they were chosen
// for with the output folder chosen then.
CCheckOptions LastRules;
std::string LastRulesEntries, LastOutputFolder;

// The screen area a window of owner's opens in.
QRect ScreenArea(const QWidget* window) {
    // A missing owner, or one without a screen, falls back to the primary screen, and no screen at
    // all to a fixed rectangle, so callers can always compute a position.
    const QScreen* screen =
        window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1600, 900);
}

// The client rectangle of a window of the given client size, each side cut
// to what the area leaves beside the frame, centred in the area.
QRect CentredInArea(QSize client, const QMargins& frame, const QRect& area) {
    // Works on the client area, while the frame has to fit too. A 900 x 600 client with frame
    // margins of 8 left, right and below and 31 above, in a 1920 x 1040 area at (0, 0), leaves 502
    // beside and 200 above the whole window, so the client starts at (510, 231). Adding the area's
    // own corner makes it right on a second screen.
    client = client.boundedTo(QSize(area.width() - frame.left() - frame.right(),
                                    area.height() - frame.top() - frame.bottom()));
    const int left = (area.width() - client.width() - frame.left() - frame.right()) / 2;
    const int top = (area.height() - client.height() - frame.top() - frame.bottom()) / 2;
    return QRect(area.topLeft() + QPoint(left + frame.left(), top + frame.top()), client);
}

// A log check report or the summary, read-only, in the fixed-pitch font of
// the report viewers, as wide as its longest line and as high as the screen
// lets it be; the keyboard scrolls and selects in it at once.
void ShowText(QWidget* owner, const QString& title, const QString& text) {
    QDialog viewer(owner);
    viewer.setObjectName(u"CheckReportViewer"_s);
    viewer.setWindowTitle(title);
    viewer.setFont(WithCellHeight(ProportionalFont(Language, WindowFontHeight), WindowFontHeight));
    auto* layout = new QVBoxLayout(&viewer);
    auto* edit = new QPlainTextEdit(&viewer);
    edit->setObjectName(u"CheckReportText"_s);
    edit->setReadOnly(true);
    // Has to follow setReadOnly, which resets these flags to selection by mouse alone; the
    // keyboard flag gives the text a cursor to move and select with.
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(FixedPitchFont(Language, ViewerFontHeight));
    edit->setPlainText(text);
    layout->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(Caption("&Close", "閉じる(&C)"), &viewer);
    close->setObjectName(u"CloseButton"_s);
    // Enter clicks an auto-default button of a dialog, so without this Enter pressed in the text
    // would close the viewer.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, &viewer, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // With wrapping off each line of the text is one block, so the widest block is the width the
    // text needs.
    const QFontMetricsF metrics(edit->font());
    qreal widest = 0;
    for (QTextBlock block = edit->document()->firstBlock(); block.isValid(); block = block.next())
        widest = std::max(widest, metrics.horizontalAdvance(block.text()));
    const QMargins around = layout->contentsMargins();
    // Everything that takes width beside the text is added: document margins, frame, scroll bar,
    // layout margins and one spare character. Leaving one out would bring up a horizontal scroll
    // bar for the longest line.
    const int width = int(std::ceil(widest)) +
                      int(std::ceil(2 * edit->document()->documentMargin())) +
                      2 * edit->frameWidth() + edit->verticalScrollBar()->sizeHint().width() +
                      metrics.averageCharWidth() + around.left() + around.right();
    const QRect area = ScreenArea(owner);
    // At least 640 x 560, otherwise three quarters of the screen's height: 780 for an area 1040
    // high. CentredInArea cuts the size if the screen is smaller than that.
    const QSize wanted(std::max(width, 640), std::max(560, area.height() * 3 / 4));
    viewer.setGeometry(CentredInArea(wanted, FrameMarginsFor(&viewer, owner), area));
    edit->setFocus();
    viewer.exec();
}

// An item of the results table that sorts by a number (or by the order the
// table was filled in) rather than by its text.
class TSortItem : public QTableWidgetItem {
  public:
    TSortItem(const QString& text, qlonglong key) : QTableWidgetItem(text) {
        setData(SortKey, key);
    }
    // Compared as text, "10" would come before "9". Both items need a key for the numeric
    // comparison; a pair where one has none is compared by its text.
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(SortKey), theirs = other.data(SortKey);
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return QTableWidgetItem::operator<(other);
    }
    // One past Qt::UserRole, because Fill keeps the entry's index under Qt::UserRole in the first
    // column, and the two must not overwrite each other.
    static constexpr int SortKey = Qt::UserRole + 1;
};

// The column headings: the first eight of results.txt, then the checked
// points and multipliers and the count of each verdict. A heading of two
// words or more is written on two lines, so that the columns of numbers stay
// narrow enough for the whole table to fit a screen.
QStringList Headings() {
    // The order here is the order in which Fill writes the cells, and the length of the list sets
    // the column count, so a heading added or moved needs the same change in Fill.
    QStringList headings;
    if (Language)
        headings = {u"Class"_s,        u"Rank"_s,         u"Callsign"_s,      u"Continent"_s,
                    u"Claimed QSOs"_s, u"Checked QSOs"_s, u"Claimed score"_s, u"Checked score"_s,
                    u"Points"_s,       u"Multipliers"_s};
    else
        headings = {u"部門"_s,      u"順位"_s,     u"コールサイン"_s, u"大陸"_s, u"申告QSO数"_s,
                    u"確認QSO数"_s, u"申告得点"_s, u"確認得点"_s,     u"得点"_s, u"マルチ"_s};
    for (int v = 0; v < VerdictCount; ++v)
        headings << QString::fromUtf8(VerdictName(Verdict(v), Language));
    for (QString& heading : headings) {
        // The space nearest the middle becomes the line break.
        int best = -1;
        // Twice the index is compared with the length, which avoids halving an odd length. In
        // "Claimed QSOs" the space at 7 of 12 characters is 2 away from the middle on this scale.
        // Of two equally near spaces the first is kept; a heading without a space leaves best at
        // -1 and stays on one line.
        for (int i = 0; i < heading.size(); ++i)
            if (heading[i] == u' ' && (best < 0 || std::abs(2 * i - int(heading.size())) <
                                                       std::abs(2 * best - int(heading.size()))))
                best = i;
        if (best > 0)
            heading[best] = u'\n';
    }
    return headings;
}
// From this column on the cells hold numbers: Fill counts upward from here and aligns them right.
// The rank is a number as well but stands among the text columns, so it is named separately.
constexpr int FirstNumberColumn = 4;
constexpr int RankColumn = 1;

} // namespace

// Builds the controls without their texts, which ApplyLanguage adds, and leaves the report buttons
// disabled until Fill has results to show. The timer is only prepared here; Start sets it going.
TCheckWnd::TCheckWnd(QWidget* owner) : QDialog(owner), Checked(new CContestCheck) {
    setObjectName(u"CheckWnd"_s);
    auto* layout = new QVBoxLayout(this);
    Status = new QLabel(this);
    Status->setObjectName(u"Status"_s);
    Status->setWordWrap(true);
    layout->addWidget(Status);
    Progress = new QProgressBar(this);
    Progress->setObjectName(u"Progress"_s);
    // Thousandths of the whole check; Poll's stage limits are given on the same scale.
    Progress->setRange(0, 1000);
    Progress->setValue(0);
    layout->addWidget(Progress);
    Results = new QTableWidget(this);
    Results->setObjectName(u"Results"_s);
    Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    Results->setSelectionMode(QAbstractItemView::SingleSelection);
    Results->verticalHeader()->hide();
    Results->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Results->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Headings stay in their font when a row is selected: a bold one would
    // no longer fit the width its column was given.
    Results->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(Results, 1);
    auto* buttons = new QHBoxLayout;
    ReportButton = new QPushButton(this);
    ReportButton->setObjectName(u"ReportButton"_s);
    SummaryButton = new QPushButton(this);
    SummaryButton->setObjectName(u"SummaryButton"_s);
    CloseButton = new QPushButton(this);
    CloseButton->setObjectName(u"CloseButton"_s);
    buttons->addWidget(ReportButton);
    buttons->addWidget(SummaryButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    // Enter on a row of the table opens its report, as a double-click does.
    ReportButton->setDefault(true);
    ReportButton->setEnabled(false);
    SummaryButton->setEnabled(false);
    connect(ReportButton, &QPushButton::clicked, this,
            [this] { ShowReport(Results->currentRow()); });
    // A negative row stands for the summary in ShowReport and ReportText.
    connect(SummaryButton, &QPushButton::clicked, this, [this] { ShowReport(-1); });
    connect(Results, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ShowReport(row); });
    // The column sorted by shows its heading beside the sort mark.
    connect(Results->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder) {
                // Fill sets the sort mark while sorting is off and does the sizing itself, so that
                // change is passed over here.
                if (!Results->isSortingEnabled())
                    return;
                // The column that loses the mark shrinks back to its contents, and the one that
                // gains it is measured again with the mark. The window may then need more width.
                const int before = SortedColumn;
                SortedColumn = section;
                if (before >= 0 && before != section)
                    Results->resizeColumnToContents(before);
                if (section >= 0)
                    Results->resizeColumnToContents(section);
                FitToTable();
            });
    // Close stops a check that is still running.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TCheckWnd::Poll);
    // The texts and the font come before the sizing, because FitToTable adds up column widths
    // measured from them.
    ApplyLanguage();
    resize(900, 600);
    FitToTable();
}

TCheckWnd::~TCheckWnd() {
    // The worker uses this object's members, so it has to end before they are destroyed, and
    // destroying a std::thread that is still joinable would end the program. Cancel is set first
    // to shorten the wait. The thread is not joinable if Start was never called or Poll has
    // already joined it.
    Checked->Cancel = true;
    if (Worker.joinable())
        Worker.join();
}

void TCheckWnd::ApplyLanguage() {
    // The window font of the language, as the statistics window has it.
    setFont(WithCellHeight(ProportionalFont(Language, WindowFontHeight), WindowFontHeight));
    // The table inherits the font just set on the window, so its metrics are right only from here
    // on. Row heights are fixed, with 6 pixels added to the height of the text.
    Results->verticalHeader()->setDefaultSectionSize(Results->fontMetrics().height() + 6);
    setWindowTitle(Caption("Check entries", "エントリーのチェック"));
    ReportButton->setText(Caption("Log check &report...", "ログチェックレポート(&R)..."));
    SummaryButton->setText(Caption("&Summary...", "集計(&S)..."));
    CloseButton->setText(Caption("&Close", "閉じる(&C)"));
    const QStringList headings = Headings();
    // The columns must exist before they are labelled and measured.
    Results->setColumnCount(int(headings.size()));
    Results->setHorizontalHeaderLabels(headings);
    Results->resizeColumnsToContents();
}

// Widens the window until the columns fit without horizontal scrolling, and never makes it
// narrower. Called whenever column widths have changed: at construction, after Fill and after a
// change of the sorted column.
void TCheckWnd::FitToTable() {
    int columns = 0;
    for (int c = 0; c < Results->columnCount(); ++c)
        columns += Results->columnWidth(c);
    const QMargins around = layout()->contentsMargins();
    const int wanted = columns + 2 * Results->frameWidth() +
                       Results->verticalScrollBar()->sizeHint().width() + around.left() +
                       around.right();
    if (wanted <= width())
        return;
    const QRect area = ScreenArea(parentWidget() ? parentWidget() : this);
    const QMargins frame = FrameMarginsFor(this, parentWidget());
    // Before the window is shown there is no position of the user's to respect, so it is simply
    // centred on the screen of its owner.
    if (!isVisible()) {
        setGeometry(CentredInArea(QSize(wanted, height()), frame, area));
        return;
    }
    // Wider about its middle, within the screen.
    QRect inner = geometry();
    const int w = std::min(wanted, area.width() - frame.left() - frame.right());
    // The centre is read before setLeft moves it. A window at 510 that is 900 wide has its centre
    // at 959; widened to 1200 it starts at 359.
    inner.setLeft(inner.center().x() - w / 2);
    inner.setWidth(w);
    // Keeps both frame edges on the screen. With an area from 0 to 1919, frame sides of 8 and a
    // width of 1200, left may run from 8 to 712. The width was capped above, so the lower limit
    // cannot pass the upper one, as std::clamp requires.
    const int left =
        std::clamp(inner.left(), area.left() + frame.left(), area.right() - frame.right() - w + 1);
    inner.moveLeft(left);
    setGeometry(inner);
}

// Stores all the worker needs before the thread exists, since both threads use these members
// afterwards. Meant for one call per window: assigning to Worker while it still holds a running
// thread would end the program.
void TCheckWnd::Start(const std::string& folder, const std::string& outputFolder,
                      const CCheckOptions& rules) {
    Folder = folder;
    OutputFolder = outputFolder;
    Checked->Options = rules;
    // The language and the contest period come from the program's settings at this moment and
    // replace whatever the rules carried.
    Checked->Options.Language = Language;
    Checked->Options.PeriodStart = SysSet.PeriodStart;
    Checked->Options.PeriodEnd = SysSet.PeriodEnd;
    // A total of 0 is stored as 1, because Poll divides by it.
    Checked->Progress = [this](size_t done, size_t total) {
        StepsDone = done;
        StepsTotal = total ? total : 1;
    };
    Status->setText(Caption("Reading the entries in ", "エントリーを読み込んでいます: ") +
                    FromPath(folder));
    // From here on Checked, OutputsWritten and WriteError belong to the worker until WorkerDone is
    // set. It must not touch a widget; Qt allows that only on the window's thread.
    Worker = std::thread([this, folder] {
        Checked->Read({folder}, OutputFolder);
        // The count is cleared before the stage changes. In the other order a poll in between
        // could take the full count of reading for that of checking and show 950 instead of 600.
        StepsDone = 0;
        Doing = Checking;
        if (!Checked->Cancel && !Checked->Entries.empty())
            Checked->Run();
        StepsDone = 0;
        Doing = Writing;
        // Nothing is written for a folder that held no entry at all.
        if (!Checked->Cancel && !Checked->Entries.empty()) {
            OutputsWritten = WriteCheckOutputs(*Checked, OutputFolder, WriteError);
            // Gives a failure without a reason a text, since Poll shows a message only when
            // WriteError is not empty. CheckWriteErrorText recognises this exact sentence, so the
            // two must be changed together.
            if (!OutputsWritten && WriteError.empty())
                WriteError = "the outputs could not be written";
        }
        // Must stay the last step: once Poll sees it, it joins the thread and reads the results.
        WorkerDone = true;
    });
    Timer->start();
}

void TCheckWnd::Poll() {
    // One bar for the whole check: reading takes the most of the time,
    // then matching and scoring, then the outputs.
    static constexpr int From[] = {0, 600, 950}, To[] = {600, 950, 1000};
    // Doing is read once, so the bar and the status text below speak of the same stage even if the
    // worker moves on meanwhile. It also indexes the two arrays, so the stages must be numbered
    // from 0 in the order of the limits.
    const int doing = Doing;
    // The worker sets the count and the total one after the other, so a poll can catch a count
    // above the total; the cut keeps the bar within its stage. With 50 of 200 steps in the second
    // stage the bar stands at 600 + 350 / 4, cut to 687.
    const size_t total = StepsTotal, done = std::min<size_t>(StepsDone, total);
    Progress->setValue(From[doing] +
                       int(double(To[doing] - From[doing]) * double(done) / double(total)));
    if (doing == Checking)
        Status->setText(Caption("Checking the entries in ", "エントリーを照合しています: ") +
                        FromPath(Folder));
    else if (doing == Writing)
        Status->setText(Caption("Writing the outputs into ", "結果を書き込んでいます: ") +
                        FromPath(OutputFolder));
    if (!WorkerDone)
        return;
    // Stopped before anything else, because another tick would come back here and join a thread
    // that has already been joined.
    Timer->stop();
    Worker.join();
    Progress->setValue(1000);
    // Opens ShowReport and ReportText, which do nothing useful before this.
    Done = true;
    Fill();
    if (Checked->Entries.empty()) {
        const std::string folder = Folder;
        if (Language)
            ErrorBox("No entry in '%s' could be checked: nothing was written.\r\n"
                     "Summary... names every file and why it was left out.",
                     folder.c_str());
        else
            ErrorBox("'%s'にはチェックできるエントリーがありません: 何も書き込んでいません.\r\n"
                     "除外したファイルとその理由は「集計」にあります.",
                     folder.c_str());
    } else if (!WriteError.empty()) {
        // The text is passed as an argument, not as the format, because a path in it may contain a
        // percent sign.
        ErrorBox("%s", CheckWriteErrorText(WriteError).c_str());
    }
}

// Runs once the worker has been joined, so it reads Checked freely. It writes the status line,
// then one table row for each ranked entry, and finally turns on sorting and the buttons.
void TCheckWnd::Fill() {
    const CContestCheck& check = *Checked;
    size_t qsos = 0;
    for (const CCheckEntry& e : check.Entries)
        qsos += e.Qsos.size();
    const QString entries = QString::number(check.Entries.size()), checked = QString::number(qsos),
                  left = QString::number(check.LeftOut.size());
    QString status =
        Language ? u"%1 entries (%2 QSOs) checked; %3 left out"_s.arg(entries, checked, left)
                 : u"%1 エントリー (%2 QSO) をチェックしました. 除外 %3 件"_s.arg(entries, checked,
                                                                                  left);
    if (!check.LeftOut.empty())
        status += Caption(" (see Summary)", " (集計を参照)");
    // Separates three endings: outputs written, entries checked but not written, and no entry at
    // all, where writing was not even tried.
    if (OutputsWritten)
        status += Caption(". Outputs in ", ". 出力先: ") + FromPath(OutputFolder);
    else if (!check.Entries.empty())
        status += Caption(". The outputs could not be written.", ". 結果を書き込めませんでした.");
    else
        status += Caption(". Nothing was written.", ". 何も書き込んでいません.");
    Status->setText(status);

    const std::vector<CRankedEntry> ranked = RankEntries(check);
    // With sorting on, setting a cell in the sorted column could move its row at once, and the
    // remaining cells of that entry would land in another row.
    Results->setSortingEnabled(false);
    Results->clearContents();
    Results->setRowCount(int(ranked.size()));
    for (size_t row = 0; row < ranked.size(); ++row) {
        const CCheckEntry& e = check.Entries[ranked[row].Entry];
        // In the order of the headings from FirstNumberColumn on, columns 4 to 9; the verdict
        // counts follow from column 10.
        const uint32_t numbers[] = {e.Claimed.Qsos[ContestBands],
                                    e.Checked.Qsos[ContestBands],
                                    e.Claimed.Score(),
                                    e.Checked.Score(),
                                    e.Checked.Points[ContestBands],
                                    e.Checked.Multis[ContestBands]};
        // The class column sorts in the order the table is filled: by class, then rank.
        auto* classItem = new TSortItem(FromSjis(e.Class), qlonglong(row));
        // Rows move when the table is sorted, so each one carries its entry's index in
        // Checked->Entries. EntryOfRow reads it back from this column.
        classItem->setData(Qt::UserRole, qulonglong(ranked[row].Entry));
        Results->setItem(int(row), 0, classItem);
        Results->setItem(int(row), RankColumn,
                         new TSortItem(QString::number(ranked[row].Rank), ranked[row].Rank));
        Results->setItem(int(row), 2, new QTableWidgetItem(FromSjis(e.Call)));
        Results->setItem(int(row), 3, new QTableWidgetItem(FromSjis(e.Continent)));
        int column = FirstNumberColumn;
        for (uint32_t n : numbers)
            Results->setItem(int(row), column++, new TSortItem(QString::number(n), n));
        for (int v = 0; v < VerdictCount; ++v)
            Results->setItem(int(row), column++,
                             new TSortItem(QString::number(e.Counts[v]), e.Counts[v]));
        // Runs after the whole row is filled, because item() returns null for a cell that was
        // never set.
        for (int c = 0; c < Results->columnCount(); ++c)
            if (c == RankColumn || c >= FirstNumberColumn)
                Results->item(int(row), c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Results->resizeColumnsToContents();
    // A click on a heading sorts by its column; the table starts in the
    // order of the results.
    Results->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // Set by hand, because the handler of the sort mark returns early while sorting is off.
    SortedColumn = 0;
    // Sorts at once by the marked column. Its keys are the row numbers, so the order just filled
    // in stays as it is.
    Results->setSortingEnabled(true);
    // The first column was measured before it carried the sort mark and may need more room now.
    Results->resizeColumnToContents(0);
    FitToTable();
    // With a row selected and the focus in the table, Enter opens a report straight away.
    if (!ranked.empty()) {
        Results->selectRow(0);
        Results->setFocus();
    }
    ReportButton->setEnabled(!ranked.empty());
    // Enabled even without entries, since the summary then tells why each file was left out.
    SummaryButton->setEnabled(true);
}

// Gives size_t(-1) for a negative row or one without an item. That is larger than any valid index,
// so a caller's test against the number of entries turns it away.
size_t TCheckWnd::EntryOfRow(int row) const {
    const QTableWidgetItem* item = row >= 0 ? Results->item(row, 0) : nullptr;
    return item ? size_t(item->data(Qt::UserRole).toULongLong()) : size_t(-1);
}

QString TCheckWnd::ReportText(int row) const {
    // Until then the worker may still be changing Checked, so the caller gets an empty text.
    if (!Done)
        return QString();
    if (row < 0)
        return FromUtf8(CheckSummary(*Checked));
    const size_t entry = EntryOfRow(row);
    if (entry >= Checked->Entries.size())
        return QString();
    return FromUtf8(LogCheckReport(*Checked, entry));
}

void TCheckWnd::ShowReport(int row) {
    if (!Done)
        return;
    const size_t entry = EntryOfRow(row);
    // For the summary entry is size_t(-1) as well, so the range is tested only for a real row. The
    // title below uses the index only in that same case.
    if (row >= 0 && entry >= Checked->Entries.size())
        return;
    const QString title = row < 0 ? Caption("Log check summary", "ログチェック集計")
                                  : FromSjis(Checked->Entries[entry].Call) +
                                        Caption(": log check report", ": ログチェックレポート");
    ShowText(this, title, ReportText(row));
}

QString ChooseEntriesFolder(QWidget* owner, const QString& start) {
    QFileDialog dialog(owner);
    dialog.setWindowTitle(Caption("Folder of the entries", "エントリーのフォルダの選択"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    ShowDatesInLanguage(dialog);
    // The next check most likely wants a folder beside the last one.
    QString folder = start;
    // Starts in the parent of the last choice: after "/logs/cw" the dialog opens in "/logs", where
    // its neighbours are listed. The start given by the caller counts only for the first choice of
    // the session.
    if (!LastEntriesFolder.isEmpty())
        folder = QFileInfo(LastEntriesFolder).absolutePath();
    // A folder that has gone since, or an empty start, gives way to the home folder.
    dialog.setDirectory(folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder);
    // Leaving the dialog without a choice returns an empty string and keeps the remembered folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    LastEntriesFolder = dialog.selectedFiles().constFirst();
    return LastEntriesFolder;
}

// Shows the given rules for editing in a grid of four columns: caption, field, and two for notes
// and the browse button. The rules are also kept in Started, from which Rules() begins.
TCheckRulesDlg::TCheckRulesDlg(QWidget* owner, const CCheckOptions& rules,
                               const std::string& outputFolder)
    : QDialog(owner), Started(rules) {
    setObjectName(u"CheckRulesDlg"_s);
    setWindowTitle(Caption("Rules of the check", "チェックの規則"));
    setFont(WithCellHeight(ProportionalFont(Language, WindowFontHeight), WindowFontHeight));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Both helpers take row by reference and place their label in the row current at the call, so
    // they must be called before row moves on.
    auto caption = [&](const char* en, const char* ja, QWidget* buddy) {
        auto* label = new QLabel(Caption(en, ja), this);
        label->setBuddy(buddy);
        grid->addWidget(label, row, 0);
        return label;
    };
    auto note = [&](const char* en, const char* ja) {
        auto* label = new QLabel(Caption(en, ja), this);
        grid->addWidget(label, row, 2, 1, 2);
    };

    WindowEdit = new QSpinBox(this);
    WindowEdit->setObjectName(u"WindowEdit"_s);
    // The range comes before the value: a new spin box ends at 99 and would cut a larger value
    // silently.
    WindowEdit->setRange(0, MaxCheckWindow);
    WindowEdit->setSuffix(Caption(" min", " 分"));
    WindowEdit->setValue(rules.Window);
    caption("Time &window:", "時刻の許容幅(&W):", WindowEdit);
    grid->addWidget(WindowEdit, row, 1);
    note("either side, once the clock offsets are allowed for", "前後とも (時計のずれの補正後)");
    ++row;

    PenaltyEdit = new QSpinBox(this);
    PenaltyEdit->setObjectName(u"PenaltyEdit"_s);
    PenaltyEdit->setRange(0, int(MaxCheckPenalty));
    PenaltyEdit->setSuffix(Caption(" QSO(s)", " QSO分"));
    PenaltyEdit->setValue(int(rules.Penalty));
    caption("&Penalty:", "減点(&P):", PenaltyEdit);
    grid->addWidget(PenaltyEdit, row, 1);
    note("points off for each not-in-log and busted call",
         "相手ログになし・コールサイン誤り1件ごと");
    ++row;

    // The two choices in a row of their own, one group.
    auto* uniques = new QWidget(this);
    auto* uniquesRow = new QHBoxLayout(uniques);
    uniquesRow->setContentsMargins(0, 0, 0, 0);
    // Radio buttons exclude each other among the children of one parent, so both need uniques as
    // their parent rather than the dialog.
    KeepUniques = new QRadioButton(Caption("&Kept", "採用(&K)"), uniques);
    KeepUniques->setObjectName(u"KeepUniques"_s);
    RemoveUniques =
        new QRadioButton(Caption("Re&moved (they score nothing)", "削除(&M) (得点なし)"), uniques);
    RemoveUniques->setObjectName(u"RemoveUniques"_s);
    uniquesRow->addWidget(KeepUniques);
    uniquesRow->addWidget(RemoveUniques);
    uniquesRow->addStretch(1);
    (rules.RemoveUniques ? RemoveUniques : KeepUniques)->setChecked(true);
    caption("Unique QSOs:", "ユニークQSO:", nullptr);
    grid->addWidget(uniques, row, 1, 1, 3);
    ++row;

    CheckRst = new QCheckBox(
        Caption("Compare the &RST as well as the exchange", "ナンバーに加えてRSTも照合する(&R)"),
        this);
    CheckRst->setObjectName(u"CheckRst"_s);
    CheckRst->setChecked(rules.CheckRst);
    grid->addWidget(CheckRst, row++, 0, 1, 4);
    CallFromName = new QCheckBox(Caption("An ADIF file without a station callsign takes the "
                                         "call from its &file name",
                                         "局のコールサインのないADIFファイルはファイル名を"
                                         "コールサインにする(&F)"),
                                 this);
    CallFromName->setObjectName(u"CallFromName"_s);
    CallFromName->setChecked(rules.CallFromName);
    grid->addWidget(CallFromName, row++, 0, 1, 4);

    // The period is File: Setup's; shown, so that the rules are seen whole.
    caption("Contest period:", "コンテスト期間:", nullptr);
    // Only when both ends are missing does it say that no period is set; with one end given, both
    // go through FormatPeriodTime.
    const QString period = SysSet.PeriodStart == NoPeriodTime && SysSet.PeriodEnd == NoPeriodTime
                               ? Caption("not set", "指定なし")
                               : QString::fromLatin1(FormatPeriodTime(SysSet.PeriodStart) + " - " +
                                                     FormatPeriodTime(SysSet.PeriodEnd) + " UTC");
    auto* periodText =
        new QLabel(period + Caption(" (File: Setup)", " (ファイル - セットアップ)"), this);
    periodText->setObjectName(u"Period"_s);
    grid->addWidget(periodText, row++, 1, 1, 3);

    OutputEdit = new QLineEdit(FromPath(outputFolder), this);
    OutputEdit->setObjectName(u"OutputFolder"_s);
    OutputEdit->setMinimumWidth(OutputEdit->fontMetrics().averageCharWidth() * 48);
    caption("&Output folder:", "出力先フォルダ(&O):", OutputEdit);
    grid->addWidget(OutputEdit, row, 1, 1, 2);
    auto* browse = new QPushButton(Caption("&Browse...", "参照(&B)..."), this);
    browse->setObjectName(u"BrowseButton"_s);
    // Keeps Enter for OK; an auto-default button would take it over while it has the focus.
    browse->setAutoDefault(false);
    grid->addWidget(browse, row++, 3);
    grid->addWidget(new QLabel(Caption("A file there that a check did not write is never "
                                       "replaced: the check then writes nothing.",
                                       "チェックが書いたのではないファイルがあれば, 置き換えずに"
                                       "何も書き込みません."),
                               this),
                    row++, 1, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(Caption("Cancel", "キャンセル"), this);
    cancel->setObjectName(u"CancelButton"_s);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 4);
    // Spare width goes to the notes, so the fields keep their size when the dialog is widened.
    grid->setColumnStretch(2, 1);

    connect(browse, &QPushButton::clicked, this, &TCheckRulesDlg::Browse);
    connect(ok, &QPushButton::clicked, this, &TCheckRulesDlg::OKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    WindowEdit->setFocus();
}

CCheckOptions TCheckRulesDlg::Rules() const {
    // Begins with the rules the dialog was opened with, so options that have no control here pass
    // through unchanged.
    CCheckOptions rules = Started;
    rules.Window = int32_t(WindowEdit->value());
    rules.Penalty = uint32_t(PenaltyEdit->value());
    rules.RemoveUniques = RemoveUniques->isChecked();
    rules.CheckRst = CheckRst->isChecked();
    rules.CallFromName = CallFromName->isChecked();
    return rules;
}

std::string TCheckRulesDlg::OutputFolder() const {
    // Spaces around the text are dropped and the path is tidied: "/logs/cw/../out/" becomes
    // "/logs/out". Empty text stays empty, which OKClick refuses.
    const QString text = OutputEdit->text().trimmed();
    return text.isEmpty() ? std::string() : ToPath(QDir::cleanPath(text));
}

void TCheckRulesDlg::Browse() {
    QFileDialog dialog(this);
    dialog.setWindowTitle(Caption("Output folder", "出力先フォルダの選択"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    ShowDatesInLanguage(dialog);
    // The folder given, or the nearest folder above it that is there (the
    // outputs' folder is made by the check).
    QString start = FromPath(OutputFolder());
    // Climbs one level at a time: if "/logs/cw-check" is not there yet, the dialog opens in
    // "/logs". The parent of a root is the root itself, so that case clears start to end the loop,
    // and the home folder is used.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString above = QFileInfo(start).absolutePath();
        start = above == start ? QString() : above;
    }
    dialog.setDirectory(start.isEmpty() ? QDir::homePath() : start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OutputEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void TCheckRulesDlg::OKClick() {
    // A folder named without its whole path would land wherever the program
    // happens to run from.
    const std::string folder = OutputFolder();
    // Returning without accept() keeps the dialog open, with the text selected so that typing
    // replaces it.
    if (folder.empty() || !QDir::isAbsolutePath(FromPath(folder))) {
        WarningBox("%s", Language ? "Give the output folder with its whole path, or choose it "
                                    "with Browse...."
                                  : "出力先フォルダはフルパスで入力するか, 「参照...」で選んで"
                                    "ください.");
        OutputEdit->setFocus();
        OutputEdit->selectAll();
        return;
    }
    // Takes in a number still being typed, so that value() in Rules() gives what the field shows.
    WindowEdit->interpretText();
    PenaltyEdit->interpretText();
    accept();
}

// Returns false and leaves rules and outputFolder untouched when the dialog is cancelled; the
// remembered choices do not change then either.
bool AskCheckRules(QWidget* owner, const std::string& folder, CCheckOptions& rules,
                   std::string& outputFolder) {
    // The last output folder is proposed only for the same entries again, so that another folder's
    // outputs do not end up in it. Otherwise the proposal lies beside the entries: "/logs/cw"
    // gives "/logs/cw-check". The last rules are offered for any folder.
    const std::string proposed = folder == LastRulesEntries && !LastOutputFolder.empty()
                                     ? LastOutputFolder
                                     : folder + "-check";
    TCheckRulesDlg dialog(owner, LastRules, proposed);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rules = dialog.Rules();
    outputFolder = dialog.OutputFolder();
    LastRules = rules;
    LastRulesEntries = folder;
    LastOutputFolder = outputFolder;
    return true;
}

// Runs the whole sequence and returns when the results window is closed. An empty folder or
// cancelled rules end it before anything is read.
void CheckEntries(QWidget* owner, const std::function<QString()>& chooseFolder) {
    const QString chosen = chooseFolder();
    if (chosen.isEmpty())
        return;
    std::string folder = ToPath(chosen);
    // AskCheckRules appends "-check" to this path and compares it with the last one; a slash left
    // at the end would give "/logs/cw/-check", inside the entries' folder. A lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    CCheckOptions rules;
    std::string outputFolder;
    if (!AskCheckRules(owner, folder, rules, outputFolder))
        return;
    TCheckWnd window(owner);
    // The worker starts at once, but Poll first runs when exec() handles events, so even a very
    // short check finishes with the window's event loop running.
    window.Start(folder, outputFolder, rules);
    window.exec();
}

// Recognises the check's English messages by their wording and rewrites them for the window. The
// patterns must follow the wording of those messages: one that no longer matches is shown
// unchanged, in English.
std::string CheckWriteErrorText(const std::string& error) {
    std::smatch m;
    // Each pattern must match the whole message. From "cannot write '/logs/a.txt': Permission
    // denied" the first group takes the path and the second the system's reason. The patterns are
    // static, so they are built only once.
    static const std::regex made("cannot make the folder '(.*)': (.*)"),
        notFolder("'(.*)' is not a folder"), notOurs("'(.*)' is not a file the check wrote"),
        inTheWay("'(.*)' is there already and was not written by korvant-check:.*"),
        cannotWrite("cannot write '(.*)': (.*)");
    // The check's own advice names its command line's --out; the window's
    // output folder is the one in the rules of the check, whether it was
    // proposed or chosen.
    if (std::regex_match(error, m, inTheWay))
        return Language ? "'" + m[1].str() +
                              "' is there already and was not written by a check: nothing was "
                              "written.\r\nMove it out of the folder, or check again with "
                              "another output folder."
                        : "'" + m[1].str() +
                              "'は既にあり, チェックが書いたファイルではありません: 何も書き込んで"
                              "いません.\r\nそのファイルを移すか, 別の出力先フォルダを選んで"
                              "チェックし直してください.";
    // Comes after the first pattern, which is reworded in both languages; the remaining messages
    // already read well in English.
    if (Language)
        return error;
    // The reason in the second group comes from the system in English, so it is translated
    // separately from the sentence around it.
    if (std::regex_match(error, m, made))
        return "フォルダ'" + m[1].str() + "'を作れません: " + JapaneseSystemError(m[2].str());
    if (std::regex_match(error, m, notFolder))
        return "'" + m[1].str() + "'はフォルダではありません";
    if (std::regex_match(error, m, notOurs))
        return "'" + m[1].str() + "'はチェックが書いたファイルではありません";
    if (std::regex_match(error, m, cannotWrite))
        return "'" + m[1].str() + "'に書き込めません: " + JapaneseSystemError(m[2].str());
    // The substitute text that Start's worker sets when a failed write gives no reason.
    if (error == "the outputs could not be written")
        return "結果を書き込めませんでした";
    return error;
}
