// A few threads that run the work which must not hold up its caller: the
// window's asynchronous commands and the local-network requests that reach
// the database. What a task throws is recorded as a crash of that task and
// ends only the task.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shop::platform {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t workers);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Runs what is queued, then joins the workers.
    ~WorkerPool();

    // `name` says which task failed in the crash record.
    void submit(std::string name, std::function<void()> task);

private:
    struct Task {
        std::string name;
        std::function<void()> body;
    };

    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace shop::platform
