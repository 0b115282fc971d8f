// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics window of a build made without Qt Charts: the main window
// does not offer it (Available() is false), and what remains keeps the
// interface whole for the code that holds one.
#include "ui/StatsWnd.h"

#include <QResizeEvent>

bool TStatsWnd::Available() {
    return false;
}

TStatsWnd::TStatsWnd(QWidget* owner)
    : QWidget(owner, Qt::Window), RateView(nullptr), ScoreView(nullptr), RateChart(nullptr),
      ScoreChart(nullptr), RateSeries(nullptr), BandSets{}, RateDays(nullptr), RateQsos(nullptr),
      ScoreLine(nullptr), MultiLine(nullptr), ScoreDays(nullptr), ScoreAxis(nullptr),
      MultiAxis(nullptr), Note(nullptr), Totals(nullptr), Continents(nullptr), SaveBtn(nullptr) {}

TStatsWnd::~TStatsWnd() = default;

void TStatsWnd::ShowStats(const CContestStats& stats, const std::string& picturePath,
                          const std::string& logPath) {
    Data = stats;
    ProposedPath = picturePath;
    LogPath = logPath;
}

void TStatsWnd::ApplyLanguage() {}

void TStatsWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}
