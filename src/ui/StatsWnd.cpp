// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatsWnd.h"

#include <QBuffer>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTableWidget>
#include <QToolTip>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "common/MsgBox.h"
#include "reports/Reports.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows the results of one run as a window of two charts over a note, a table of totals and a list
// of continents, and saves the charts as a PNG picture. ShowStats stores the results in Data, and
// Fill turns them into bars, lines, axes and texts, then sizes the window and has LayOut place its
// parts. ApplyLanguage sets the fonts and captions and can run again without new results. The
// charting code goes by ChartedHours, so a log too long to chart leaves both charts empty while
// the totals still show. SaveClick picks and checks the target, then SavePicture writes what
// Picture draws.
constexpr int FontHeight = 15;
// The design: the charts above the totals; the width grows with the hours.
constexpr int HourWidth = 16;
// With HourWidth this gives the wanted width: 48 hours make 110 + 48 * 16 = 878 pixels, while 24
// hours make 494 and are raised to MinWidth.
constexpr int ChartMargin = 110; // the axes' labels and titles beside the bars
constexpr int MinWidth = 760;
constexpr int RateHeight = 300;
constexpr int ScoreHeight = 270;
constexpr int NoteTop = RateHeight + ScoreHeight + 4;
constexpr int NoteHeight = 22;
constexpr int TableTop = NoteTop + NoteHeight + 4;
constexpr int TableWidth = 440;
constexpr int TableHeight = 156;
// Adds up to 300 + 270 + 4 = 574 for the note, 600 for the table and 764 for the whole window.
// LayOut and the minimum height derive from the same sums, so a changed part height carries
// through to them.
constexpr int DesignHeight = TableTop + TableHeight + 8;
// The least a chart is given when the window is made low.
constexpr int MinChartHeight = 150;
constexpr int ButtonWidth = 180;
constexpr int ButtonHeight = 30;

// The index is the band index of CStatsHour::Qsos, for labels and colours alike, so the order must
// match. Both lists must grow with ContestBands: a label left out would be a null pointer.
const char* const BandLabels[ContestBands] = {"3.5 MHz", "7 MHz", "14 MHz", "21 MHz", "28 MHz"};
const QColor BandColours[ContestBands] = {QColor(0x8e, 0x44, 0xad), QColor(0x29, 0x80, 0xb9),
                                          QColor(0x27, 0xae, 0x60), QColor(0xe6, 0x7e, 0x22),
                                          QColor(0xc0, 0x39, 0x2b)};

// Reads Language at each call, so texts built later, such as a bar's tip, follow a change of
// language.
bool English() {
    return Language != 0;
}

// The time zone is given explicitly, so that dates and hours do not shift with the machine's own
// zone.
QDateTime Utc(int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The hours drawn as bars: none for a log too long to chart.
size_t ChartedHours(const CContestStats& stats) {
    // One answer for the bars, the axes, the tips and the note, so that they agree on whether
    // there is a chart. A log of exactly MaxChartHours is still charted.
    return stats.Hours.size() <= TStatsWnd::MaxChartHours ? stats.Hours.size() : 0;
}

} // namespace

bool TStatsWnd::Available() {
    return true;
}

