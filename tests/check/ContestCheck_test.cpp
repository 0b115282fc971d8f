// SPDX-License-Identifier: GPL-3.0-or-later
// The log check against the truth of simulated contests: every verdict of
// every QSO, the rescoring, and the same contest in other formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "check/Check.h"
#include "logdata/Country.h"
#include "reports/Reports.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

namespace {

// Runs the log check on simulated contests and holds its results against the truth file written
// with each contest. Each contest test has MakeContest build a folder from a fixed seed, ReadTruth
// load its truth.txt, and Check copy the period and window from there into the options before
// reading the entries and running. The tests then look QSOs up by entry call, band, minute and
// logged call to compare verdicts, scores and penalties. OneEditApart is tested on its own with
// pairs of calls and needs no contest.
struct Truth {
    int64_t PeriodStart = 0, PeriodEnd = 0;
    // Stands unless the truth file has a window line.
    int Window = 5;
    // (entry call, band, minute, logged call) -> verdict
    std::map<std::tuple<std::string, int, int, std::string>, std::string> Verdicts;
    std::map<std::string, std::string> Replaced; // call -> the earlier file
    std::map<std::string, int> Offsets;          // call -> its clock's offset
};

// The first word of a line picks what the rest means, and lines with another first word are passed
// over. A file that cannot be opened gives an empty Truth and no error, so a caller has to look at
// the contents.
Truth ReadTruth(const std::string& path) {
    Truth t;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "period") {
            // Skips "period" and the space after it, 6 + 1 characters. The two times are parted by
            // a bar because a time has a space inside, where >> would cut it.
            const std::string rest = line.substr(7);
            const size_t bar = rest.find('|');
            t.PeriodStart = ParsePeriodTime(rest.substr(0, bar));
            t.PeriodEnd = ParsePeriodTime(rest.substr(bar + 1));
        } else if (kind == "window") {
            in >> t.Window;
        } else if (kind == "replaced") {
            std::string call, file;
            in >> call >> file;
            t.Replaced[call] = file;
        } else if (kind == "entry") {
            std::string call, file;
            int offset = 0;
            in >> call >> file >> offset;
            t.Offsets[call] = offset;
        } else if (kind == "qso") {
            std::string owner, call, verdict;
            int band = 0, minute = 0;
            in >> owner >> band >> minute >> call >> verdict;
            // Two lines with the same four values would leave one verdict, the later one.
            t.Verdicts[{owner, band, minute, call}] = verdict;
        }
    }
    return t;
}

class ContestCheckTest : public ::testing::Test {
  protected:
    // The country table is a global, so one load before the first test serves the whole suite.
    static void SetUpTestSuite() { DxccTable.LoadTable(KORVANT_SOURCE_DIR "/data/ARRL.DX"); }

    // Makes a contest with make-contest into the temp folder's sub folder name.
    std::string MakeContest(const std::string& name, const std::string& args) {
        const std::string folder = Dir.File(name);
        const std::string command = std::string(KORVANT_BUILD_DIR "/make-contest --prefixes ") +
                                    KORVANT_SOURCE_DIR "/data/ARRL.DX " + args + " " + folder +
                                    " 2>/dev/null";
        // An EXPECT, as an ASSERT cannot be used in a function that returns a value. After a
        // failure the caller still gets the folder name and goes on. The tool's own messages are
        // thrown away, so the command is shown instead.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return folder;
    }

    // Sets the options before Read and Run. Options not named here, such as RemoveUniques and
    // Penalty, keep what the caller gave them, so a test must set those before calling this.
    void Check(CContestCheck& check, const std::string& folder, const Truth& truth) {
        check.Options.PeriodStart = truth.PeriodStart;
        check.Options.PeriodEnd = truth.PeriodEnd;
        check.Options.Window = truth.Window;
        check.Options.Language = 1;
        // Only the sub folder is read; truth.txt lies beside it and so is not taken for an entry.
        check.Read({folder + "/entries"});
        check.Run();
    }

    // New for each test but shared by all contests within one, so each contest of a test needs its
    // own folder name.
    TempDir Dir;
};

struct ContestRow {
    const char* Name;
    const char* Args;
};

// Contests small enough to read, each with a kind of error made common.
const ContestRow ContestRows[] = {
    {"every error, mixed formats", "--stations 60 --qsos 80 --errors 200 --far 2 --seed 1"},
    {"log sheets", "--stations 40 --qsos 60 --errors 200 --format sheet --seed 2"},
    {"Cabrillo", "--stations 40 --qsos 60 --errors 200 --format cabrillo --seed 3"},
    {"ADIF", "--stations 40 --qsos 60 --errors 200 --format adif --seed 4"},
    {"log data files", "--stations 40 --qsos 60 --errors 200 --format nvr --seed 5"},
    {"busts into calls that sent an entry",
     "--stations 120 --qsos 60 --rate bust-entrant 150 --rate bust 50 --seed 6"},
    {"QSOs at the window's edge and beyond it",
     "--stations 40 --qsos 80 --rate edge 80 --rate time 80 --window 3 --seed 7"},
    {"one pair twice on a band minutes apart, and duplicates",
     "--stations 40 --qsos 80 --rate rework 100 --rate dup 60 --seed 8"},
    {"clocks far off", "--stations 40 --qsos 100 --far 6 --errors 100 --seed 9"},
    {"stations without an entry",
     "--stations 50 --qsos 60 --absent 0.4 --uniques 10 --errors 100 --seed 10"},
};

