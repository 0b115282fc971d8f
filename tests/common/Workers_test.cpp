// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Pieces of work that wait for one another all run, even when there are
// more of them than threads waiting: a piece never waits for a thread.
TEST(WorkerThread, PiecesThatWaitForOneAnotherAllRun) {
    PrepareWorkerThreads(2);
    constexpr int Pieces = 12;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::vector<CWorkerThread> workers;
    for (int k = 0; k < Pieces; ++k)
        workers.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++arrived;
            changed.notify_all();
            // Each waits until every one has begun.
            changed.wait(lock, [&] { return arrived == Pieces; });
        });
    for (CWorkerThread& worker : workers) {
        EXPECT_TRUE(worker.joinable());
        worker.join();
        EXPECT_FALSE(worker.joinable());
    }
    EXPECT_EQ(arrived, Pieces);
}

// A thread whose work has ended takes the next piece: one after the other,
// the pieces run on the threads kept, and what a piece wrote is seen after
// its join (or its worker's end, or a move over it).
TEST(WorkerThread, EndedThreadsTakeTheNextPieces) {
    std::vector<std::thread::id> ran;
    for (int k = 0; k < 20; ++k) {
        std::thread::id id;
        {
            CWorkerThread worker([&id] { id = std::this_thread::get_id(); });
        } // waited for here
        EXPECT_NE(id, std::this_thread::get_id());
        ran.push_back(id);
    }
    // Far fewer threads than pieces: the threads were kept and used again.
    std::sort(ran.begin(), ran.end());
    EXPECT_LT(std::unique(ran.begin(), ran.end()) - ran.begin(), 20);

    std::atomic<int> sum{0};
    CWorkerThread worker([&sum] { sum += 1; });
    worker = CWorkerThread([&sum] { sum += 2; }); // the first is waited for first
    worker.join();
    EXPECT_EQ(sum, 3);
}