TStatsWnd::TStatsWnd(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(u"StatsWnd"_s);

    // The charts are made without a parent: each QChartView takes over its chart, and the chart
    // owns its series and axes. Nothing here needs deleting by hand.
    RateChart = new QChart();
    RateSeries = new QStackedBarSeries(RateChart);
    for (int b = 0; b < ContestBands; ++b) {
        BandSets[b] = new QBarSet(QString::fromLatin1(BandLabels[b]), RateSeries);
        BandSets[b]->setColor(BandColours[b]);
        BandSets[b]->setBorderColor(BandColours[b].darker(130));
        RateSeries->append(BandSets[b]);
        // The index Qt passes is the bar's place in its set, which is the hour's index in
        // Data.Hours because Fill appends one value per hour. The band is captured by value, since
        // b ends with the loop.
        connect(BandSets[b], &QBarSet::hovered, this, [this, b](bool status, int index) {
            HoverOnBar = status;
            if (!status) {
                QToolTip::hideText();
                return;
            }
            // Kept for eventFilter, which shows the same text again while the pointer rests on the
            // bar.
            Hovered = BarText(b, index);
            QToolTip::showText(QCursor::pos(), Hovered, RateView);
        });
    }
    // The width is in units of the axis, where an hour is 1, so a tenth of an hour's room stays
    // free between neighbouring bars.
    RateSeries->setBarWidth(0.9);
    RateChart->addSeries(RateSeries);
    RateDays = new QCategoryAxis(RateChart);
    RateQsos = new QValueAxis(RateChart);
    RateQsos->setLabelFormat(u"%d"_s);
    RateChart->addAxis(RateDays, Qt::AlignBottom);
    RateChart->addAxis(RateQsos, Qt::AlignLeft);
    // attachAxis works only for a series and an axis the chart already holds, so addSeries and
    // addAxis come first.
    RateSeries->attachAxis(RateDays);
    RateSeries->attachAxis(RateQsos);
    RateChart->legend()->setAlignment(Qt::AlignRight);
    RateView = new QChartView(RateChart, this);
    RateView->setObjectName(u"RateView"_s);
    RateView->setRenderHint(QPainter::Antialiasing);
    // The chart's scene answers a resting pointer's help event by hiding any
    // tip it did not give: the bar's text is given again instead.
    RateView->viewport()->installEventFilter(this);
    // Low enough to stand above the main window's warnings pane, high enough
    // for both charts and the totals.
    setMinimumHeight(DesignHeight - NoteTop + 4 + 2 * MinChartHeight);

    // The score and the multipliers share the day axis but have a value axis each, left and right:
    // on a common scale the much smaller multiplier count could lie flat along the bottom.
    ScoreChart = new QChart();
    ScoreLine = new QLineSeries(ScoreChart);
    MultiLine = new QLineSeries(ScoreChart);
    ScoreLine->setColor(QColor(0x1f, 0x3a, 0x93));
    MultiLine->setColor(QColor(0xd3, 0x54, 0x00));
    ScoreChart->addSeries(ScoreLine);
    ScoreChart->addSeries(MultiLine);
    ScoreDays = new QCategoryAxis(ScoreChart);
    ScoreAxis = new QValueAxis(ScoreChart);
    MultiAxis = new QValueAxis(ScoreChart);
    ScoreAxis->setLabelFormat(u"%d"_s);
    MultiAxis->setLabelFormat(u"%d"_s);
    ScoreChart->addAxis(ScoreDays, Qt::AlignBottom);
    ScoreChart->addAxis(ScoreAxis, Qt::AlignLeft);
    ScoreChart->addAxis(MultiAxis, Qt::AlignRight);
    ScoreLine->attachAxis(ScoreDays);
    ScoreLine->attachAxis(ScoreAxis);
    MultiLine->attachAxis(ScoreDays);
    MultiLine->attachAxis(MultiAxis);
    // Beside the plot, so that a low window leaves the plot its height.
    ScoreChart->legend()->setAlignment(Qt::AlignRight);
    ScoreView = new QChartView(ScoreChart, this);
    ScoreView->setObjectName(u"ScoreView"_s);
    ScoreView->setRenderHint(QPainter::Antialiasing);
    // Square charts close to the window's edges: the room goes to the plots.
    for (QChart* chart : {RateChart, ScoreChart}) {
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(6, 6, 6, 6));
    }

    Note = new QLabel(this);
    Note->setObjectName(u"Note"_s);
    Totals = new QTableWidget(ContestBands + 1, 3, this);
    Totals->setObjectName(u"Totals"_s);
    Totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Totals->setSelectionMode(QAbstractItemView::NoSelection);
    Totals->setFocusPolicy(Qt::NoFocus);
    Totals->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Totals->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Continents = new QLabel(this);
    Continents->setObjectName(u"Continents"_s);
    Continents->setWordWrap(true);
    Continents->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SaveBtn = new QPushButton(this);
    SaveBtn->setObjectName(u"SaveBtn"_s);
    connect(SaveBtn, &QPushButton::clicked, this, &TStatsWnd::SaveClick);

    // Both calls use the widgets made above, so they come last. They also leave the window
    // complete before the first ShowStats.
    ApplyLanguage();
    Fill();
}

