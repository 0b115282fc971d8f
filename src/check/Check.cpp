// SPDX-License-Identifier: GPL-3.0-or-later
// Matching the entries against each other, the verdicts and the rescoring.
//
// Every lookup goes through an index: an entry's QSOs by worked call and band
// (ByPair), by band and time (ByBandTime), and all entries' QSOs by worked
// call and band in the time of the corrected clocks (Worked). So the check
// grows with the number of QSOs, not with their square.
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "check/Check.h"
#include "check/CheckText.h"
#include "reports/Reports.h"
#include "totalizer/Mult.h"

namespace {

struct VerdictTexts {
    const char* Key;
    const char* English;
    const char* Japanese;
};
const VerdictTexts Texts[VerdictCount] = {
    {"confirmed", "Confirmed", "確認済み"},
    {"not-in-log", "Not in log", "相手ログになし"},
    {"busted-call", "Busted call", "コールサイン誤り"},
    {"busted-exchange", "Busted exchange", "ナンバー誤り"},
    {"band-mismatch", "Band mismatch", "バンド不一致"},
    {"outside-period", "Outside the contest period", "コンテスト期間外"},
    {"duplicate", "Duplicate", "重複"},
    {"unique", "Unique", "ユニーク"},
    {"unchecked", "Unchecked", "未照合"},
};

// How far apart two logs' times of one QSO may be before the clock offsets
// are known: clocks far off are found within this.
constexpr int32_t OffsetSearchMinutes = 180;

struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

uint64_t PairKey(int32_t callId, int band) {
    return uint64_t(uint32_t(callId)) << 3 | uint64_t(band);
}

// The exchange as compared: the number after the RST, or the whole report
// with the RST checked as well.
std::string_view ExchangeOf(const char* report, bool withRst) {
    std::string_view r = report;
    if (withRst)
        return r;
    return r.size() > 3 ? r.substr(3) : std::string_view();
}

int32_t Median(std::vector<int32_t>& values) {
    const size_t mid = (values.size() - 1) / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    return values[mid];
}

} // namespace

const char* VerdictName(Verdict verdict, int language) {
    const VerdictTexts& t = Texts[int(verdict)];
    return language == 0 ? t.Japanese : t.English;
}

const char* VerdictKey(Verdict verdict) {
    return Texts[int(verdict)].Key;
}

bool VerdictFromKey(std::string_view key, Verdict& verdict) {
    for (int v = 0; v < VerdictCount; ++v)
        if (key == Texts[v].Key) {
            verdict = Verdict(v);
            return true;
        }
    return false;
}

const char* EntryFormatName(EntryFormat format) {
    switch (format) {
    case EntryFormat::LogSheet:
        return "log sheet";
    case EntryFormat::Cabrillo:
        return "Cabrillo";
    case EntryFormat::Adif:
        return "ADIF";
    default:
        return "log data file";
    }
}

bool OneEditApart(std::string_view a, std::string_view b) {
    if (a.size() == b.size()) {
        size_t first = a.size();
        int differences = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                if (differences++ == 0)
                    first = i;
                if (differences > 2)
                    return false;
            }
        if (differences == 1)
            return true;
        // Two neighbours swapped.
        return differences == 2 && first + 1 < a.size() && a[first] == b[first + 1] &&
               a[first + 1] == b[first];
    }
    if (a.size() + 1 == b.size())
        std::swap(a, b);
    if (b.size() + 1 != a.size())
        return false;
    // b is a with one character left out.
    size_t i = 0;
    while (i < b.size() && a[i] == b[i])
        ++i;
    return a.substr(i + 1) == b.substr(i);
}

void ParallelFor(size_t n, unsigned threads, const std::function<void(size_t)>& fn) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, n));
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i)
            fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i = next++; i < n; i = next++)
                fn(i);
        });
    for (std::thread& t : pool)
        t.join();
}

void CContestCheck::Step(size_t done, size_t total) {
    static std::mutex progressLock;
    if (!Progress)
        return;
    std::lock_guard<std::mutex> hold(progressLock);
    Progress(done, total);
}

