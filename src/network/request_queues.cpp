// The per-client queues and their workers.
#include "network/request_queues.hpp"

#include <exception>
#include <utility>

#include "platform/panic_log.hpp"

namespace shop::network {

RequestQueues::RequestQueues(std::size_t workers, QueueLimits limits) : limits_(limits) {
    // A running limit of zero would keep offer_turn from ever giving a turn, so it becomes one;
    // zero workers likewise start one thread.
    if (limits_.running == 0) limits_.running = 1;
    threads_.reserve(workers == 0 ? 1 : workers);
    for (std::size_t i = 0; i < (workers == 0 ? 1 : workers); ++i) threads_.emplace_back([this] { work(); });
}

// Idle workers wake on stopping_ and return; a worker inside a task ends it first, its later find
// misses the swapped-out queue, and it exits at its next wait.
RequestQueues::~RequestQueues() {
    std::unordered_map<std::string, Queue> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // The jobs hold their connections; they go outside the lock.
        dropped.swap(queues_);
        turns_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

bool RequestQueues::submit(const std::string& client, Cancelled cancelled, std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return false;
        Queue& queue = queues_[client];
        // Running and waiting together are held to the sum of both limits: with the defaults 4 and
        // 64, the 69th unfinished request of one client is refused.
        if (queue.running + queue.waiting.size() >= limits_.running + limits_.waiting) {
            if (queue.running == 0 && queue.waiting.empty()) queues_.erase(client);
            return false;
        }
        queue.waiting.push_back({std::move(cancelled), std::move(task)});
        offer_turn(client, queue);
    }
    wake_.notify_one();
    return true;
}

void RequestQueues::offer_turn(const std::string& client, Queue& queue) {
    // in_turn keeps a client's name in turns_ at most once, so a client with many waiting jobs
    // holds one place in line, not one per job.
    if (queue.in_turn || queue.waiting.empty() || queue.running >= limits_.running) return;
    queue.in_turn = true;
    turns_.push_back(client);
}

void RequestQueues::work() {
    for (;;) {
        Job job;
        std::string client;
        std::vector<Job> dropped;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
            if (stopping_) return;
            client = std::move(turns_.front());
            turns_.pop_front();
            Queue& queue = queues_[client];
            queue.in_turn = false;
            // A request given up while it waited is dropped without a turn.
            while (!queue.waiting.empty() && queue.waiting.front().cancelled && queue.waiting.front().cancelled->load()) {
                dropped.push_back(std::move(queue.waiting.front()));
                queue.waiting.pop_front();
            }
            // An emptied queue is erased only when nothing of it runs, since a running job's end
            // still looks it up to lower the count.
            if (queue.waiting.empty()) {
                if (queue.running == 0) queues_.erase(client);
            } else {
                job = std::move(queue.waiting.front());
                queue.waiting.pop_front();
                ++queue.running;
                // The next of this client waits for the other clients' turns.
                offer_turn(client, queue);
            }
        }
        // Cancelled jobs are destroyed here, outside the lock, as the destructor does with its
        // dropped ones.
        if (!dropped.empty()) dropped.clear();
        if (!job.task) continue;
        if (!job.cancelled || !job.cancelled->load()) {
            try {
                job.task();
            } catch (...) {
                platform::record_task_failure("local network request", std::current_exception());
            }
        }
        // The finished job is released before the lock is taken again.
        job = Job{};
        {
            const std::lock_guard lock(mutex_);
            auto found = queues_.find(client);
            if (found != queues_.end()) {
                Queue& queue = found->second;
                --queue.running;
                if (queue.running == 0 && queue.waiting.empty()) {
                    queues_.erase(found);
                } else {
                    // The freed running slot may let a waiting job start, so the queue is offered
                    // a turn again.
                    offer_turn(client, queue);
                }
            }
        }
        wake_.notify_one();
    }
}

}  // namespace shop::network
