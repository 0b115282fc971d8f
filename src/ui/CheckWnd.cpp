#include "ui/CheckWnd.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "check/CheckReports.h"
#include "common/MsgBox.h"
#include "settings/Settings.h"
#include "ui/Sjis.h"

using namespace Qt::StringLiterals;

namespace {

QString Caption(const char* en, const char* ja) {
    return QString::fromUtf8(Language ? en : ja);
}

// A log check report or the summary, read-only, in the fixed-pitch font of
// the report viewers.
void ShowText(QWidget* owner, const QString& title, const QString& text) {
    QDialog viewer(owner);
    viewer.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&viewer);
    auto* edit = new QPlainTextEdit(&viewer);
    edit->setObjectName(u"CheckReportText"_s);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setPlainText(text);
    layout->addWidget(edit);
    auto* close = new QPushButton(Caption("Close", "閉じる"), &viewer);
    QObject::connect(close, &QPushButton::clicked, &viewer, &QDialog::accept);
    layout->addWidget(close);
    viewer.resize(760, 560);
    viewer.exec();
}

} // namespace

TCheckWnd::TCheckWnd(QWidget* owner) : QDialog(owner), Checked(new CContestCheck) {
    setObjectName(u"CheckWnd"_s);
    auto* layout = new QVBoxLayout(this);
    Status = new QLabel(this);
    Status->setObjectName(u"Status"_s);
    layout->addWidget(Status);
    Progress = new QProgressBar(this);
    Progress->setObjectName(u"Progress"_s);
    Progress->setRange(0, 1000);
    layout->addWidget(Progress);
    Results = new QTableWidget(this);
    Results->setObjectName(u"Results"_s);
    Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    Results->setSelectionMode(QAbstractItemView::SingleSelection);
    Results->verticalHeader()->hide();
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
    ReportButton->setEnabled(false);
    SummaryButton->setEnabled(false);
    connect(ReportButton, &QPushButton::clicked, this, [this] { ShowReport(Results->currentRow()); });
    connect(SummaryButton, &QPushButton::clicked, this, [this] { ShowReport(-1); });
    connect(Results, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ShowReport(row); });
    // Close stops a check that is still running.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TCheckWnd::Poll);
    ApplyLanguage();
    resize(900, 560);
}

TCheckWnd::~TCheckWnd() {
    Checked->Cancel = true;
    if (Worker.joinable())
        Worker.join();
}

void TCheckWnd::ApplyLanguage() {
    setWindowTitle(Caption("Check entries", "エントリーのチェック"));
    ReportButton->setText(Caption("Log check report...", "ログチェックレポート..."));
    SummaryButton->setText(Caption("Summary...", "集計..."));
    CloseButton->setText(Caption("Close", "閉じる"));
}

void TCheckWnd::Start(const std::string& folder, const std::string& outputFolder) {
    OutputFolder = outputFolder;
    Checked->Options.Language = Language;
    Checked->Options.PeriodStart = SysSet.PeriodStart;
    Checked->Options.PeriodEnd = SysSet.PeriodEnd;
    // The bar fills once while the entries are read, once more while they
    // are checked.
    Checked->Progress = [this](size_t done, size_t total) {
        StepsDone = done;
        StepsTotal = total ? total : 1;
    };
    Status->setText(Caption("Checking the entries in ", "エントリーをチェックしています: ") +
                    FromPath(folder));
    Worker = std::thread([this, folder] {
        Checked->Read({folder}, OutputFolder);
        if (!Checked->Cancel)
            Checked->Run();
        if (!Checked->Cancel)
            WriteOutputs();
        WorkerDone = true;
    });
    Timer->start();
}

void TCheckWnd::WriteOutputs() {
    if (!WriteCheckOutputs(*Checked, OutputFolder, WriteError) && WriteError.empty())
        WriteError = "the outputs could not be written";
}