TEST_F(ContestCheckTest, EveryVerdictEqualsTheTruth) {
    for (const ContestRow& row : ContestRows) {
        SCOPED_TRACE(row.Name);
        // The row's index names the folder, "2" for the third row, since the names have spaces
        // that would split the shell command. The subtraction works only because row is a
        // reference into the array; a copy would give a meaningless number.
        const std::string folder = MakeContest(std::to_string(&row - ContestRows), row.Args);
        const Truth truth = ReadTruth(folder + "/truth.txt");
        // Stops at a missing or empty truth file rather than reporting every QSO as unknown.
        ASSERT_FALSE(truth.Verdicts.empty());
        CContestCheck check;
        Check(check, folder, truth);
        EXPECT_TRUE(check.LeftOut.empty());

        size_t compared = 0, wrong = 0;
        std::set<std::string> kinds;
        std::ostringstream shown;
        for (const CCheckEntry& e : check.Entries)
            for (const CCheckQso& q : e.Qsos) {
                // The key uses the values as read from the entry, so a band, minute or call
                // misread by a format's reader shows up here as a QSO the truth does not hold.
                const auto it = truth.Verdicts.find({e.Call, q.Band, q.Minute, q.Call});
                if (it == truth.Verdicts.end()) {
                    ADD_FAILURE() << e.Call << ": a QSO the truth does not hold: " << q.Call;
                    continue;
                }
                ++compared;
                kinds.insert(it->second);
                // Equal verdicts end the condition early, so wrong counts every difference while
                // only the first ten are printed.
                if (it->second != VerdictKey(q.Result) && ++wrong <= 10)
                    shown << e.Call << " " << q.Band << " " << q.Minute << " " << q.Call
                          << ": truth " << it->second << ", check " << VerdictKey(q.Result) << "\n";
            }
        // The other direction: a QSO of the truth that was lost in reading makes the count too
        // small.
        EXPECT_EQ(compared, truth.Verdicts.size());
        EXPECT_EQ(wrong, 0u) << shown.str();
        // Keeps a row from passing on a contest that came out with hardly any kinds of verdict.
        EXPECT_GE(kinds.size(), 3u);
        // A clock far off: its QSOs are confirmed once its offset is allowed
        // for, and marked so.
        for (const CCheckEntry& e : check.Entries) {
            if (std::abs(truth.Offsets.at(e.Call)) <= 10)
                continue;
            size_t marked = 0, due = 0;
            for (const CCheckQso& q : e.Qsos) {
                if (q.Result != Verdict::Confirmed)
                    continue;
                const CCheckEntry& other = check.Entries[size_t(q.OtherEntry)];
                // What matters is the difference between the two clocks. With a window of 5,
                // offsets of 30 and 0 differ by 30, more than 10, so the mark is due; 30 and 28
                // differ by 2 and the QSO is left out of both counts.
                if (std::abs(truth.Offsets.at(e.Call) - truth.Offsets.at(other.Call)) >
                    2 * truth.Window) {
                    ++due;
                    marked += q.ByOffset;
                }
            }
            // Without this, an entry with no such QSO would pass the next line as 0 equal to 0.
            EXPECT_GT(due, 0u) << e.Call;
            EXPECT_EQ(marked, due) << e.Call;
        }
        // The resubmission: the later file counts, the earlier is named.
        for (const auto& [call, file] : truth.Replaced) {
            bool named = false;
            // The slash makes the whole file name match, not just the end of a longer one.
            for (const CResubmission& r : check.Resubmissions)
                named = named || (r.Call == call && r.Replaced.ends_with("/" + file));
            EXPECT_TRUE(named) << call;
        }
    }
}

