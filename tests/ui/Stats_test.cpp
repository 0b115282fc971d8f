// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics window: what it charts for a run, in both languages, how it
// follows a new run, the picture it saves, and a run without contest QSOs.
#include <QApplication>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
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
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "MainWindowTest.h"
#include "WindowTest.h"
#include "logdata/LogFile.h"
#include "reports/Stats.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"
#include "ui/Main.h"
#include "ui/Sjis.h"
#include "ui/StatsWnd.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Japanese(QLocale::Japanese, QLocale::Japan);
const std::string SampleLog = std::string(KORVANT_SOURCE_DIR) + "/samples/sample.nvr";

// A contest QSO on 20 m at hh:mm Japan time on a day of June 2024.
QSOREC Qso(const std::string& call, uint16_t date, int hour, int minute, uint8_t mode = ModeRtty) {
    QSOREC r = MakeQso(call, 24, date, TimeOf(hour, minute), mode, 6);
    r.setSent("59945");
    r.setRcvd("59930");
    r.setOPT1("DL");
    r.setOPT2("EU");
    return r;
}

uint32_t Sum(const QBarSet* set) {
    uint32_t n = 0;
    for (int i = 0; i < set->count(); ++i)
        n += uint32_t(set->at(i));
    return n;
}

class StatsWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        Dir.Write("ARRL.DX", TempDir::ReadFile(std::string(KORVANT_SOURCE_DIR) + "/data/ARRL.DX"));
    }

    // A main window on a settings file without a language: the locale's.
    TMainWnd& Start(const QLocale& locale = English) {
        Dir.Write("KORVANT.ini", "[Define]\r\nCall=JA1ZZZ\r\n[Options]\r\nCheckOver200=0\r\n");
        return MainWindowTest::Start(locale);
    }
    void Load(const std::string& path) {
        Wnd->SetLogFileChooser([path](const QString&, const QString&) { return FromPath(path); });
        Wnd->KFLClick();
    }
    void Load(const std::vector<QSOREC>& records) {
        LogBuilder builder;
        for (const QSOREC& r : records)
            builder.Add(r);
        Load(builder.WriteTo(Dir.File("station.nvr")));
    }
    // View: Statistics, after the View menu has been opened.
    TStatsWnd* OpenStats() {
        Wnd->KVClick();
        EXPECT_TRUE(Wnd->KVT->isEnabled());
        Wnd->KVTClick();
        return Wnd->StatsWindow();
    }
};

} // namespace