void CContestCheck::NumberCalls() {
    // Entries' calls first: an entry's number is its call's.
    std::unordered_map<std::string, int32_t, TransparentHash, std::equal_to<>> ids;
    Calls.clear();
    size_t total = 0;
    for (const CCheckEntry& e : Entries)
        total += e.Qsos.size();
    ids.reserve(Entries.size() + total / 4);
    for (const CCheckEntry& e : Entries) {
        ids.emplace(e.Call, int32_t(Calls.size()));
        Calls.push_back(e.Call);
    }
    for (CCheckEntry& e : Entries)
        for (CCheckQso& q : e.Qsos) {
            const std::string_view call = q.Call;
            auto it = ids.find(call);
            if (it == ids.end()) {
                it = ids.emplace(std::string(call), int32_t(Calls.size())).first;
                Calls.emplace_back(call);
            }
            q.WorkedId = it->second;
        }
}

void CContestCheck::EstimateOffsets() {
    const int32_t entries = int32_t(Entries.size());
    std::vector<int32_t> offsets(Entries.size(), 0), next(Entries.size(), 0);
    // Each round: an entry's offset is the median of its time differences
    // to the QSOs that other entries hold, those entries' own offsets taken
    // out. A few rounds settle a clock far off among clocks nearly right,
    // and the offsets then agree with each other to the minute.
    for (int round = 0; round < 10; ++round) {
        ParallelFor(Entries.size(), Options.Threads, [&](size_t a) {
            CCheckEntry& A = Entries[a];
            std::vector<int32_t> differences;
            differences.reserve(A.Qsos.size());
            for (const CCheckQso& q : A.Qsos) {
                if (q.Duplicate || q.WorkedId >= entries || q.WorkedId == int32_t(a))
                    continue;
                const CCheckEntry& B = Entries[size_t(q.WorkedId)];
                const uint64_t key = PairKey(int32_t(a), q.Band);
                auto it = std::lower_bound(B.ByPair.begin(), B.ByPair.end(),
                                           std::pair<uint64_t, int32_t>(key, INT32_MIN));
                int32_t best = 0, bestDistance = OffsetSearchMinutes + 1;
                for (; it != B.ByPair.end() && it->first == key; ++it) {
                    const int32_t d = q.Minute - (B.Qsos[size_t(it->second)].Minute -
                                                  offsets[size_t(q.WorkedId)]);
                    if (std::abs(d - offsets[a]) < bestDistance) {
                        best = d;
                        bestDistance = std::abs(d - offsets[a]);
                    }
                }
                if (bestDistance <= OffsetSearchMinutes)
                    differences.push_back(best);
            }
            next[a] = differences.size() >= 3 ? Median(differences) : 0;
            A.OffsetSamples = uint32_t(differences.size());
        });
        const bool settled = round > 0 && offsets == next;
        offsets.swap(next);
        if (settled)
            break;
    }
    for (size_t a = 0; a < Entries.size(); ++a)
        Entries[a].Offset = offsets[a];
}

void CContestCheck::MatchEntry(size_t a) {
    CCheckEntry& A = Entries[a];
    const int32_t entries = int32_t(Entries.size());
    for (CCheckQso& q : A.Qsos) {
        if (q.WorkedId >= entries || q.WorkedId == int32_t(a))
            continue;
        const CCheckEntry& B = Entries[size_t(q.WorkedId)];
        const uint64_t key = PairKey(int32_t(a), q.Band);
        auto it = std::lower_bound(B.ByPair.begin(), B.ByPair.end(),
                                   std::pair<uint64_t, int32_t>(key, INT32_MIN));
        const int32_t at = q.Minute - A.Offset;
        int32_t best = -1, bestDistance = INT32_MAX;
        bool bestExchange = false;
        const std::string_view received = ExchangeOf(q.Rcvd, Options.CheckRst);
        for (; it != B.ByPair.end() && it->first == key; ++it) {
            const CCheckQso& r = B.Qsos[size_t(it->second)];
            const int32_t distance = std::abs(at - (r.Minute - B.Offset));
            if (distance > Options.Window)
                continue;
            const bool exchange = received == ExchangeOf(r.Sent, Options.CheckRst);
            // A QSO whose exchange agrees comes first, then the nearest.
            if ((exchange && !bestExchange) ||
                (exchange == bestExchange && distance < bestDistance)) {
                best = it->second;
                bestDistance = distance;
                bestExchange = exchange;
            }
        }
        if (best >= 0) {
            q.Matched = true;
            q.ExchangeOk = bestExchange;
            q.OtherEntry = q.WorkedId;
            q.OtherQso = best;
            q.ByOffset = std::abs(q.Minute - B.Qsos[size_t(best)].Minute) > Options.Window;
        }
    }
}

