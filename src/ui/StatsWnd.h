// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics window: the contest at a glance. A stacked bar chart of the
// scoring QSOs per clock hour (UTC) by band, a line chart of the score and the
// multipliers so far, the per-band totals of the summary sheet and the QSOs by
// continent, and a button that saves the two charts as a PNG picture.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "reports/Stats.h"

class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QResizeEvent;
class QStackedBarSeries;
class QTableWidget;
class QValueAxis;

class TStatsWnd : public QWidget {
    Q_OBJECT

  public:
    // Asks where to save the picture: the dialog's name filter and the
    // proposed path; the chosen path, or an empty text when the user cancels.
    using PictureFileChooser =
        std::function<QString(const QString& filter, const QString& proposed)>;

    // The most hours drawn as bars: a log that spans more (several contests
    // in one log, no contest period set) gets a line saying so instead.
    static constexpr size_t MaxChartHours = 31 * 24;

    // False in a build made without Qt Charts: the window is not offered.
    static bool Available();

    explicit TStatsWnd(QWidget* owner);
    ~TStatsWnd() override;

    // Shows the statistics of a run. picturePath: the path proposed for the
    // picture (the report base name with "-stats.png"); logPath: the log data
    // file of the run, which the picture may never replace. Sizes the window
    // to show the whole contest.
    void ShowStats(const CContestStats& stats, const std::string& picturePath,
                   const std::string& logPath);
    // Captions and fonts for Language.
    void ApplyLanguage();

    // The button: asks for a file and writes the picture there.
    void SaveClick();
    // The two charts as one PNG picture at path, replaced whole or not at
    // all; false after a message box when it could not be written.
    bool SavePicture(const QString& path);
    // The two charts as one picture, as SavePicture writes it.
    QImage Picture();

    // The save dialog; tests put a scripted one in its place.
    void SetPictureFileChooser(PictureFileChooser chooser) { ChoosePicture = std::move(chooser); }

    // What hovering over a bar shows: its hour, band and count.
    QString BarText(int band, int hour) const;
    // The text shown for the bar hovered last (empty before any).
    const QString& HoveredText() const { return Hovered; }
    const CContestStats& Stats() const { return Data; }

    QChartView* RateView;
    QChartView* ScoreView;
    QChart* RateChart;
    QChart* ScoreChart;
    QStackedBarSeries* RateSeries;
    QBarSet* BandSets[ContestBands];
    QCategoryAxis* RateDays; // the hours' axis, labelled and divided by days
    QValueAxis* RateQsos;
    QLineSeries* ScoreLine;
    QLineSeries* MultiLine;
    QCategoryAxis* ScoreDays;
    QValueAxis* ScoreAxis;
    QValueAxis* MultiAxis;
    QLabel* Note; // no QSO, hours out of the chart, undated QSOs
    QTableWidget* Totals;
    QLabel* Continents;
    QPushButton* SaveBtn;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fill();
    void LayOut();
    void FillTotals();
    QString NoteText() const;
    QString ContinentText() const;
    void SetDayAxis(QCategoryAxis* axis);

    CContestStats Data;
    std::string ProposedPath;
    std::string LogPath;
    QString Hovered;
    bool HoverOnBar = false; // the pointer is on a bar now
    PictureFileChooser ChoosePicture;
};