TEST_F(StatsWindowTest, ChartsTheSampleLogInEitherLanguage) {
    const struct {
        const QLocale& Locale;
        QString Item, Title, QsoHeader, Save;
    } languages[] = {
        {English, u"S&tatistics..."_s, u"Statistics"_s, u"QSOs"_s, u"Save as picture..."_s},
        {Japanese, u"統計(&T)..."_s, u"統計"_s, u"QSO数"_s, u"画像として保存..."_s},
    };
    for (const auto& lang : languages) {
        SCOPED_TRACE(lang.Title.toStdString());
        Start(lang.Locale);
        // Offered once a run has been made.
        EXPECT_EQ(Wnd->KVT->text(), lang.Item);
        EXPECT_TRUE(Wnd->KV->actions().contains(Wnd->KVT));
        Wnd->KVClick();
        EXPECT_FALSE(Wnd->KVT->isEnabled());
        Load(SampleLog);
        ASSERT_TRUE(WorkLog.IsOpen());
        TStatsWnd* stats = OpenStats();
        ASSERT_NE(stats, nullptr);
        EXPECT_TRUE(stats->isVisible());
        EXPECT_EQ(stats->windowTitle(), lang.Title);
        EXPECT_EQ(stats->SaveBtn->text(), lang.Save);
        EXPECT_EQ(stats->Totals->horizontalHeaderItem(0)->text(), lang.QsoHeader);

        const CContest& contest = Wnd->GetContest();
        const CContestStats expected = MakeStats(contest);
        const size_t hours = expected.Hours.size();
        ASSERT_GT(hours, 24u);

        // One bar set per band, a bar per hour, adding up to the band's QSOs.
        ASSERT_EQ(stats->RateSeries->count(), ContestBands);
        const char* const bands[] = {"3.5 MHz", "7 MHz", "14 MHz", "21 MHz", "28 MHz"};
        const QList<QLegendMarker*> markers =
            stats->RateChart->legend()->markers(stats->RateSeries);
        ASSERT_EQ(markers.size(), ContestBands);
        for (int b = 0; b < ContestBands; ++b) {
            EXPECT_EQ(markers[b]->label(), QString::fromLatin1(bands[b]));
            EXPECT_EQ(size_t(stats->BandSets[b]->count()), hours);
            EXPECT_EQ(Sum(stats->BandSets[b]), contest.BandQsos[b]) << b;
        }
        // The hours' axis spans the whole log, divided by UTC days.
        EXPECT_DOUBLE_EQ(stats->RateDays->min(), -0.5);
        EXPECT_DOUBLE_EQ(stats->RateDays->max(), double(hours) - 0.5);
        EXPECT_EQ(stats->RateDays->categoriesLabels(),
                  (QStringList{u"2024-01-06"_s, u"2024-01-07"_s}));
        EXPECT_EQ(stats->ScoreDays->categoriesLabels(), stats->RateDays->categoriesLabels());
        EXPECT_EQ(stats->ScoreDays->max(), stats->RateDays->max());

        // The lines end at the final score and the multipliers, the latter on
        // an axis of their own on the right.
        ASSERT_GT(stats->ScoreLine->count(), 1);
        EXPECT_EQ(stats->ScoreLine->points().constLast().y(), double(contest.Score()));
        EXPECT_EQ(stats->MultiLine->points().constLast().y(), double(contest.BandMultis[5]));
        EXPECT_GE(stats->ScoreAxis->max(), double(contest.Score()));
        EXPECT_EQ(stats->MultiLine->attachedAxes().constLast()->alignment(), Qt::AlignRight);
        const QList<QLegendMarker*> lines = stats->ScoreChart->legend()->markers();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0]->label(), stats->ScoreAxis->titleText());
        EXPECT_EQ(lines[1]->label(), stats->MultiAxis->titleText());

        // The summary sheet's numbers.
        for (int slot = 0; slot <= ContestBands; ++slot) {
            EXPECT_EQ(stats->Totals->item(slot, 0)->text().toUInt(), contest.BandQsos[slot]);
            EXPECT_EQ(stats->Totals->item(slot, 1)->text().toUInt(), contest.BandPoints[slot]);
            EXPECT_EQ(stats->Totals->item(slot, 2)->text().toUInt(), contest.BandMultis[slot]);
        }
        EXPECT_TRUE(stats->Continents->text().contains(u"AS "_s));

        // Hovering a bar names its hour, band and count.
        int busy = 0;
        while (stats->BandSets[2]->at(busy) == 0)
            ++busy;
        // The middle of the bar's 14 MHz part, as the mouse reaches it.
        const qreal below = stats->BandSets[0]->at(busy) + stats->BandSets[1]->at(busy);
        const QPointF inBar = stats->RateChart->mapToPosition(
            QPointF(busy, below + stats->BandSets[2]->at(busy) / 2), stats->RateSeries);
        const QPoint at = stats->RateView->mapFromScene(stats->RateChart->mapToScene(inBar));
        EXPECT_TRUE(stats->HoveredText().isEmpty());
        QTest::mouseMove(stats->RateView->viewport(), at);
        const QString text = stats->HoveredText();
        EXPECT_TRUE(text.contains(u"14 MHz"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u" UTC"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(uint32_t(stats->BandSets[2]->at(busy)))));
        EXPECT_TRUE(text.startsWith(u"2024-01-0"_s)) << text.toStdString();

        // Wide enough for every hour as far as the screen goes, and laid out
        // again in proportion when resized.
        const int screenWidth = stats->screen()->availableGeometry().width();
        EXPECT_GE(stats->width(), std::min(int(hours) * 16, screenWidth - 16));
        EXPECT_EQ(stats->RateView->width(), stats->width());
        const QSize opened = stats->size();
        const int saveLeft = stats->SaveBtn->x();
        stats->resize(opened.width() * 2, opened.height());
        EXPECT_EQ(stats->RateView->width(), opened.width() * 2);
        EXPECT_EQ(stats->RateView->height(), stats->ScoreView->y());
        // The button stays at the right edge, the totals keep their height.
        EXPECT_GT(stats->SaveBtn->x(), saveLeft);
        EXPECT_EQ(stats->SaveBtn->geometry().right(), stats->width() - 9);
        const int totals = stats->Totals->height();
        stats->resize(stats->width(), stats->height() + 100);
        EXPECT_EQ(stats->Totals->height(), totals);
        EXPECT_EQ(stats->ScoreView->geometry().bottom() + 5, stats->Note->y());
        EXPECT_TRUE(Boxes.Boxes.empty());
        Wnd->close();
        Wnd.reset();
        WorkLog.Close();
        ResetSettings();
    }
}

