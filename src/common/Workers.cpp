// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Workers.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct CWorkerThread::Ending {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done = false;
};

namespace {

// A kept thread: it runs the tasks handed to it one after the other and
// waits among the idle ones in between.
struct CWorker {
    std::mutex Mutex;
    std::condition_variable Handed;
    std::function<void()> Task;
    std::shared_ptr<CWorkerThread::Ending> Job;
    void Run(bool idleFirst);
};

// The kept threads. Never destroyed: its threads wait on it until the
// process ends, after every static object is gone.
struct CPool {
    std::mutex Mutex;
    std::vector<CWorker*> Idle;
    unsigned Kept = 0; // threads started, idle or working
};

CPool& Pool() {
    static CPool* const pool = new CPool;
    return *pool;
}

void CWorker::Run(bool idleFirst) {
    CPool& pool = Pool();
    if (idleFirst) {
        std::lock_guard<std::mutex> lock(pool.Mutex);
        pool.Idle.push_back(this);
    }
    for (;;) {
        std::function<void()> task;
        std::shared_ptr<CWorkerThread::Ending> job;
        {
            std::unique_lock<std::mutex> lock(Mutex);
            Handed.wait(lock, [this] { return bool(Task); });
            task = std::exchange(Task, nullptr);
            job = std::move(Job);
        }
        [&task]() noexcept { task(); }();
        // What the task holds goes before its end is told: the waiter may
        // then let go of everything the task refers to.
        task = nullptr;
        {
            std::lock_guard<std::mutex> lock(job->Mutex);
            job->Done = true;
        }
        job->Ended.notify_all();
        job.reset();
        std::lock_guard<std::mutex> lock(pool.Mutex);
        pool.Idle.push_back(this);
    }
}

// A new kept thread, idle at once or about to get its first task; nullptr
// when none can be started.
CWorker* StartWorker(bool idleFirst) {
    auto worker = std::make_unique<CWorker>();
    CWorker* const raw = worker.get();
    try {
        std::thread([raw, idleFirst] { raw->Run(idleFirst); }).detach();
    } catch (...) {
        return nullptr;
    }
    // Kept for the process's life, as its thread.
    worker.release();
    std::lock_guard<std::mutex> lock(Pool().Mutex);
    ++Pool().Kept;
    return raw;
}

} // namespace

CWorkerThread::CWorkerThread(std::function<void()> task) {
    auto job = std::make_shared<Ending>();
    CWorker* worker = nullptr;
    {
        CPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.Mutex);
        if (!pool.Idle.empty()) {
            worker = pool.Idle.back();
            pool.Idle.pop_back();
        }
    }
    if (!worker)
        worker = StartWorker(false);
    if (!worker)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread for the task");
    {
        std::lock_guard<std::mutex> lock(worker->Mutex);
        worker->Task = std::move(task);
        worker->Job = job;
    }
    worker->Handed.notify_one();
    Job = std::move(job);
}

CWorkerThread& CWorkerThread::operator=(CWorkerThread&& other) noexcept {
    if (this != &other) {
        if (joinable())
            join();
        Job = std::move(other.Job);
    }
    return *this;
}

CWorkerThread::~CWorkerThread() {
    if (joinable())
        join();
}

void CWorkerThread::join() {
    if (!Job)
        return;
    {
        std::unique_lock<std::mutex> lock(Job->Mutex);
        Job->Ended.wait(lock, [this] { return Job->Done; });
    }
    Job.reset();
}

CPreparedWorkers::~CPreparedWorkers() {
    if (Starter && Starter->joinable())
        Starter->join();
}

CPreparedWorkers PrepareWorkerThreads(unsigned count) {
    CPreparedWorkers prepared;
    unsigned wanted;
    {
        std::lock_guard<std::mutex> lock(Pool().Mutex);
        wanted = count > Pool().Kept ? count - Pool().Kept : 0;
    }
    if (wanted == 0)
        return prepared;
    // Started from a thread of their own: each start costs the caller time.
    try {
        prepared.Starter = std::make_unique<std::thread>([wanted] {
            for (unsigned k = 0; k < wanted; ++k)
                if (!StartWorker(true))
                    return;
        });
    } catch (...) {
        // Without them, the work starts its threads itself.
    }
    return prepared;
}