void CContestCheck::BuildWorkedIndex() {
    const size_t ids = Calls.size();
    WorkedStart.assign(ids * ContestBands + 1, 0);
    for (const CCheckEntry& e : Entries)
        for (const CCheckQso& q : e.Qsos)
            ++WorkedStart[size_t(q.WorkedId) * ContestBands + size_t(q.Band) + 1];
    for (size_t i = 1; i < WorkedStart.size(); ++i)
        WorkedStart[i] += WorkedStart[i - 1];
    Worked.resize(WorkedStart.back());
    WorkedMinute.resize(WorkedStart.back());
    std::vector<uint32_t> fill(WorkedStart.begin(), WorkedStart.end() - 1);
    AppearCount.assign(ids, 0);
    std::vector<int32_t> lastEntry(ids, -1);
    for (size_t e = 0; e < Entries.size(); ++e) {
        const CCheckEntry& E = Entries[e];
        for (size_t i = 0; i < E.Qsos.size(); ++i) {
            const CCheckQso& q = E.Qsos[i];
            const size_t slot = fill[size_t(q.WorkedId) * ContestBands + size_t(q.Band)]++;
            Worked[slot] = {int32_t(e), int32_t(i)};
            WorkedMinute[slot] = q.Minute - E.Offset;
            if (lastEntry[size_t(q.WorkedId)] != int32_t(e)) {
                lastEntry[size_t(q.WorkedId)] = int32_t(e);
                ++AppearCount[size_t(q.WorkedId)];
            }
        }
    }
    // Each call and band in the time of the corrected clocks.
    ParallelFor(ids * ContestBands, Options.Threads, [&](size_t bucket) {
        const size_t from = WorkedStart[bucket], to = WorkedStart[bucket + 1];
        if (to - from < 2)
            return;
        std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> items;
        items.reserve(to - from);
        for (size_t i = from; i < to; ++i)
            items.push_back({WorkedMinute[i], Worked[i]});
        std::sort(items.begin(), items.end());
        for (size_t i = from; i < to; ++i) {
            WorkedMinute[i] = items[i - from].first;
            Worked[i] = items[i - from].second;
        }
    });
}