TEST_F(StatsWindowTest, ShowsTheLatestRunAfterReTotalize) {
    Start();
    Load({Qso("DL1AAA", 615, 21, 0), Qso("DL1BBB", 615, 21, 10)});
    TStatsWnd* stats = OpenStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Sum(stats->BandSets[2]), 2u);

    // The log grows by a QSO an hour later; Re-totalize.
    Load({Qso("DL1AAA", 615, 21, 0), Qso("DL1BBB", 615, 21, 10), Qso("DL1CCC", 615, 22, 5)});
    EXPECT_EQ(Wnd->StatsWindow(), stats);
    EXPECT_EQ(Sum(stats->BandSets[2]), 3u);
    EXPECT_EQ(stats->BandSets[2]->count(), 2);

    // Closed, it is filled again when it is opened again.
    stats->close();
    Wnd->GetContest().RetotalizePending = true;
    LogBuilder().Add(Qso("DL1AAA", 615, 21, 0)).WriteTo(Dir.File("station.nvr"));
    Wnd->KFRClick();
    EXPECT_EQ(OpenStats(), stats);
    EXPECT_TRUE(stats->isVisible());
    EXPECT_EQ(Sum(stats->BandSets[2]), 1u);
    EXPECT_EQ(stats->Stats().Records, 1);

    // A change of language reaches the open window.
    Language = 0;
    Wnd->ApplyLanguage();
    EXPECT_EQ(stats->windowTitle(), u"統計"_s);
}

TEST_F(StatsWindowTest, SavesTheChartsAsAPicture) {
    Start();
    Load(SampleLog);
    TStatsWnd* stats = OpenStats();
    ASSERT_NE(stats, nullptr);
    QString filter, proposed;
    const std::string picture = Dir.File("soapbox.png");
    stats->SetPictureFileChooser([&](const QString& f, const QString& p) {
        filter = f;
        proposed = p;
        return FromPath(picture);
    });
    stats->SaveBtn->click();
    EXPECT_EQ(filter, u"PNG picture (*.png)"_s);
    EXPECT_EQ(proposed, FromPath(Dir.File("JA1ZZZ-stats.png")));
    EXPECT_TRUE(Boxes.Boxes.empty());

    QImage image;
    ASSERT_TRUE(image.load(FromPath(picture), "PNG"));
    EXPECT_EQ(image.width(), stats->RateView->width());
    EXPECT_EQ(image.height(), stats->RateView->height() + stats->ScoreView->height());
    // Not blank: the bars are there in their band colours, among many others.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    for (int b = 0; b < ContestBands; ++b)
        EXPECT_TRUE(colours.count(stats->BandSets[b]->color().rgb())) << b;
}

TEST_F(StatsWindowTest, PictureNeverReplacesTheLogAndAFailureIsTold) {
    Start();
    Load({Qso("DL1AAA", 615, 21, 0)});
    TStatsWnd* stats = OpenStats();
    ASSERT_NE(stats, nullptr);
    const std::string log = Dir.Read("station.nvr");
    const std::string summary = Dir.Read("JA1ZZZ.sum");
    for (const char* name : {"station.nvr", "JA1ZZZ.sum"}) {
        SCOPED_TRACE(name);
        Boxes.Boxes.clear();
        stats->SetPictureFileChooser(
            [&](const QString&, const QString&) { return FromPath(Dir.File(name)); });
        stats->SaveClick();
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    }
    EXPECT_EQ(Dir.Read("station.nvr"), log);
    EXPECT_EQ(Dir.Read("JA1ZZZ.sum"), summary);

    // A folder that is not there: the box names the file, nothing is written.
    Boxes.Boxes.clear();
    const QString missing = FromPath(Dir.File("no-such-folder/picture.png"));
    EXPECT_FALSE(stats->SavePicture(missing));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find("picture.png"), std::string::npos) << Boxes.Boxes[0].Text;
}