// Counts the score again from the truth's verdicts, using the check's own points and multiplier of
// each QSO. A wrong verdict or a wrong sum shows here, but a wrong point value would not.
TEST_F(ContestCheckTest, TheRescoringEqualsACountOfTheQsosThatStand) {
    const std::string folder =
        MakeContest("c", "--stations 50 --qsos 80 --errors 200 --absent 0.2 --uniques 6 --seed 11");
    const Truth truth = ReadTruth(folder + "/truth.txt");
    for (bool removeUniques : {false, true}) {
        SCOPED_TRACE(removeUniques ? "uniques removed" : "uniques kept");
        CContestCheck check;
        check.Options.RemoveUniques = removeUniques;
        Check(check, folder, truth);
        for (const CCheckEntry& e : check.Entries) {
            SCOPED_TRACE(e.Call);
            uint32_t qsos = 0, points = 0;
            std::set<std::pair<int, std::string>> multis;
            for (const CCheckQso& q : e.Qsos) {
                const std::string verdict = truth.Verdicts.at({e.Call, q.Band, q.Minute, q.Call});
                // An unchecked QSO stands like a confirmed one; a unique stands only while uniques
                // are kept.
                const bool stands = verdict == "confirmed" || verdict == "unchecked" ||
                                    (verdict == "unique" && !removeUniques);
                if (!stands || q.Marked)
                    continue;
                // A QSO worth no points is not counted as a QSO, though its multiplier is still
                // looked at below.
                qsos += q.Points != 0;
                points += q.Points;
                // The band is part of the key, so one multiplier worked on two bands counts twice.
                // A negative category means the text is no multiplier.
                if (MultCategoryOf(q.Mult) >= 0)
                    multis.insert({q.Band, q.Mult});
            }
            // The bands use indexes 0 to ContestBands - 1; the slot after them holds the total.
            EXPECT_EQ(e.Checked.Qsos[ContestBands], qsos);
            EXPECT_EQ(e.Checked.Points[ContestBands], points);
            EXPECT_EQ(e.Checked.Multis[ContestBands], multis.size());
            EXPECT_LE(e.Checked.Score(), e.Claimed.Score());
        }
    }
}

TEST_F(ContestCheckTest, ThePenaltyTakesPointsPerNotInLogAndBustedCall) {
    const std::string folder =
        MakeContest("p", "--stations 40 --qsos 60 --rate nil 60 --rate bust 60 --seed 12");
    const Truth truth = ReadTruth(folder + "/truth.txt");
    CContestCheck plain, penalised;
    penalised.Options.Penalty = 2;
    Check(plain, folder, truth);
    Check(penalised, folder, truth);
    // Entries are paired by index below, which needs both runs to list the same entries in the
    // same order.
    ASSERT_EQ(plain.Entries.size(), penalised.Entries.size());
    uint32_t taken = 0;
    for (size_t i = 0; i < plain.Entries.size(); ++i) {
        const CCheckEntry &a = plain.Entries[i], &b = penalised.Entries[i];
        // Taken off on the QSO's band, never below nothing.
        uint32_t perBand[ContestBands] = {}, expected = 0;
        for (const CCheckQso& q : a.Qsos)
            if (q.Result == Verdict::NotInLog || q.Result == Verdict::BustedCall)
                perBand[q.Band] += 2 * q.Points;
        // Capped band by band: three such QSOs of 2 points ask for 12, but a band with 10 checked
        // points gives up only 10, and the rest is not taken from another band.
        for (int band = 0; band < ContestBands; ++band)
            expected += std::min(perBand[band], a.Checked.Points[band]);
        EXPECT_EQ(a.Checked.Points[ContestBands] - b.Checked.Points[ContestBands], expected)
            << a.Call;
        taken += expected;
    }
    // Shows that the contest had something to penalise; otherwise all the differences could be
    // zero.
    EXPECT_GT(taken, 0u);
}

// The seed and the sizes stay the same and only the format changes. The first format's results
// become the measure for the others, compared call by call on both scores, the QSO total and the
// verdict counts.
TEST_F(ContestCheckTest, AContestInAllFormatsChecksAsInOneFormat) {
    const char* const formats[] = {"mixed", "sheet", "cabrillo", "adif", "nvr"};
    std::map<std::string, std::vector<uint32_t>> first;
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        const std::string folder = MakeContest(
            std::string("f-") + format,
            std::string("--stations 40 --qsos 60 --errors 150 --resubmit 0 --seed 13 --format ") +
                format);
        const Truth truth = ReadTruth(folder + "/truth.txt");
        CContestCheck check;
        Check(check, folder, truth);
        std::map<std::string, std::vector<uint32_t>> results;
        for (const CCheckEntry& e : check.Entries) {
            std::vector<uint32_t>& r = results[e.Call];
            r = {e.Claimed.Score(), e.Checked.Score(), e.Checked.Qsos[ContestBands]};
            r.insert(r.end(), std::begin(e.Counts), std::end(e.Counts));
        }
        if (first.empty())
            first = results;
        else
            EXPECT_EQ(results, first);
    }
}

// A swap of two neighbours is one edit, so JA1ACB is apart from JA1ABC, while JA1BCA moves the A
// past two letters and is not. Equal calls are not apart either.
TEST(OneEditApart, ChangedAddedLeftOutOrSwapped) {
    struct Row {
        const char* A;
        const char* B;
        bool Apart;
    } rows[] = {
        {"JA1ABC", "JA1ABD", true},  {"JA1ABC", "JA1ACB", true},  {"JA1ABC", "JA1ABCD", true},
        {"JA1ABC", "JA1AB", true},   {"JA1ABC", "JA1ABC", false}, {"JA1ABC", "JA1BCA", false},
        {"JA1ABC", "JA2ABD", false}, {"JA1ABC", "JA1A", false},   {"K1AB", "1KAB", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.A) + " " + row.B);
        EXPECT_EQ(OneEditApart(row.A, row.B), row.Apart);
        // Both orders are tried, as a letter added seen from one side is a letter left out seen
        // from the other.
        EXPECT_EQ(OneEditApart(row.B, row.A), row.Apart);
    }
}

} // namespace