TStatsWnd::~TStatsWnd() = default;

void TStatsWnd::ShowStats(const CContestStats& stats, const std::string& picturePath,
                          const std::string& logPath) {
    Data = stats;
    ProposedPath = picturePath;
    LogPath = logPath;
    // The old tip belongs to the old results. HoverOnBar may still be true here, and the empty
    // text keeps eventFilter from showing the tip again.
    Hovered.clear();
    Fill();
}

// Sets all that depends on the language, including the note and the continents, which are built
// anew from Data. The chart values and the window's size are left alone, so it can be called at
// any time after construction.
void TStatsWnd::ApplyLanguage() {
    const int32_t lang = English() ? 1 : 0;
    const QFont font = WithCellHeight(ProportionalFont(lang, FontHeight), FontHeight);
    setFont(font);
    for (QChart* chart : {RateChart, ScoreChart}) {
        chart->setTitleFont(font);
        chart->legend()->setFont(font);
        for (QAbstractAxis* axis : chart->axes()) {
            axis->setLabelsFont(font);
            axis->setTitleFont(font);
        }
    }
    setWindowTitle(English() ? u"Statistics"_s : u"統計"_s);
    RateChart->setTitle(English() ? u"QSOs per hour (UTC)"_s : u"1時間ごとのQSO数 (UTC)"_s);
    RateQsos->setTitleText(English() ? u"QSOs"_s : u"QSO数"_s);
    ScoreChart->setTitle(English() ? u"Score and multipliers so far"_s : u"得点とマルチの推移"_s);
    ScoreLine->setName(English() ? u"Score"_s : u"得点"_s);
    MultiLine->setName(English() ? u"Multipliers"_s : u"マルチ"_s);
    ScoreAxis->setTitleText(English() ? u"Score"_s : u"得点"_s);
    MultiAxis->setTitleText(English() ? u"Multipliers"_s : u"マルチ"_s);
    // The day axes go without a title (the labels are dates, and the rate
    // chart's title says UTC): in a low window the room goes to the labels,
    // which Qt would otherwise shorten to dots.
    Totals->setHorizontalHeaderLabels(English()
                                          ? QStringList{u"QSOs"_s, u"Points"_s, u"Multipliers"_s}
                                          : QStringList{u"QSO数"_s, u"得点"_s, u"マルチ"_s});
    QStringList rows;
    for (int slot = 0; slot < ContestBands; ++slot)
        rows << QString::fromLatin1(ScoreRowLabel(slot));
    rows << (English() ? u"Total"_s : u"合計"_s);
    Totals->setVerticalHeaderLabels(rows);
    SaveBtn->setText(English() ? u"Save as picture..."_s : u"画像として保存..."_s);
    Note->setText(NoteText());
    Continents->setText(ContinentText());
}

// Day ranges on the hours' axis: hour h is the value h, each day ends half
// an hour after its last hour, so that the grid line between two ranges
// marks midnight.
void TStatsWnd::SetDayAxis(QCategoryAxis* axis) {
    // The old days must go first: a QCategoryAxis ignores a label it already has, so days shared
    // with the previous results would keep their old ends.
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    const size_t hours = ChartedHours(Data);
    axis->setStartValue(-0.5);
    // Without hours the axis still gets a range of some width, and no day labels.
    if (hours == 0) {
        axis->setRange(-0.5, 0.5);
        return;
    }
    for (size_t h = 0; h < hours; ++h) {
        // Start counts seconds from the epoch in UTC, so a multiple of 86400 is midnight. With
        // hours from 22:00, 23:00 and 00:00, the hour at index 1 ends its day, and that day's
        // range runs from -0.5 to 1.5. The last hour closes its day wherever it falls.
        const bool dayEnds = h + 1 == hours || Data.Hours[h + 1].Start % 86400 == 0;
        if (dayEnds)
            axis->append(Utc(Data.Hours[h].Start).toString(u"yyyy-MM-dd"_s), double(h) + 0.5);
    }
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axis->setRange(-0.5, double(hours) - 0.5);
}