TEST_F(StatsWindowTest, RunWithoutContestQsoShowsAnEmptyChart) {
    const struct {
        const char* Name;
        std::vector<QSOREC> Log;
        QString Note;
        size_t Bars;
    } cases[] = {
        {"no contest QSO", {Qso("DL1AAA", 615, 21, 0, /*mode CW*/ 1)}, u"no contest QSO"_s, 0},
        // Several contests in one log and no contest period: too many hours to chart.
        {"log of two months",
         {Qso("DL1AAA", 501, 21, 0), Qso("DL1BBB", 701, 21, 0)},
         u"set the contest period"_s,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        Load(c.Log);
        ASSERT_TRUE(WorkLog.IsOpen());
        Boxes.Boxes.clear();
        TStatsWnd* stats = OpenStats();
        ASSERT_NE(stats, nullptr);
        EXPECT_TRUE(stats->isVisible());
        EXPECT_TRUE(Boxes.Boxes.empty());
        EXPECT_TRUE(stats->Note->text().contains(c.Note)) << stats->Note->text().toStdString();
        EXPECT_EQ(stats->RateChart->legend()->markers().size(), ContestBands);
        for (const QBarSet* set : stats->BandSets)
            EXPECT_EQ(size_t(set->count()), c.Bars);
        // The picture of an empty chart is still a picture.
        EXPECT_TRUE(stats->SavePicture(FromPath(Dir.File("empty.png"))));
        Wnd->close();
        Wnd.reset();
        WorkLog.Close();
        ResetSettings();
    }
}

TEST_F(StatsWindowTest, HoverTextStaysWhileThePointerRestsOnABar) {
    Start();
    Load(SampleLog);
    TStatsWnd* stats = OpenStats();
    ASSERT_NE(stats, nullptr);
    QApplication::processEvents();
    // The pointer on a bar: the bar's text is shown.
    emit stats->BandSets[2]->hovered(true, 0);
    const QString text = stats->HoveredText();
    ASSERT_FALSE(text.isEmpty());
    // It rests there: the view's help event comes, and the text stays.
    QWidget* viewport = stats->RateView->viewport();
    const QPoint inside = viewport->rect().center();
    QHelpEvent rest(QEvent::ToolTip, inside, viewport->mapToGlobal(inside));
    QApplication::sendEvent(viewport, &rest);
    QTest::qWait(500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), text);
    // Off the bar: the text goes.
    emit stats->BandSets[2]->hovered(false, 0);
    QTest::qWait(500); // a tip goes after a short delay
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(StatsWindowTest, PictureOntoTheLogIsRefusedBeforeAnyQuestion) {
    Start();
    Load({Qso("DL1AAA", 615, 21, 0)});
    TStatsWnd* stats = OpenStats();
    ASSERT_NE(stats, nullptr);
    // The log: refused at once, nothing asked.
    stats->SetPictureFileChooser(
        [&](const QString&, const QString&) { return FromPath(Dir.File("station.nvr")); });
    Boxes.Boxes.clear();
    stats->SaveClick();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::Error);
    // Another picture that is there: asked about; No keeps it.
    Dir.Write("old.png", "old");
    stats->SetPictureFileChooser(
        [&](const QString&, const QString&) { return FromPath(Dir.File("old.png")); });
    for (BoxResult answer : {BoxResult::No, BoxResult::Yes}) {
        Boxes.Boxes.clear();
        Boxes.Answer(answer);
        stats->SaveClick();
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Kind, BoxKind::YesNo);
        EXPECT_NE(Boxes.Boxes[0].Text.find("old.png"), std::string::npos);
        EXPECT_EQ(Dir.Read("old.png") == "old", answer == BoxResult::No);
    }
}

TEST_F(StatsWindowTest, OpensBesideTheMainWindowClearOfItsWarningsPane) {
    Start();
    Wnd->show();
    Load(SampleLog);
    TStatsWnd* stats = OpenStats();
    ASSERT_NE(stats, nullptr);
    QApplication::processEvents();
    const QRect pane(Wnd->Memo->mapToGlobal(QPoint(0, 0)), Wnd->frameGeometry().bottomRight());
    const QRect screen = stats->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(stats->frameGeometry()));
    // Where the screen is high enough for the charts above the pane.
    if (pane.top() - screen.top() >= stats->minimumHeight()) {
        EXPECT_FALSE(stats->frameGeometry().intersects(pane));
    }
    // The totals keep their designed height however low the window is.
    EXPECT_GE(stats->Totals->height(), 150);
}

TEST_F(StatsWindowTest, DayLabelsAreWholeInALowWindow) {
    // As low as the window may be made (where it stands above the main
    // window's warnings pane on a screen 900 pixels high), in both languages:
    // every label of both charts shows whole, none shortened to dots.
    for (const QLocale* locale : {&English, &Japanese}) {
        SCOPED_TRACE(locale->name().toStdString());
        Start(*locale);
        Load(SampleLog);
        TStatsWnd* stats = OpenStats();
        ASSERT_NE(stats, nullptr);
        stats->resize(880, stats->minimumHeight());
        QApplication::processEvents();
        for (QChartView* view : {stats->RateView, stats->ScoreView}) {
            view->grab(); // lays the chart out at its size
            int labels = 0;
            for (QGraphicsItem* item : view->scene()->items()) {
                auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                if (!text || !text->isVisible())
                    continue;
                const QString shown = text->toPlainText();
                EXPECT_FALSE(shown.endsWith(u"..."_s) || shown.endsWith(QChar(0x2026)))
                    << view->objectName().toStdString() << ": " << shown.toStdString();
                labels += shown.startsWith(u"2024-01-0"_s);
            }
            EXPECT_EQ(labels, 2) << view->objectName().toStdString();
        }
        Wnd->close();
        Wnd.reset();
        WorkLog.Close();
        ResetSettings();
    }
}