void TCheckWnd::Poll() {
    const size_t total = StepsTotal, done = StepsDone;
    Progress->setValue(int(1000 * std::min(done, total) / total));
    if (!WorkerDone)
        return;
    Timer->stop();
    Worker.join();
    Progress->setValue(1000);
    Done = true;
    Fill();
    if (!WriteError.empty())
        ErrorBox("%s", WriteError.c_str());
}

void TCheckWnd::Fill() {
    const CContestCheck& check = *Checked;
    size_t qsos = 0;
    for (const CCheckEntry& e : check.Entries)
        qsos += e.Qsos.size();
    Status->setText(QString::number(check.Entries.size()) + Caption(" entries, ", " エントリー, ") +
                    QString::number(qsos) + Caption(" QSOs checked; ", " QSOをチェックしました; ") +
                    QString::number(check.LeftOut.size()) + Caption(" left out. Outputs in ", " 件を除外. 出力先: ") +
                    FromPath(OutputFolder));
    QStringList headings;
    if (Language)
        headings = {u"Class"_s, u"Rank"_s, u"Callsign"_s, u"Continent"_s, u"Claimed QSOs"_s,
                    u"Checked QSOs"_s, u"Claimed score"_s, u"Checked score"_s};
    else
        headings = {u"部門"_s, u"順位"_s, u"コールサイン"_s, u"大陸"_s, u"申告QSO数"_s,
                    u"確認QSO数"_s, u"申告得点"_s, u"確認得点"_s};
    for (int v = 0; v < VerdictCount; ++v)
        headings << QString::fromUtf8(VerdictName(Verdict(v), Language));
    Results->setColumnCount(int(headings.size()));
    Results->setHorizontalHeaderLabels(headings);
    const std::vector<CRankedEntry> ranked = RankEntries(check);
    Results->setRowCount(int(ranked.size()));
    RowEntry.clear();
    for (size_t row = 0; row < ranked.size(); ++row) {
        const CCheckEntry& e = check.Entries[ranked[row].Entry];
        RowEntry.push_back(ranked[row].Entry);
        QStringList cells = {FromSjis(e.Class),
                             QString::number(ranked[row].Rank),
                             FromSjis(e.Call),
                             FromSjis(e.Continent),
                             QString::number(e.Claimed.Qsos[ContestBands]),
                             QString::number(e.Checked.Qsos[ContestBands]),
                             QString::number(e.Claimed.Score()),
                             QString::number(e.Checked.Score())};
        for (int v = 0; v < VerdictCount; ++v)
            cells << QString::number(e.Counts[v]);
        for (int c = 0; c < int(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 1 || c >= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Results->setItem(int(row), c, item);
        }
    }
    Results->resizeColumnsToContents();
    if (!ranked.empty())
        Results->selectRow(0);
    ReportButton->setEnabled(!ranked.empty());
    SummaryButton->setEnabled(true);
}

QString TCheckWnd::ReportText(int row) const {
    if (!Done)
        return QString();
    if (row < 0)
        return FromUtf8(CheckSummary(*Checked));
    if (size_t(row) >= RowEntry.size())
        return QString();
    return FromUtf8(LogCheckReport(*Checked, RowEntry[size_t(row)]));
}

void TCheckWnd::ShowReport(int row) {
    if (!Done || (row >= 0 && size_t(row) >= RowEntry.size()))
        return;
    const QString title = row < 0 ? Caption("Log check summary", "ログチェック集計")
                                  : FromSjis(Checked->Entries[RowEntry[size_t(row)]].Call) +
                                        Caption(": log check report", ": ログチェックレポート");
    ShowText(this, title, ReportText(row));
}

void CheckEntries(QWidget* owner, const std::function<QString()>& chooseFolder) {
    const QString chosen = chooseFolder();
    if (chosen.isEmpty())
        return;
    std::string folder = ToPath(chosen);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    TCheckWnd window(owner);
    window.Start(folder, folder + "-check");
    window.exec();
}
