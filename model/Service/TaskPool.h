#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/logging/LogInterfaces.h"
#include "model/Service/AsyncTaskBase.h"
#include "platform/WinTypes.h"

namespace Corvane::Model::Service {

// The workers of a manager for the life of one service thread, driven the
// same way by every manager: jobs go to the idle task at the front; a task
// whose job has ended is collected and goes to the back of the idle tasks.
// Used on the service thread only, so it has no lock.
//
//   TaskPool<ProxyShotCombiner> pool("ProxyShotCombiner", settings.parallel, LogManager().Get(),
//                                    [this](std::string name) { return std::make_unique<ProxyShotCombiner>(...); });
//   RunPasses(PassInterval, [&] {
//       if (pool.HasIdleTask() && ...) pool.StartNext([&](ProxyShotCombiner& task) { ...; return S_OK; });
//       pool.CollectEnded([&](ProxyShotCombiner& task) { Finish(task.Result(), ...); });
//   });
//   pool.EndRunning([&](ProxyShotCombiner& task) { ... });
template <class Task>
class TaskPool {
    static_assert(std::is_base_of_v<AsyncTaskBase, Task>, "pool tasks are AsyncTaskBase tasks");

public:
    // count tasks (at least one), named taskClass followed by "(k)" with
    // k = 1..count and made by make(name), each given logManager, and
    // taskEnded (when given) as the notice of each ended job.
    template <class Make>
    TaskPool(std::string_view taskClass, int32_t count, quenna::logging::ILogManager* logManager, Make&& make,
             const std::function<void()>& taskEnded = {}) {
        const int32_t tasks = count < 1 ? 1 : count;
        for (int32_t number = 1; number <= tasks; ++number) {
            std::unique_ptr<Task> task = make(std::string(taskClass) + "(" + std::to_string(number) + ")");
            task->SetLogManager(logManager);
            if (taskEnded) task->SetEndNotice(taskEnded);
            idle_.push_back(std::move(task));
        }
    }
    // The remaining tasks go, running ones first; each stops itself and
    // waits for its thread.
    ~TaskPool() { running_.clear(); }
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    bool HasIdleTask() const { return !idle_.empty(); }
    bool HasRunningTask() const { return !running_.empty(); }

    // Gives a job to the idle task at the front: joins the thread of its job
    // before (Stop without limit), lets prepare(task) fill in the job, then
    // starts it. On S_OK the task is running; otherwise it stays idle and the
    // failure of prepare (nothing started) or of Start is returned. S_FALSE
    // when no task is idle.
    template <class Prepare>
    HRESULT StartNext(Prepare&& prepare) {
        if (idle_.empty()) return S_FALSE;
        Task& task = *idle_.front();
        task.Stop(-1);
        const HRESULT prepared = prepare(task);
        if (FAILED(prepared)) return prepared;
        const HRESULT started = task.Start();
        if (started != S_OK) return started;
        running_.push_back(std::move(idle_.front()));
        idle_.pop_front();
        return S_OK;
    }

    // finished(task) for every running task whose job has ended, in the order
    // they were started; each then goes to the back of the idle tasks.
    template <class Finished>
    void CollectEnded(Finished&& finished) {
        for (auto it = running_.begin(); it != running_.end();) {
            if (!(*it)->HasEnded()) {
                ++it;
                continue;
            }
            finished(**it);
            idle_.push_back(std::move(*it));
            it = running_.erase(it);
        }
    }

    // Stops the first running task for which matches(task) holds and whose
    // job has not ended yet (Stop without limit) and moves it to the back of
    // the idle tasks, so that it is never collected. False when there is none.
    template <class Matches>
    bool StopRunning(Matches&& matches) {
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if ((*it)->HasEnded() || !matches(static_cast<const Task&>(**it))) continue;
            (*it)->Stop(-1);
            idle_.push_back(std::move(*it));
            running_.erase(it);
            return true;
        }
        return false;
    }

    // visit(task) for every running task, in the order they were started.
    template <class Visit>
    void ForEachRunning(Visit&& visit) const {
        for (const std::unique_ptr<Task>& task : running_) visit(*task);
    }

    // When the service's loop has ended: handle(task) for every task still
    // running, in order, after which the task is destroyed (it stops itself
    // and waits for its thread).
    template <class Handle>
    void EndRunning(Handle&& handle) {
        while (!running_.empty()) {
            handle(*running_.front());
            running_.pop_front();
        }
    }

private:
    std::deque<std::unique_ptr<Task>> idle_;
    std::list<std::unique_ptr<Task>> running_;
};

}  // namespace Corvane::Model::Service
