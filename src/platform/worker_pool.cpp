// The workers and their queue.
#include "platform/worker_pool.hpp"

#include <exception>

#include "platform/panic_log.hpp"

namespace shop::platform {

WorkerPool::WorkerPool(std::size_t workers) {
    threads_.reserve(workers);
    // Every thread captures `this`, so the pool must stay at one address for its whole life.
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        // Setting the flag under the mutex means a worker that has just checked the predicate
        // cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::string name, std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({std::move(name), std::move(task)});
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            // After stopping, the predicate stays true. A non-empty queue keeps being drained, and
            // a worker returns only once the queue is empty.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            // The task runs without the lock, so other workers keep taking tasks meanwhile.
            task.body();
        } catch (...) {
            platform::record_task_failure(task.name, std::current_exception());
        }
    }
}

}  // namespace shop::platform
