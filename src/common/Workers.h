// SPDX-License-Identifier: GPL-3.0-or-later
// CWorkerThread: a thread for one piece of a run's work, used as std::thread
// is, but taken from threads kept waiting for work. A run hands out pieces
// of work dozens of times (the log's readers, the bands' walks and writers,
// the check list and the analysis), and on a busy or virtual machine a new
// thread may take a millisecond to start where a waiting one wakes in a
// tenth of that.
//
// A piece of work never waits for a thread: when none is waiting, a new one
// is started for it (and kept afterwards). So pieces of work may wait for
// one another, as threads of their own may.
#pragma once

#include <functional>
#include <memory>
#include <thread>

class CWorkerThread {
  public:
    CWorkerThread() = default;
    // Runs task on a waiting thread or on a new one; throws std::system_error,
    // as std::thread does, when no thread can be had. A task that throws ends
    // the program, as on a std::thread.
    explicit CWorkerThread(std::function<void()> task);
    CWorkerThread(CWorkerThread&& other) noexcept = default;
    // Waits for the task held before, if any.
    CWorkerThread& operator=(CWorkerThread&& other) noexcept;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;
    // Waits for the task, if it was not waited for.
    ~CWorkerThread();

    bool joinable() const { return Job != nullptr; }
    // Waits until the task has ended.
    void join();

    struct Ending;

  private:
    std::shared_ptr<Ending> Job;
};

// Makes count threads wait for work in all (at most), started in the
// background while the caller goes on: the work of a run that follows finds
// them waiting. The starting ends by the end of the returned guard's life
// (the process ends with no thread half started, which some systems take
// amiss).
class CPreparedWorkers {
  public:
    CPreparedWorkers() = default;
    CPreparedWorkers(CPreparedWorkers&&) noexcept = default;
    CPreparedWorkers& operator=(CPreparedWorkers&&) = delete;
    ~CPreparedWorkers();

  private:
    friend CPreparedWorkers PrepareWorkerThreads(unsigned count);
    std::unique_ptr<std::thread> Starter;
};
CPreparedWorkers PrepareWorkerThreads(unsigned count);