void CContestCheck::JudgeEntry(size_t a) {
    CCheckEntry& A = Entries[a];
    const int32_t entries = int32_t(Entries.size());
    const int32_t window = Options.Window;
    const std::string& ownCall = A.Call;
    for (CCheckQso& q : A.Qsos) {
        if (q.Duplicate) {
            q.Result = Verdict::Duplicate;
            continue;
        }
        if (q.OutOfPeriod) {
            q.Result = Verdict::OutsidePeriod;
            continue;
        }
        const int32_t at = q.Minute - A.Offset;
        if (q.WorkedId < entries && q.WorkedId != int32_t(a)) {
            if (q.Matched) {
                q.Result = q.ExchangeOk ? Verdict::Confirmed : Verdict::BustedExchange;
                continue;
            }
            const CCheckEntry& B = Entries[size_t(q.WorkedId)];
            // The other entry holds the QSO at that time on another band, and
            // nothing on that band confirms it.
            bool found = false;
            for (int band = 0; band < ContestBands && !found; ++band) {
                if (band == q.Band)
                    continue;
                const uint64_t key = PairKey(int32_t(a), band);
                for (auto it = std::lower_bound(B.ByPair.begin(), B.ByPair.end(),
                                                std::pair<uint64_t, int32_t>(key, INT32_MIN));
                     it != B.ByPair.end() && it->first == key; ++it) {
                    const CCheckQso& r = B.Qsos[size_t(it->second)];
                    if (!r.Matched && !r.Duplicate &&
                        std::abs(at - (r.Minute - B.Offset)) <= window) {
                        q.Result = Verdict::BandMismatch;
                        q.OtherEntry = q.WorkedId;
                        q.OtherQso = it->second;
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                continue;
            // The other station copied this one's call wrong: its entry holds,
            // on this band at this time, a QSO with a call one character away
            // that nothing confirms. This side copied right and keeps the QSO.
            const int32_t from = at + B.Offset - window, to = at + B.Offset + window;
            auto first = std::lower_bound(
                B.ByBandTime.begin(), B.ByBandTime.end(), std::pair<int, int32_t>(q.Band, from),
                [&B](int32_t i, const std::pair<int, int32_t>& k) {
                    const CCheckQso& r = B.Qsos[size_t(i)];
                    return r.Band != k.first ? r.Band < k.first : r.Minute < k.second;
                });
            for (auto it = first; it != B.ByBandTime.end(); ++it) {
                const CCheckQso& r = B.Qsos[size_t(*it)];
                if (r.Band != q.Band || r.Minute > to)
                    break;
                if (!r.Matched && !r.Duplicate && r.WorkedId != int32_t(a) &&
                    OneEditApart(r.Call, ownCall)) {
                    q.Result = Verdict::Confirmed;
                    q.OtherEntry = q.WorkedId;
                    q.OtherQso = *it;
                    q.ByOffset = std::abs(q.Minute - r.Minute) > window;
                    found = true;
                    break;
                }
            }
            if (!found)
                q.Result = Verdict::NotInLog;
            continue;
        }
        // The call sent no entry.
        if (AppearCount[size_t(q.WorkedId)] >= 2) {
            q.Result = Verdict::Unchecked;
            continue;
        }
        // A call nobody else logged: a busted call when an entry of a call one
        // character away holds a QSO with this station on the band at that
        // time that nothing confirms.
        q.Result = Verdict::Unique;
        const size_t bucket = size_t(a) * ContestBands + size_t(q.Band);
        const uint32_t begin = WorkedStart[bucket], end = WorkedStart[bucket + 1];
        auto lo =
            std::lower_bound(WorkedMinute.begin() + begin, WorkedMinute.begin() + end, at - window);
        for (size_t i = size_t(lo - WorkedMinute.begin());
             i < end && WorkedMinute[i] <= at + window; ++i) {
            const auto [o, r] = Worked[i];
            const CCheckQso& other = Entries[size_t(o)].Qsos[size_t(r)];
            if (o != int32_t(a) && !other.Matched && !other.Duplicate &&
                OneEditApart(Entries[size_t(o)].Call, q.Call)) {
                q.Result = Verdict::BustedCall;
                q.OtherEntry = o;
                q.OtherQso = r;
                break;
            }
        }
    }
}

void CContestCheck::ScoreEntry(size_t a, bool claimed) {
    CCheckEntry& A = Entries[a];
    // The scoring pass's own step, walked band by band in time order: once
    // over every QSO (the claimed score, and the duplicates), once over the
    // QSOs that stand (the checked score). A removed QSO's multiplier goes
    // only when no QSO that stands holds it.
    struct Sets {
        CMULT ByCategory[MultCategories][ContestBands];
    };
    auto pass = [&](CCheckScore& score, bool claimed) {
        auto sets = std::make_unique<Sets>();
        CMULT(&byCategory)[MultCategories][ContestBands] = sets->ByCategory;
        score = CCheckScore();
        for (int band = 0; band < ContestBands; ++band) {
            for (CCheckQso& q : A.Qsos) {
                if (q.Band != band)
                    continue;
                // A QSO outside the contest period is no contest QSO of the
                // entry, as a totalization run with the period leaves it out.
                if (q.OutOfPeriod)
                    continue;
                if (!claimed) {
                    const Verdict v = q.Result;
                    const bool stands = v == Verdict::Confirmed || v == Verdict::Unchecked ||
                                        (v == Verdict::Unique && !Options.RemoveUniques);
                    if (!stands)
                        continue;
                }
                const char points[2] = {char('0' + q.Points % 10), 0};
                const CQsoTally tally =
                    TallyQso(byCategory, band, q.Call, q.Marked ? "*INV*" : q.Mult, points);
                if (claimed)
                    q.Duplicate = tally.Duplicate;
                score.Points[band] += tally.Points;
                if (tally.Points != 0)
                    ++score.Qsos[band];
            }
            for (int category = MultJA; category <= MultDXCC; ++category)
                score.Multis[band] += uint32_t(byCategory[category][band].count);
        }
    };
    if (claimed) {
        pass(A.Claimed, true);
        for (int band = 0; band < ContestBands; ++band) {
            A.Claimed.Qsos[ContestBands] += A.Claimed.Qsos[band];
            A.Claimed.Points[ContestBands] += A.Claimed.Points[band];
            A.Claimed.Multis[ContestBands] += A.Claimed.Multis[band];
        }
        return;
    }
    pass(A.Checked, false);
    // The penalty: further points off per not-in-log and busted call, on the
    // band of the QSO, never below zero.
    A.Penalty = 0;
    for (const CCheckQso& q : A.Qsos)
        if (q.Result == Verdict::NotInLog || q.Result == Verdict::BustedCall) {
            const uint32_t off = std::min(A.Checked.Points[q.Band], Options.Penalty * q.Points);
            A.Checked.Points[q.Band] -= off;
            A.Penalty += off;
        }
    for (int band = 0; band < ContestBands; ++band) {
        A.Checked.Qsos[ContestBands] += A.Checked.Qsos[band];
        A.Checked.Points[ContestBands] += A.Checked.Points[band];
        A.Checked.Multis[ContestBands] += A.Checked.Multis[band];
    }
    for (uint32_t& c : A.Counts)
        c = 0;
    for (const CCheckQso& q : A.Qsos)
        ++A.Counts[int(q.Result)];
}

void CContestCheck::Run() {
    const size_t n = Entries.size();
    const size_t steps = n * 4;
    std::atomic<size_t> done{0};
    auto stage = [&](const std::function<void(size_t)>& work) {
        ParallelFor(n, Options.Threads, [&](size_t a) {
            if (Cancel)
                return;
            work(a);
            Step(++done, steps);
        });
    };
    // The claimed score (which finds the duplicates) and the indexes of each entry.
    NumberCalls();
    stage([&](size_t a) {
        CCheckEntry& A = Entries[a];
        ScoreEntry(a, true);
        A.ByPair.resize(A.Qsos.size());
        A.ByBandTime.resize(A.Qsos.size());
        for (size_t i = 0; i < A.Qsos.size(); ++i) {
            A.ByPair[i] = {PairKey(A.Qsos[i].WorkedId, A.Qsos[i].Band), int32_t(i)};
            A.ByBandTime[i] = int32_t(i);
        }
        std::sort(A.ByPair.begin(), A.ByPair.end());
        std::stable_sort(A.ByBandTime.begin(), A.ByBandTime.end(), [&A](int32_t x, int32_t y) {
            const CCheckQso &p = A.Qsos[size_t(x)], &q = A.Qsos[size_t(y)];
            return p.Band != q.Band ? p.Band < q.Band : p.Minute < q.Minute;
        });
    });
    if (Cancel)
        return;
    EstimateOffsets();
    stage([&](size_t a) { MatchEntry(a); });
    BuildWorkedIndex();
    stage([&](size_t a) { JudgeEntry(a); });
    stage([&](size_t a) { ScoreEntry(a, false); });
    if (Cancel)
        return;
    // What others logged with a station that it did not log.
    for (size_t e = 0; e < n; ++e) {
        const CCheckEntry& E = Entries[e];
        for (size_t i = 0; i < E.Qsos.size(); ++i) {
            const CCheckQso& q = E.Qsos[i];
            if (q.Result == Verdict::NotInLog && q.WorkedId < int32_t(n))
                Entries[size_t(q.WorkedId)].Missing.push_back({int32_t(e), int32_t(i)});
        }
    }
}