// Rebuilds everything shown from Data, replacing what was there, so it can be repeated. It also
// sets the window back to its designed height and computed width, undoing a size the user gave it.
void TStatsWnd::Fill() {
    const size_t hours = ChartedHours(Data);
    uint32_t highest = 0;
    for (int b = 0; b < ContestBands; ++b) {
        QList<qreal> values;
        values.reserve(qsizetype(hours));
        for (size_t h = 0; h < hours; ++h)
            values << qreal(Data.Hours[h].Qsos[b]);
        // The sets stay the same objects, with their colours and hover connections; only their
        // values are exchanged.
        BandSets[b]->remove(0, BandSets[b]->count());
        BandSets[b]->append(values);
    }
    // The bands' bars stand on one another, so the axis goes by the hour's ScoringQsos and not by
    // the highest single band.
    for (size_t h = 0; h < hours; ++h)
        highest = std::max(highest, Data.Hours[h].ScoringQsos());
    SetDayAxis(RateDays);
    // At least 1, so that the axis never has an empty range. applyNiceNumbers then rounds the
    // range it finds, so it must follow setRange.
    RateQsos->setRange(0, std::max<uint32_t>(highest, 1));
    RateQsos->applyNiceNumbers();

    QList<QPointF> score, multis;
    uint32_t topScore = 0, topMultis = 0;
    if (hours > 0) {
        const int64_t from = Data.Hours.front().Start;
        // The standing starts at nothing, at the start of the first hour.
        score << QPointF(-0.5, 0);
        multis << QPointF(-0.5, 0);
        for (const CStatsStep& step : Data.Steps) {
            // A step with a negative time has no place on the axis: it gives no point and does not
            // count for the axis tops.
            if (step.Time < 0)
                continue;
            // Puts a time on the bars' scale, where the first hour runs from -0.5 to 0.5. If that
            // hour starts at 12:00, a step at 13:30 gives 1.5 - 0.5 = 1.0, the middle of the
            // second bar. This matches the bars only while Data.Hours holds consecutive hours.
            const qreal x = qreal(step.Time - from) / 3600.0 - 0.5;
            score << QPointF(x, step.Score);
            multis << QPointF(x, step.Multis);
            topScore = std::max(topScore, step.Score);
            topMultis = std::max(topMultis, step.Multis);
        }
    }
    ScoreLine->replace(score);
    MultiLine->replace(multis);
    SetDayAxis(ScoreDays);
    ScoreAxis->setRange(0, std::max<uint32_t>(topScore, 1));
    ScoreAxis->applyNiceNumbers();
    MultiAxis->setRange(0, std::max<uint32_t>(topMultis, 1));
    MultiAxis->applyNiceNumbers();

    FillTotals();
    Note->setText(NoteText());
    Continents->setText(ContinentText());

    // Wide enough for every hour, as far as the screen lets it be.
    const int wanted = std::max(MinWidth, ChartMargin + int(hours) * HourWidth);
    int width = wanted;
    // A screen 1920 pixels wide allows 1904; beyond that the bars get narrower. MinWidth holds
    // even on a smaller screen.
    if (QScreen* s = screen())
        width = std::min(wanted, std::max(MinWidth, s->availableGeometry().width() - 16));
    resize(width, DesignHeight);
    // Called directly as well, because resize gives no event when the size is unchanged and delays
    // it while the window is hidden.
    LayOut();
}

void TStatsWnd::FillTotals() {
    // Runs one past the bands: slot ContestBands holds the totals and fills the table's last row.
    for (int slot = 0; slot <= ContestBands; ++slot) {
        const uint32_t values[3] = {Data.BandQsos[slot], Data.BandPoints[slot],
                                    Data.BandMultis[slot]};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(QString::number(values[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns its items and deletes the one it replaces, so repeated calls do not
            // pile up.
            Totals->setItem(slot, c, item);
        }
    }
}

QString TStatsWnd::NoteText() const {
    if (Data.Empty())
        return English()
                   ? u"The run found no contest QSO: there is nothing to chart."_s
                   : u"集計したログにコンテストのQSOがありません. グラフにするものはありません."_s;
    QString text;
    // Hours that exist but are not charted mean a log too long. A log with no hours at all takes
    // the other branch and still gets its score line.
    if (ChartedHours(Data) == 0 && !Data.Hours.empty()) {
        // Rounds up to whole days: 25 hours count as 2.
        const qsizetype days = qsizetype((Data.Hours.size() + 23) / 24);
        text = English() ? u"The log spans %1 days, too long to chart: set the contest period "
                           u"in File: Setup to chart one contest."_s.arg(days)
                         : u"ログが%1日にわたるためグラフにできません. ファイル: セットアップで"
                           u"コンテスト期間を設定して下さい."_s.arg(days);
    } else {
        text = English() ? u"Score %1 (%2 x %3). Not in the bars: duplicates %4, invalid %5."_s
                         : u"得点 %1 (%2 x %3). 棒グラフに含まれないもの: 重複 %4, 無効 %5."_s;
        // Each arg fills the lowest marker left, so the calls must keep the order %1 to %5.
        text = text.arg(Data.Score)
                   .arg(Data.BandPoints[ContestBands])
                   .arg(Data.BandMultis[ContestBands])
                   .arg(Data.Dups)
                   .arg(Data.Invalid);
    }
    if (Data.Unplaced)
        text += (English() ? u" QSOs of an impossible date or time, in no hour: %1."_s
                           : u" 日時が正しくないため時間帯に入らないQSO: %1."_s)
                    .arg(Data.Unplaced);
    return text;
}

// Continent names are Shift-JIS data texts, hence FromSjis; QSOs without a continent name are
// listed under "?".
QString TStatsWnd::ContinentText() const {
    QString text = English() ? u"QSOs by continent:"_s : u"大陸別QSO数:"_s;
    for (const CStatsContinent& c : Data.Continents)
        text +=
            u"  "_s + (c.Name.empty() ? u"?"_s : FromSjis(c.Name)) + u' ' + QString::number(c.Qsos);
    return text;
}

// The tip for one bar, or an empty string when band or hour is outside the charted data; showText
// with an empty text hides the tip.
QString TStatsWnd::BarText(int band, int hour) const {
    if (band < 0 || band >= ContestBands || hour < 0 || size_t(hour) >= ChartedHours(Data))
        return QString();
    const CStatsHour& h = Data.Hours[size_t(hour)];
    const QString from = Utc(h.Start).toString(u"yyyy-MM-dd HH:mm"_s);
    // Ends on the hour's last second, so an hour from 13:00 reads 13:00-13:59.
    const QString to = Utc(h.Start + 3599).toString(u"HH:mm"_s);
    // The three texts go in with one call, which leaves %4 for the count.
    return (English() ? u"%1-%2 UTC, %3: %4 QSOs"_s : u"%1-%2 UTC, %3: %4 QSO"_s)
        .arg(from, to, QString::fromLatin1(BandLabels[band]))
        .arg(h.Qsos[band]);
}

bool TStatsWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RateView->viewport() && event->type() == QEvent::ToolTip) {
        if (!HoverOnBar || Hovered.isEmpty())
            return QWidget::eventFilter(watched, event);
        // Returning true keeps the event from the chart's scene, which would hide this tip.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Hovered, RateView);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TStatsWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TStatsWnd::LayOut() {
    // The note, the totals and the button keep their height; the charts take
    // what is left, in the designed proportion, and the whole width.
    const int w = width();
    // The subtracted part is 194 pixels: the gap under the charts and everything below it. At the
    // designed 764 the charts get 570, split 300 and 270; at 964 they get 770, split 405 and 365.
    const int charts = std::max(height() - (DesignHeight - NoteTop + 4), 2 * MinChartHeight);
    const int rate = charts * RateHeight / (RateHeight + ScoreHeight);
    RateView->setGeometry(0, 0, w, rate);
    // Takes the remainder instead of its own rounded share, so that no row of pixels is left
    // between the charts and the note.
    ScoreView->setGeometry(0, rate, w, charts - rate);
    const int noteTop = charts + 4;
    Note->setGeometry(8, noteTop, w - 16, NoteHeight);
    const int tableTop = noteTop + NoteHeight + 4;
    Totals->setGeometry(8, tableTop, TableWidth, TableHeight);
    // Stops short of the table's lower edge to leave room for the button below it; the width stays
    // positive in a window narrower than the table.
    Continents->setGeometry(TableWidth + 24, tableTop, std::max(w - TableWidth - 32, 1),
                            TableHeight - ButtonHeight - 8);
    SaveBtn->setGeometry(w - ButtonWidth - 8, tableTop + TableHeight - ButtonHeight, ButtonWidth,
                         ButtonHeight);
}

// Draws both charts, one above the other, at their present size on screen. The note and the totals
// are not in the picture.
QImage TStatsWnd::Picture() {
    const QSize rate = RateView->size(), score = ScoreView->size();
    QImage picture(std::max(rate.width(), score.width()), rate.height() + score.height(),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(QPoint(0, 0), RateView->grab());
    painter.drawPixmap(QPoint(0, rate.height()), ScoreView->grab());
    // The painter must let go of the image before it is returned, as it would otherwise still be
    // active on it.
    painter.end();
    return picture;
}

bool TStatsWnd::SavePicture(const QString& path) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, with the format named, so that a failed encoding never touches the
    // disk and the file's suffix does not matter.
    const bool encoded = Picture().save(&buffer, "PNG");
    // Written beside the target and put in place whole, so that a failure
    // leaves an older picture as it was.
    QSaveFile file(path);
    // The order counts: each step runs only if the one before it succeeded, and commit comes last.
    // Without commit QSaveFile discards what it wrote.
    if (!encoded || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() ||
        !file.commit()) {
        ReportUpdateFailure(ToPath(path).c_str());
        return false;
    }
    return true;
}

void TStatsWnd::SaveClick() {
    const QString filter = English() ? u"PNG picture (*.png)"_s : u"PNG画像 (*.png)"_s;
    const QString proposed = FromPath(ProposedPath);
    QString chosen;
    // ChoosePicture, when set, answers in place of the dialog; its answer passes the same checks
    // below. An empty answer means nothing was chosen.
    if (ChoosePicture) {
        chosen = ChoosePicture(filter, proposed);
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A file to be replaced is asked about below, once it is known to be
        // one that may be replaced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        ShowDatesInLanguage(dialog);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(u"png"_s);
        dialog.setDirectory(QFileInfo(proposed).absolutePath());
        dialog.selectFile(QFileInfo(proposed).fileName());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return;
    // Any file can be picked in the dialog: never the log data file of the
    // run nor one of the program's own files.
    const std::string target = ToPath(QFileInfo(chosen).absoluteFilePath());
    // Tested on the absolute path in the core's form, and before ConfirmReplace, so that the user
    // is not asked about a file that is then refused.
    if (IsOwnFile(target, LogPath)) {
        ErrorBox("%s", English() ? "The picture cannot replace the log data file or one of the "
                                   "program's own files."
                                 : "画像でログデータファイルやプログラム自身のファイルを置き換える"
                                   "ことはできません.");
        return;
    }
    if (!ConfirmReplace(target))
        return;
    // The result is not needed here: SavePicture has already passed a failure to
    // ReportUpdateFailure.
    SavePicture(FromPath(target));
}
